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

ButtonPress DeliveredButtons::press(int button, ClickModifiers modifiers) {
    ButtonPress press;
    if (button < 0 || button >= mouseButtonCount) {
        return press;
    }
    press.ended = delivered_[button];
    press.delivered = clickedButton(button, modifiers);
    delivered_[button] = press.delivered;
    return press;
}

// A release whose press was never delivered is dropped rather than reported as the physical
// button: the press went to something else (a click on the page outside the canvas, a button
// already held when the window appeared), and a program that acts on releases must not act on
// a click it never saw begin. Its held state has nothing to clear either.
int DeliveredButtons::release(int button) {
    if (button < 0 || button >= mouseButtonCount) {
        return -1;
    }
    const int delivered = delivered_[button];
    delivered_[button] = -1;
    return delivered;
}

std::array<int, mouseButtonCount> DeliveredButtons::releaseAll() {
    const std::array<int, mouseButtonCount> held = delivered_;
    delivered_.fill(-1);
    return held;
}

DeliveredKeys::Delivery DeliveredKeys::press(int key, int value, bool repeat) {
    Delivery delivery;
    if (value == 0) {
        return delivery;
    }
    if (key == noPhysicalKey) {
        delivery.pressed = value;
        delivery.letGo = true;
        return delivery;
    }
    const auto held = std::find_if(held_.begin(), held_.end(),
                                   [key](const std::pair<int, int>& h) { return h.first == key; });
    if (held == held_.end()) {
        if (repeat) {
            return delivery; // its press went elsewhere, or a loss of focus let it go
        }
        held_.emplace_back(key, value);
    } else if (held->second != value) {
        delivery.released = held->second;
        held->second = value;
    }
    delivery.pressed = value;
    return delivery;
}

int DeliveredKeys::release(int key) {
    const auto held = std::find_if(held_.begin(), held_.end(),
                                   [key](const std::pair<int, int>& h) { return h.first == key; });
    if (held == held_.end()) {
        return 0;
    }
    const int value = held->second;
    held_.erase(held);
    return value;
}

std::vector<int> DeliveredKeys::releaseAll() {
    std::vector<int> values;
    for (const auto& held : held_) {
        values.push_back(held.second);
    }
    held_.clear();
    return values;
}

} // namespace stage::detail
