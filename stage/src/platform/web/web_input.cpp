// The browser backend's input: the page's key, mouse, wheel and touch events reported to the
// core (backend_events.h), in the viewport's CSS pixels as the events give them (which the
// view maps into the window's pixels, whatever the canvas's size on the page or its
// framebuffer's) and stage's key values, each as it arrives (the browser delivers them
// between the frames it calls); and the page's own keys (its touch buttons).
//
// As on the desktop: a key arrives as the character it produced, with every auto-repeat
// one more press; a press that Control turns into a control character delivers nothing; a
// Control-click is the right button and an Alt-click the middle one; a drag goes on past the
// canvas's edges and its release is seen wherever it happens; losing the focus releases
// whatever was held. A key still held once the focus is back repeats no more: its release
// was reported when the focus went. A finger on the canvas is the pointer, the left button
// held while it touches. Unlike the desktop, Enter and Space on a focused button of the page
// are the button's.
#include "core/seam/backend_events.h"
#include "platform/web/web_platform.h"
#include "stage/input.h"
#include "stage/window.h"

#include <cstdlib>
#include <cstring>
#include <emscripten.h>
#include <emscripten/html5.h>
#include <string>

namespace stage::detail {

namespace {

WebInputState& state() {
    static WebInputState* instance = new WebInputState(); // never freed, as the core's context
    return *instance;
}

// KeyboardEvent.key names of the keys that produce no character, as stage's key values.
int namedKey(const char* name) {
    static const struct {
        const char* name;
        int value;
    } keys[] = {
        {"Escape", KeyEscape},     {"Enter", KeyReturn},
        {"Tab", KeyTab},           {"Backspace", KeyBackspace},
        {"Delete", KeyDelete},     {"ArrowLeft", KeyLeft},
        {"ArrowUp", KeyUp},        {"ArrowRight", KeyRight},
        {"ArrowDown", KeyDown},    {"PageUp", KeyPageUp},
        {"PageDown", KeyPageDown}, {"Home", KeyHome},
        {"End", KeyEnd},           {"Insert", KeyInsert},
    };
    for (const auto& key : keys) {
        if (std::strcmp(name, key.name) == 0) {
            return key.value;
        }
    }
    // F1 to F12.
    if (name[0] == 'F' && name[1] >= '1' && name[1] <= '9') {
        char* end = nullptr;
        const long number = std::strtol(name + 1, &end, 10);
        if (*end == '\0' && number <= 12) {
            return KeyF1 + static_cast<int>(number) - 1;
        }
    }
    return 0;
}

// The code point of a key name that is one character ("c", "C", "é"), 0 for the others
// ("Shift", "Dead", "Unidentified").
unsigned int singleCharacter(const char* utf8) {
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    unsigned int codepoint = 0;
    int length = 0;
    if (s[0] < 0x80) {
        codepoint = s[0];
        length = 1;
    } else if ((s[0] & 0xE0) == 0xC0) {
        codepoint = s[0] & 0x1Fu;
        length = 2;
    } else if ((s[0] & 0xF0) == 0xE0) {
        codepoint = s[0] & 0x0Fu;
        length = 3;
    } else if ((s[0] & 0xF8) == 0xF0) {
        codepoint = s[0] & 0x07u;
        length = 4;
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        if ((s[i] & 0xC0) != 0x80) {
            return 0;
        }
        codepoint = codepoint << 6 | (s[i] & 0x3Fu);
    }
    return s[length] == '\0' ? codepoint : 0;
}

// The key value a press delivers, 0 for none. The browser gives the plain character where
// Control is held; the desktop's input method gives what Control makes of it, which is
// delivered, or nothing where that is a control character (Control+c is 3).
int keyValue(const EmscriptenKeyboardEvent& e) {
    if (const int named = namedKey(e.key)) {
        return named;
    }
    unsigned int c = singleCharacter(e.key);
    if (e.ctrlKey) {
        c = withControl(c);
    }
    // Meta (Command, the Windows key) makes the browser's and the system's shortcuts.
    if (c == 0 || isControlCharacter(c) || e.metaKey) {
        return 0;
    }
    return static_cast<int>(c);
}

// The core's number for a physical key, by its name: KeyboardEvent.code (or the key's own
// name where the browser gives no code), or one of the page's own keys.
int physicalKey(const std::string& name) {
    auto& numbers = state().keyNumbers;
    const auto known = numbers.find(name);
    if (known != numbers.end()) {
        return known->second;
    }
    const int number = static_cast<int>(numbers.size());
    numbers.emplace(name, number);
    return number;
}

int physicalKey(const EmscriptenKeyboardEvent& e) {
    return physicalKey(e.code[0] != '\0' ? std::string(e.code) : std::string(e.key));
}

// A control of the page's own (its buttons) has the keyboard's focus.
// clang-format off
EM_JS(int, pageControlHasFocus, (), {
    const focused = document.activeElement;
    return focused !== null && focused.matches('button, input, select, textarea, [contenteditable]');
});
// clang-format on

// Enter and Space press a focused control of the page (a keyboard's or a screen reader's
// way to work its buttons): they are that control's, not the program's.
bool activatesPageControl(const EmscriptenKeyboardEvent& e) {
    return (std::strcmp(e.key, "Enter") == 0 || std::strcmp(e.key, " ") == 0) &&
           pageControlHasFocus() != 0;
}

EM_BOOL onKeyDown(int, const EmscriptenKeyboardEvent* e, void*) {
    // In full screen Escape is the way out of it, as browsers have it, and nothing more;
    // a browser that left full screen itself may or may not hand the key on.
    if (std::strcmp(e->key, "Escape") == 0 && canvasFullscreen()) {
        setFullscreen(false);
        return EM_FALSE;
    }
    // An auto-repeat goes on only with a press that was delivered, which the focus's loss
    // let go, say, or a shortcut never made.
    if (activatesPageControl(*e)) {
        return EM_FALSE;
    }
    const int value = keyValue(*e);
    if (value == 0 || !keyPressed(physicalKey(*e), value, e->repeat)) {
        return EM_FALSE;
    }
    // A plain character is the program's (in some browsers '/' and ' would start a search);
    // the others keep their meaning to the browser (F5, Tab, shortcuts).
    return value >= 32 && !e->ctrlKey && !e->altKey ? EM_TRUE : EM_FALSE;
}

EM_BOOL onKeyUp(int, const EmscriptenKeyboardEvent* e, void*) {
    keyReleased(physicalKey(*e));
    return EM_FALSE;
}

// DOM numbers the buttons left 0, middle 1, right 2; stage (as GLFW) left 0, right 1,
// middle 2.
int stageButton(unsigned short domButton) {
    switch (domButton) {
    case 1:
        return MouseButtonMiddle;
    case 2:
        return MouseButtonRight;
    default:
        return domButton;
    }
}

EM_BOOL onMouseDown(int, const EmscriptenMouseEvent* e, void*) {
    ClickModifiers modifiers;
    modifiers.control = e->ctrlKey != 0;
    modifiers.alt = e->altKey != 0;
    buttonPressed(e->clientX, e->clientY, stageButton(e->button), modifiers);
    return EM_FALSE; // the canvas takes the focus as usual
}

// Listened to on the window, so that a release past the canvas's edges is not lost; the
// release of a press elsewhere on the page is dropped by the core.
EM_BOOL onMouseUp(int, const EmscriptenMouseEvent* e, void*) {
    buttonReleased(e->clientX, e->clientY, stageButton(e->button));
    return EM_FALSE;
}

// On the window too: the core takes those over the canvas, and those past its edges while a
// button is held.
EM_BOOL onMouseMove(int, const EmscriptenMouseEvent* e, void*) {
    pointerMoved(e->clientX, e->clientY);
    return EM_FALSE;
}

EM_BOOL onMouseEnter(int, const EmscriptenMouseEvent* e, void*) {
    pointerEntered(e->clientX, e->clientY);
    return EM_FALSE;
}

EM_BOOL onMouseLeave(int, const EmscriptenMouseEvent* e, void*) {
    pointerExited(e->clientX, e->clientY);
    return EM_FALSE;
}

// One notch of a wheel is about 1, up and right positive, as on the desktop; browsers count
// down as positive, in pixels (about 100 a notch), lines (3) or pages.
EM_BOOL onWheel(int, const EmscriptenWheelEvent* e, void*) {
    const double perNotch = e->deltaMode == DOM_DELTA_PIXEL  ? 100.0
                            : e->deltaMode == DOM_DELTA_LINE ? 3.0
                                                             : 1.0;
    scrolled(e->mouse.clientX, e->mouse.clientY, static_cast<float>(-e->deltaX / perNotch),
             static_cast<float>(-e->deltaY / perNotch));
    return e->mouse.ctrlKey ? EM_FALSE : EM_TRUE; // Control and the wheel zoom the page
}

const EmscriptenTouchPoint* changedTouch(const EmscriptenTouchEvent& e, long identifier) {
    for (int i = 0; i < e.numTouches; ++i) {
        const EmscriptenTouchPoint& t = e.touches[i];
        if (t.isChanged && (identifier < 0 || t.identifier == identifier)) {
            return &t;
        }
    }
    return nullptr;
}

// Handled, so that the browser neither scrolls nor zooms the page under the finger nor makes
// mouse events of the touch.
EM_BOOL onTouchStart(int, const EmscriptenTouchEvent* e, void*) {
    WebInputState& input = state();
    const EmscriptenTouchPoint* touch = input.finger < 0 ? changedTouch(*e, -1) : nullptr;
    if (touch != nullptr) {
        input.finger = touch->identifier;
        pointerMoved(touch->clientX, touch->clientY);
        buttonPressed(touch->clientX, touch->clientY, MouseButtonLeft, ClickModifiers{});
    }
    return EM_TRUE;
}

EM_BOOL onTouchMove(int, const EmscriptenTouchEvent* e, void*) {
    const long finger = state().finger;
    if (const EmscriptenTouchPoint* touch = finger >= 0 ? changedTouch(*e, finger) : nullptr) {
        pointerMoved(touch->clientX, touch->clientY);
    }
    return EM_TRUE;
}

void fingerLifted(const EmscriptenTouchEvent& e) {
    WebInputState& input = state();
    if (const EmscriptenTouchPoint* touch =
            input.finger >= 0 ? changedTouch(e, input.finger) : nullptr) {
        input.finger = -1;
        buttonReleased(touch->clientX, touch->clientY, MouseButtonLeft);
    }
}

EM_BOOL onTouchEnd(int, const EmscriptenTouchEvent* e, void*) {
    fingerLifted(*e);
    return EM_TRUE;
}

// A cancelled touch ends as a lifted one, but the event cannot be cancelled itself: asking
// to would only have the browser log that it ignored the request.
EM_BOOL onTouchCancel(int, const EmscriptenTouchEvent* e, void*) {
    fingerLifted(*e);
    return EM_FALSE;
}

// Once the page has lost the focus, it sees no more releases: the core lets go of what it
// delivered as held, the finger's button among them.
EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void*) {
    state().finger = -1;
    focusLost();
    return EM_FALSE;
}

// The right button is the program's, not the browser's menu.
// clang-format off
EM_JS(void, keepContextMenuAway, (), {
    Module['canvas'].oncontextmenu = function(event) {
        event.preventDefault();
    };
});
// clang-format on

} // namespace

