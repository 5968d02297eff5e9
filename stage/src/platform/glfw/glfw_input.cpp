// The GLFW backend's input: GLFW's key, character, pointer, button, scroll and drop callbacks
// reported to the core (backend_events.h), in the window system's units (which the core maps
// into framebuffer pixels) and stage's key values. GLFW numbers the buttons as stage does.
#include "core/seam/backend_events.h"
#include "platform/glfw/glfw_platform.h"
#include "stage/window.h"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace stage::detail {

namespace {

GlfwInputState& state() {
    static GlfwInputState* instance = new GlfwInputState(); // never freed, as the core's context
    return *instance;
}

// The pointer where the window system has it now, in its units, as the callbacks that come
// without it (buttons, scrolls, the pointer's entry and drops) report it.
void cursorPosition(GLFWwindow* window, double& x, double& y) {
    x = 0.0;
    y = 0.0;
    glfwGetCursorPos(window, &x, &y);
}

// The key value of a key that produces no character, 0 for the others.
int nonPrintingKey(int key) {
    switch (key) {
    case GLFW_KEY_ESCAPE:
        return KeyEscape;
    case GLFW_KEY_ENTER:
    case GLFW_KEY_KP_ENTER:
        return KeyReturn;
    case GLFW_KEY_TAB:
        return KeyTab;
    case GLFW_KEY_BACKSPACE:
        return KeyBackspace;
    case GLFW_KEY_DELETE:
        return KeyDelete;
    case GLFW_KEY_LEFT:
        return KeyLeft;
    case GLFW_KEY_UP:
        return KeyUp;
    case GLFW_KEY_RIGHT:
        return KeyRight;
    case GLFW_KEY_DOWN:
        return KeyDown;
    case GLFW_KEY_PAGE_UP:
        return KeyPageUp;
    case GLFW_KEY_PAGE_DOWN:
        return KeyPageDown;
    case GLFW_KEY_HOME:
        return KeyHome;
    case GLFW_KEY_END:
        return KeyEnd;
    case GLFW_KEY_INSERT:
        return KeyInsert;
    default:
        break;
    }
    if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F12) {
        return KeyF1 + (key - GLFW_KEY_F1);
    }
    return 0;
}

bool isModifierKey(int key) {
    return key >= GLFW_KEY_LEFT_SHIFT && key <= GLFW_KEY_MENU;
}

// The same key: by GLFW's key where it has one, else by scancode.
bool sameKey(const GlfwKey& k, int key, int scancode) {
    return key != GLFW_KEY_UNKNOWN ? k.key == key
                                   : k.key == GLFW_KEY_UNKNOWN && k.scancode == scancode;
}

bool heldThroughFocusLoss(int key, int scancode) {
    const auto& held = state().heldThroughFocusLoss;
    return std::any_of(held.begin(), held.end(),
                       [=](const GlfwKey& k) { return sameKey(k, key, scancode); });
}

// A key held as the focus goes is let go by the core. GLFW lets go of those it keeps track of
// too, and reports the window system's next repeat of one still held as a fresh press (it
// drops the release of one it thinks is up); those it has no name for it reports as presses
// anyway. Until its release, every press of such a key is a repeat of a press the core has
// let go, which delivers nothing, as a page's repeats after its focus came back do.
void keyHeldThroughFocusLoss(int key, int scancode) {
    if (!heldThroughFocusLoss(key, scancode)) {
        state().heldThroughFocusLoss.push_back({key, scancode});
    }
}

void keyLetGo(int key, int scancode) {
    auto& held = state().heldThroughFocusLoss;
    held.erase(std::remove_if(held.begin(), held.end(),
                              [=](const GlfwKey& k) { return sameKey(k, key, scancode); }),
               held.end());
}

void trackUnnamedKey(int scancode, bool held) {
    auto& keys = state().unnamedKeysHeld;
    keys.erase(std::remove(keys.begin(), keys.end(), scancode), keys.end());
    if (held) {
        keys.push_back(scancode);
    }
}

