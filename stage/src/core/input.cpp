/*
 * Records the pointer position and the held keys and buttons, and raises the matching events.
 * Input enters by two routes: the public notify functions, which take window pixels and record
 * holds under HeldInput::program, and the detail functions for backends, which map positions
 * through the window's view and let pressKey, pressButton and release decide what is delivered.
 * Key and button changes from both end in keyDown, keyUp, buttonDown and buttonUp. Held state is
 * updated before the event goes out, so a listener that asks getKeyPressed or getMousePressed sees
 * the new state.
 */
#include "stage/input.h"

#include "core/context.h"
#include "core/seam/backend_events.h"
#include "stage/events.h"

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace stage {

namespace detail {

int wholePixels(float value) {
    // Converting a NaN or an out-of-range float to int is undefined, so non-finite values become 0
    // and the rest are clamped before the cast, which drops the fraction: 12.9 gives 12 and -0.5
    // gives 0.
    if (!std::isfinite(value)) {
        return 0;
    }
    constexpr float limit = 2147483520.0f; // the largest float below 2^31
    return static_cast<int>(std::fmax(-limit, std::fmin(limit, value)));
}

void forgetDeliveredInput() {
    context().input.keys.forgetPhysical();
    context().input.buttons.forgetPhysical();
}

} // namespace detail

namespace {

detail::InputState& state() {
    return detail::context().input;
}

void movePointer(float x, float y) {
    // The previous position is that of the last move, drag, press or release, not of the last
    // frame, so a press without movement makes both positions equal. Scroll, enter and exit events
    // do not come through here and leave both as they are.
    detail::InputState& input = state();
    input.previousMouseX = input.mouseX;
    input.previousMouseY = input.mouseY;
    input.mouseX = detail::wholePixels(x);
    input.mouseY = detail::wholePixels(y);
}

bool validButton(int button) {
    return button >= 0 && button < detail::mouseButtonCount;
}

// The button a drag reports: the latest one pressed while it is held, else the lowest held.
int dragButton() {
    const detail::InputState& input = state();
    // With button 0 held and then 1 pressed, drags report 1; once 1 is let go they report 0 again.
    if (validButton(input.lastButton) && input.buttons.holds(input.lastButton)) {
        return input.lastButton;
    }
    for (int b = 0; b < detail::mouseButtonCount; ++b) {
        if (input.buttons.holds(b)) {
            return b;
        }
    }
    return MouseButtonLeft;
}

void notifyMouse(Event<MouseEventArgs>& event, MouseEventArgs::Type type, float x, float y,
                 int button, float scrollX = 0.0f, float scrollY = 0.0f) {
    // Listeners get the fractional coordinates as passed, while getMouseX() and getMouseY() return
    // whole pixels: a move to 12.7 is 12.7 here and 12 there.
    MouseEventArgs args;
    args.type = type;
    args.x = x;
    args.y = y;
    args.button = button;
    args.scrollX = scrollX;
    args.scrollY = scrollY;
    event.notify(args);
}

void notifyKey(Event<KeyEventArgs>& event, KeyEventArgs::Type type, int key) {
    KeyEventArgs args;
    args.type = type;
    args.key = key;
    event.notify(args);
}

void keyDown(int key) {
    notifyKey(events().keyPressed, KeyEventArgs::Type::Pressed, key);
}

void keyUp(int key) {
    notifyKey(events().keyReleased, KeyEventArgs::Type::Released, key);
}

// A button's press or release at (x, y), its held state already recorded.
void buttonDown(float x, float y, int button) {
    movePointer(x, y);
    if (validButton(button)) {
        state().lastButton = button;
    }
    notifyMouse(events().mousePressed, MouseEventArgs::Type::Pressed, x, y, button);
}

void buttonUp(float x, float y, int button) {
    movePointer(x, y);
    notifyMouse(events().mouseReleased, MouseEventArgs::Type::Released, x, y, button);
}

} // namespace

int getMouseX() {
    return state().mouseX;
}
int getMouseY() {
    return state().mouseY;
}
int getPreviousMouseX() {
    return state().previousMouseX;
}
int getPreviousMouseY() {
    return state().previousMouseY;
}

bool getMousePressed(int button) {
    if (button == AnyMouseButton) {
        return state().buttons.any();
    }
    return validButton(button) && state().buttons.holds(button);
}

bool getKeyPressed(int key) {
    if (key == AnyKey) {
        return state().keys.any();
    }
    return state().keys.holds(key);
}

void notifyKeyPressed(int key) {
    state().keys.hold(detail::HeldInput::program, key);
    keyDown(key);
}

void notifyKeyReleased(int key) {
    state().keys.letGoOf(key);
    keyUp(key);
}

void notifyMouseMoved(float x, float y) {
    // One motion is raised as a move or as a drag, not both; while any button is held it is a
    // drag.
    if (state().buttons.any()) {
        notifyMouseDragged(x, y, dragButton());
        return;
    }
    movePointer(x, y);
    notifyMouse(events().mouseMoved, MouseEventArgs::Type::Moved, x, y, 0);
}

void notifyMouseDragged(float x, float y, int button) {
    movePointer(x, y);
    notifyMouse(events().mouseDragged, MouseEventArgs::Type::Dragged, x, y, button);
}

void notifyMousePressed(float x, float y, int button) {
    // A number outside the button range still reaches listeners, but is not recorded as held or as
    // the latest button.
    if (validButton(button)) {
        state().buttons.hold(detail::HeldInput::program, button);
    }
    buttonDown(x, y, button);
}

void notifyMouseReleased(float x, float y, int button) {
    state().buttons.letGoOf(button);
    buttonUp(x, y, button);
}

void notifyMouseScrolled(float x, float y, float scrollX, float scrollY) {
    notifyMouse(events().mouseScrolled, MouseEventArgs::Type::Scrolled, x, y, 0, scrollX, scrollY);
}

void notifyMouseEntered(float x, float y) {
    notifyMouse(events().mouseEntered, MouseEventArgs::Type::Entered, x, y, 0);
}

void notifyMouseExited(float x, float y) {
    notifyMouse(events().mouseExited, MouseEventArgs::Type::Exited, x, y, 0);
}

void resetInput() {
    // Everything held is dropped at once with no released events, and the positions return to
    // their defaults.
    detail::InputState& input = state();
    input = detail::InputState{};
}

// What a backend reports: the public entry points, with the view's mapping into the window's
// pixels and the button rules applied first.
namespace detail {

namespace {

Vec2f inWindow(double x, double y) {
    return toWindowPixels(context().window.view, x, y);
}

} // namespace

bool keyPressed(int key, int value, bool repeat) {
    const Delivery delivery = pressKey(state().keys, key, value, repeat);
    // A released value goes out before the press it came with, and letGo adds a release straight
    // after the press, so listeners then get both from one call. The result tells the caller
    // whether a press was delivered.
    if (delivery.released) {
        keyUp(*delivery.released);
    }
    if (delivery.pressed) {
        keyDown(*delivery.pressed);
        if (delivery.letGo) {
            keyUp(*delivery.pressed);
        }
    }
    return delivery.pressed.has_value();
}

void keyReleased(int key) {
    if (const std::optional<int> value = release(state().keys, key)) {
        keyUp(*value);
    }
}

void pointerMoved(double x, double y) {
    const View& view = context().window.view;
    const Vec2f p = inWindow(x, y);
    // Motion outside the window is dropped unless a button is held, so a drag can continue past
    // the edge. A view with no width or height has no inside to test against, and motion then
    // passes on.
    const bool hasPixels = view.width > 0 && view.height > 0;
    if (hasPixels && !onWindow(view, p) && !state().buttons.any()) {
        return;
    }
    notifyMouseMoved(p.x, p.y);
}

void buttonPressed(double x, double y, int button, ClickModifiers modifiers) {
    const Delivery delivery = pressButton(state().buttons, button, modifiers);
    const Vec2f p = inWindow(x, y);
    if (delivery.released) {
        buttonUp(p.x, p.y, *delivery.released);
    }
    if (delivery.pressed) {
        buttonDown(p.x, p.y, *delivery.pressed);
    }
}

void buttonReleased(double x, double y, int button) {
    if (const std::optional<int> delivered = release(state().buttons, button)) {
        const Vec2f p = inWindow(x, y);
        buttonUp(p.x, p.y, *delivered);
    }
}

void scrolled(double x, double y, float scrollX, float scrollY) {
    const Vec2f p = inWindow(x, y);
    notifyMouseScrolled(p.x, p.y, scrollX, scrollY);
}

void pointerEntered(double x, double y) {
    const Vec2f p = inWindow(x, y);
    notifyMouseEntered(p.x, p.y);
}

void pointerExited(double x, double y) {
    const Vec2f p = inWindow(x, y);
    notifyMouseExited(p.x, p.y);
}

void filesDropped(std::vector<std::string> files, double x, double y) {
    DragInfo info;
    info.files = std::move(files);
    const Vec2f p = inWindow(x, y);
    info.x = p.x;
    info.y = p.y;
    events().fileDragged.notify(info);
}

// Whoever pressed them, the window system's keys or the program itself: a program that
// pressed a key through stage/input.h's entry points (a script standing in for a person's
// hands) is let go of with the rest.
void focusLost() {
    for (const int value : state().keys.releaseAll()) {
        keyUp(value);
    }
    // Read after the key events, so a pointer move made by one of their listeners counts. The
    // buttons are released at this last known position, since losing focus brings none of its own.
    const auto x = static_cast<float>(getMouseX()), y = static_cast<float>(getMouseY());
    for (const int button : state().buttons.releaseAll()) {
        buttonUp(x, y, button);
    }
}

} // namespace detail

} // namespace stage