void listenToCanvas() {
    const char* canvas = canvasTarget;
    emscripten_set_mousedown_callback(canvas, nullptr, EM_FALSE, onMouseDown);
    emscripten_set_mouseenter_callback(canvas, nullptr, EM_FALSE, onMouseEnter);
    emscripten_set_mouseleave_callback(canvas, nullptr, EM_FALSE, onMouseLeave);
    emscripten_set_wheel_callback(canvas, nullptr, EM_FALSE, onWheel);
    emscripten_set_touchstart_callback(canvas, nullptr, EM_FALSE, onTouchStart);
    emscripten_set_touchmove_callback(canvas, nullptr, EM_FALSE, onTouchMove);
    emscripten_set_touchend_callback(canvas, nullptr, EM_FALSE, onTouchEnd);
    emscripten_set_touchcancel_callback(canvas, nullptr, EM_FALSE, onTouchCancel);
    keepContextMenuAway();
}

bool fingerDown() {
    return state().finger >= 0;
}

void listenToWindow() {
    const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    state() = WebInputState{};
    emscripten_set_keydown_callback(window, nullptr, EM_FALSE, onKeyDown);
    emscripten_set_keyup_callback(window, nullptr, EM_FALSE, onKeyUp);
    emscripten_set_mousemove_callback(window, nullptr, EM_FALSE, onMouseMove);
    emscripten_set_mouseup_callback(window, nullptr, EM_FALSE, onMouseUp);
    emscripten_set_blur_callback(window, nullptr, EM_FALSE, onBlur);
}

} // namespace stage::detail

/// Module.stageKey(value, down): a key of the page's own (its touch controls) pressed (down
/// true, again for each repeat) or released, delivered as a key of the keyboard is.
extern "C" EMSCRIPTEN_KEEPALIVE void stage_web_key(int value, int down) {
    using namespace stage;
    const int key = detail::physicalKey("page " + std::to_string(value));
    if (down != 0) {
        detail::keyPressed(key, value, false);
    } else {
        detail::keyReleased(key);
    }
}
