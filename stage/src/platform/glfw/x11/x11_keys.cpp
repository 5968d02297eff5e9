// The character an X key produces under given modifiers, for the keys that GLFW's character
// callback leaves silent (those pressed with Control or Alt held), and whether a key is held.
#include "platform/glfw/glfw_platform.h"

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace stage::detail {

namespace {

// GLFW's modifier bits as X's state mask, as GLFW reads them from X (Mod1 is Alt, Mod2 Num
// Lock, Mod4 Super).
unsigned int xState(int mods) {
    unsigned int state = 0;
    if (mods & GLFW_MOD_SHIFT) {
        state |= ShiftMask;
    }
    if (mods & GLFW_MOD_CONTROL) {
        state |= ControlMask;
    }
    if (mods & GLFW_MOD_ALT) {
        state |= Mod1Mask;
    }
    if (mods & GLFW_MOD_SUPER) {
        state |= Mod4Mask;
    }
    if (mods & GLFW_MOD_CAPS_LOCK) {
        state |= LockMask;
    }
    if (mods & GLFW_MOD_NUM_LOCK) {
        state |= Mod2Mask;
    }
    return state;
}

} // namespace

unsigned int nativeKeyCharacter(int scancode, int mods) {
    Display* display = glfwGetX11Display();
    if (display == nullptr || scancode < 8 || scancode > 255) {
        return 0; // X's key codes run from 8 to 255
    }
    XKeyEvent event{};
    event.type = KeyPress;
    event.display = display;
    event.keycode = static_cast<unsigned int>(scancode);
    event.state = xState(mods);
    char text[8] = "";
    KeySym keysym = NoSymbol;
    const int length = XLookupString(&event, text, sizeof text, &keysym, nullptr);
    if (length == 1) {
        return static_cast<unsigned char>(text[0]); // Latin-1: the byte is the code point
    }
    // Beyond Latin-1 there is no text, but a Unicode keysym names its code point.
    constexpr KeySym unicodeKeysyms = 0x01000000;
    if (length == 0 && (keysym & 0xff000000) == unicodeKeysyms) {
        return static_cast<unsigned int>(keysym & 0x00ffffff);
    }
    return 0;
}

bool nativeKeyHeld(int scancode) {
    Display* display = glfwGetX11Display();
    if (display == nullptr || scancode < 8 || scancode > 255) {
        return false;
    }
    char keys[32] = {};
    XQueryKeymap(display, keys);
    return (static_cast<unsigned char>(keys[scancode / 8]) >> (scancode % 8) & 1) != 0;
}

} // namespace stage::detail
