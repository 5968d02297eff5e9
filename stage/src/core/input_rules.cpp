#include "core/input_rules.h"

#include "stage/events.h"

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

} // namespace stage::detail
