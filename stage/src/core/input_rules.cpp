#include "core/input_rules.h"

#include "stage/events.h"

#include <algorithm>

namespace stage::detail {

int clickedButton(int button, ClickModifiers modifiers) {
    if (button == MouseButtonLeft && modifiers.control) {
        return MouseButtonRight;
    }
    if (button == MouseButtonLeft && modifiers.alt) {
        return MouseButtonMiddle;
    }
    return button;
}

bool isControlCharacter(unsigned int codepoint) {
    return codepoint < 32 || (codepoint > 126 && codepoint < 160);
}

// The C0 codes from '@' to '_' and their lower-case twins, then the digits that US terminals
// give the rest: Control+2 is NUL, 3 to 7 are ESC to US, 8 is DEL, and '/' is US too.
unsigned int withControl(unsigned int c) {
    if ((c >= '@' && c < 0x7f) || c == ' ') {
        return c & 0x1f;
    }
    if (c == '2') {
        return 0;
    }
    if (c >= '3' && c <= '7') {
        return c - ('3' - 0x1b);
    }
    if (c == '8') {
        return 0x7f;
    }
    if (c == '/') {
        return '_' & 0x1f;
    }
    return c;
}

bool HeldInput::holds(int value) const {
    return std::any_of(held_.begin(), held_.end(),
                       [value](const std::pair<int, int>& h) { return h.second == value; });
}

std::optional<int> HeldInput::heldBy(int holder) const {
    for (const auto& held : held_) {
        if (held.first == holder) {
            return held.second;
        }
    }
    return std::nullopt;
}

void HeldInput::hold(int holder, int value) {
    for (auto& held : held_) {
        if (held.first == holder && (holder != program || held.second == value)) {
            held.second = value;
            return;
        }
    }
    held_.emplace_back(holder, value);
}

std::optional<int> HeldInput::letGo(int holder) {
    const auto held =
        std::find_if(held_.begin(), held_.end(),
                     [holder](const std::pair<int, int>& h) { return h.first == holder; });
    if (held == held_.end()) {
        return std::nullopt;
    }
    const int value = held->second;
    held_.erase(held);
    return value;
}

void HeldInput::letGoOf(int value) {
    held_.erase(std::remove_if(held_.begin(), held_.end(),
                               [value](const std::pair<int, int>& h) { return h.second == value; }),
                held_.end());
}

std::vector<int> HeldInput::releaseAll() {
    std::vector<int> values;
    for (const auto& held : held_) {
        if (std::find(values.begin(), values.end(), held.second) == values.end()) {
            values.push_back(held.second);
        }
    }
    held_.clear();
    return values;
}

void HeldInput::forgetPhysical() {
    held_.erase(std::remove_if(held_.begin(), held_.end(),
                               [](const std::pair<int, int>& h) { return h.first != program; }),
                held_.end());
}

Delivery pressKey(HeldInput& keys, int key, int value, bool repeat) {
    Delivery delivery;
    if (value == 0) {
        return delivery;
    }
    if (key == noPhysicalKey) {
        delivery.pressed = value;
        delivery.letGo = !keys.holds(value);
        return delivery;
    }
    const std::optional<int> was = keys.heldBy(key);
    if (!was && repeat) {
        return delivery; // its press went elsewhere, or a loss of focus let it go
    }
    keys.hold(key, value);
    if (was && *was != value && !keys.holds(*was)) {
        delivery.released = was;
    }
    delivery.pressed = value;
    return delivery;
}

// Two physical buttons may be delivered as one (the right button, and a left click with
// Control): the sketch hears the one button pressed while either is held, and let go once
// both are.
Delivery pressButton(HeldInput& buttons, int button, ClickModifiers modifiers) {
    Delivery delivery;
    if (button < 0 || button >= mouseButtonCount) {
        return delivery;
    }
    const std::optional<int> was = buttons.letGo(button);
    if (was && !buttons.holds(*was)) {
        delivery.released = was;
    }
    const int delivered = clickedButton(button, modifiers);
    if (!buttons.holds(delivered)) {
        delivery.pressed = delivered;
    }
    buttons.hold(button, delivered);
    return delivery;
}

// A release whose press was never delivered is dropped rather than reported as the physical
// key or button: the press went to something else (a click on the page outside the canvas, a
// button already held when the window appeared), and a program that acts on releases must not
// act on a click it never saw begin. Its held state has nothing to clear either.
std::optional<int> release(HeldInput& held, int holder) {
    const std::optional<int> was = held.letGo(holder);
    if (was && held.holds(*was)) {
        return std::nullopt;
    }
    return was;
}

} // namespace stage::detail
