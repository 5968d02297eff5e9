// The character a Windows key produces under given modifiers, for the keys that GLFW's
// character callback leaves silent (those pressed with Control or Alt held), as the X11 build
// gives it (x11_keys.cpp): the layout's character for the key with Shift and Caps Lock, Alt
// ignored, and Control turning it into a control character as Xlib does (withControl, one of
// the input rules that the seam carries); and whether a key is held.
#include "core/seam/backend_events.h"
#include "platform/glfw/glfw_platform.h"

#include <GLFW/glfw3.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace stage::detail {

namespace {

// The layout's text for a key under a keyboard state; 0 for none, a dead key or more than one
// character. Flag 4: the call leaves the keyboard's dead-key state alone, so the next key
// typed is not changed by this look-up.
unsigned int layoutCharacter(UINT virtualKey, UINT scancode, const BYTE (&keys)[256]) {
    WCHAR text[4] = {};
    const int length = ToUnicode(virtualKey, scancode, keys, text, 4, 4);
    return length == 1 ? static_cast<unsigned int>(text[0]) : 0;
}

// GLFW's scancodes on Windows are the keyboard's make codes, plus 0x100 for the keys that come
// with an E0 prefix. 0 for none.
UINT virtualKeyOf(int scancode) {
    if (scancode <= 0 || scancode > 0x1ff) {
        return 0;
    }
    const UINT code = static_cast<UINT>(scancode);
    return MapVirtualKeyW(code & 0x100 ? 0xe000 | (code & 0xff) : code, MAPVK_VSC_TO_VK_EX);
}

} // namespace

unsigned int nativeKeyCharacter(int scancode, int mods) {
    const UINT virtualKey = virtualKeyOf(scancode);
    const UINT code = static_cast<UINT>(scancode);
    if (virtualKey == 0) {
        return 0;
    }
    BYTE keys[256] = {};
    if (mods & GLFW_MOD_SHIFT) {
        keys[VK_SHIFT] = keys[VK_LSHIFT] = 0x80;
    }
    if (mods & GLFW_MOD_CAPS_LOCK) {
        keys[VK_CAPITAL] = 0x01;
    }
    // Windows reports AltGr as Control and Alt together. Where the layout has a character
    // there, the window gets it as text and GLFW delivers it through the character callback:
    // nothing more to deliver here.
    if ((mods & GLFW_MOD_CONTROL) && (mods & GLFW_MOD_ALT)) {
        BYTE altGr[256];
        CopyMemory(altGr, keys, sizeof altGr);
        altGr[VK_CONTROL] = altGr[VK_LCONTROL] = altGr[VK_MENU] = altGr[VK_RMENU] = 0x80;
        if (layoutCharacter(virtualKey, code & 0xff, altGr) >= 0x20) {
            return 0;
        }
    }
    const unsigned int c = layoutCharacter(virtualKey, code & 0xff, keys);
    if (c == 0) {
        return 0;
    }
    return (mods & GLFW_MOD_CONTROL) ? withControl(c) : c;
}

bool nativeKeyHeld(int scancode) {
    const UINT virtualKey = virtualKeyOf(scancode);
    return virtualKey != 0 && (GetAsyncKeyState(static_cast<int>(virtualKey)) & 0x8000) != 0;
}

} // namespace stage::detail