// Presses of printable keys are delivered by the character callback that follows; the key
// callback remembers which key that character belongs to, so that the core can tell that
// key's release and repeats by it. With Control or Alt held GLFW sends no character, so the
// key callback delivers the one the key produces itself.
void onKey(GLFWwindow*, int key, int scancode, int action, int mods) {
    GlfwInputState& input = state();
    if (key == GLFW_KEY_UNKNOWN) {
        trackUnnamedKey(scancode, action != GLFW_RELEASE);
    }
    if (action == GLFW_RELEASE) {
        if (input.unfocused) {
            keyHeldThroughFocusLoss(key, scancode); // one of GLFW's own releases
        } else {
            keyLetGo(key, scancode);
        }
        keyReleased(scancode);
        return;
    }
    const bool repeat = action == GLFW_REPEAT || heldThroughFocusLoss(key, scancode);
    if (const int code = nonPrintingKey(key)) {
        input.pendingScancode = -1;
        keyPressed(scancode, code, repeat);
    } else if (isModifierKey(key)) {
        return;
    } else if (mods & (GLFW_MOD_CONTROL | GLFW_MOD_ALT)) {
        input.pendingScancode = -1;
        const unsigned int codepoint = nativeKeyCharacter(scancode, mods);
        if (!isControlCharacter(codepoint)) {
            keyPressed(scancode, static_cast<int>(codepoint), repeat);
        }
    } else {
        input.pendingScancode = scancode;
        input.pendingRepeat = repeat;
    }
}

// A character with no key press before it (an input method's) belongs to no key.
void onCharacter(GLFWwindow*, unsigned int codepoint) {
    GlfwInputState& input = state();
    const bool ofAKey = input.pendingScancode >= 0;
    const int key = ofAKey ? input.pendingScancode : noPhysicalKey;
    input.pendingScancode = -1;
    keyPressed(key, static_cast<int>(codepoint), ofAKey && input.pendingRepeat);
}

// GLFW then reports the releases of what it held itself, which the core has let go already.
void onFocus(GLFWwindow*, int focused) {
    GlfwInputState& input = state();
    input.unfocused = !focused;
    if (!focused) {
        for (const int scancode : input.unnamedKeysHeld) {
            keyHeldThroughFocusLoss(GLFW_KEY_UNKNOWN, scancode);
        }
        input.unnamedKeysHeld.clear();
        focusLost();
    }
}

void onCursorPos(GLFWwindow*, double x, double y) {
    pointerMoved(x, y);
}

void onMouseButton(GLFWwindow* window, int button, int action, int mods) {
    double x = 0.0, y = 0.0;
    cursorPosition(window, x, y);
    if (action == GLFW_PRESS) {
        ClickModifiers modifiers;
        modifiers.control = (mods & GLFW_MOD_CONTROL) != 0;
        modifiers.alt = (mods & GLFW_MOD_ALT) != 0;
        buttonPressed(x, y, button, modifiers);
    } else {
        buttonReleased(x, y, button);
    }
}

void onScroll(GLFWwindow* window, double scrollX, double scrollY) {
    double x = 0.0, y = 0.0;
    cursorPosition(window, x, y);
    scrolled(x, y, static_cast<float>(scrollX), static_cast<float>(scrollY));
}

void onCursorEnter(GLFWwindow* window, int entered) {
    double x = 0.0, y = 0.0;
    cursorPosition(window, x, y);
    if (entered) {
        pointerEntered(x, y);
    } else {
        pointerExited(x, y);
    }
}

void onDrop(GLFWwindow* window, int count, const char** paths) {
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i) {
        files.emplace_back(paths[i]);
    }
    double x = 0.0, y = 0.0;
    cursorPosition(window, x, y);
    filesDropped(std::move(files), x, y);
}

} // namespace

// A key let go while another window had the focus, or before GLFW saw it pressed again, has
// a release that never came: its next press is a press to deliver. Asked of the window system
// once a frame while such keys are remembered, which is for as long as a key is held through a
// loss of focus; a key let go and pressed again within one frame would be missed.
void forgetKeysLetGoUnseen() {
    auto& held = state().heldThroughFocusLoss;
    held.erase(std::remove_if(held.begin(), held.end(),
                              [](const GlfwKey& k) { return !nativeKeyHeld(k.scancode); }),
               held.end());
}

void installInputCallbacks(GLFWwindow* window) {
    state() = GlfwInputState{};
    glfwSetKeyCallback(window, onKey);
    glfwSetCharCallback(window, onCharacter);
    // Caps Lock and Num Lock in the modifiers, for the characters of keys pressed with Control
    // or Alt.
    glfwSetInputMode(window, GLFW_LOCK_KEY_MODS, GLFW_TRUE);
    glfwSetCursorPosCallback(window, onCursorPos);
    glfwSetMouseButtonCallback(window, onMouseButton);
    glfwSetScrollCallback(window, onScroll);
    glfwSetCursorEnterCallback(window, onCursorEnter);
    glfwSetDropCallback(window, onDrop);
    glfwSetWindowFocusCallback(window, onFocus);
}

} // namespace stage::detail
