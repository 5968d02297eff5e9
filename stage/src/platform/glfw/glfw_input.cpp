// The GLFW backend's input: GLFW's key, character, pointer, button, scroll, focus and drop
// callbacks reported to the core (backend_events.h), in framebuffer pixels and stage's key values.
// GLFW numbers the buttons as stage does.
#include "core/context.h"
#include "platform/backend_events.h"
#include "stage/window.h"

#include <GLFW/glfw3.h>

namespace stage::detail {

namespace {

GlfwInputState& state() {
    return context().backend.glfwInput;
}

// Window-system coordinates to framebuffer pixels, by the ratio of the two sizes (kept up to
// date by the size callbacks, so that a stream of pointer moves asks the server nothing).
void toFramebuffer(double& x, double& y) {
    const GlfwWindowState& win = context().backend.glfwWindow;
    const int width = getWidth(), height = getHeight();
    if (win.screenWidth > 0 && width > 0) {
        x *= static_cast<double>(width) / win.screenWidth;
    }
    if (win.screenHeight > 0 && height > 0) {
        y *= static_cast<double>(height) / win.screenHeight;
    }
}

void cursorInFramebuffer(GLFWwindow* window, float& x, float& y) {
    double cx = 0.0, cy = 0.0;
    glfwGetCursorPos(window, &cx, &cy);
    toFramebuffer(cx, cy);
    x = static_cast<float>(cx);
    y = static_cast<float>(cy);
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

void deliverKeyPress(int scancode, int value) {
    state().deliveredKey[scancode] = value;
    keyPressed(value);
}

// Presses of printable keys are delivered by the character callback that follows; the key
// callback remembers which key that character belongs to, so that its release reports the
// same value even when Shift was let go first. With Control or Alt held GLFW sends no
// character, so the key callback delivers the one the key produces itself.
void onKey(GLFWwindow*, int key, int scancode, int action, int mods) {
    GlfwInputState& input = state();
    if (action == GLFW_RELEASE) {
        auto delivered = input.deliveredKey.find(scancode);
        if (delivered != input.deliveredKey.end()) {
            const int value = delivered->second;
            input.deliveredKey.erase(delivered);
            keyReleased(value);
        }
        return;
    }
    if (const int code = nonPrintingKey(key)) {
        input.pendingScancode = -1;
        deliverKeyPress(scancode, code);
    } else if (isModifierKey(key)) {
        return;
    } else if (mods & (GLFW_MOD_CONTROL | GLFW_MOD_ALT)) {
        input.pendingScancode = -1;
        const unsigned int codepoint = nativeKeyCharacter(scancode, mods);
        if (!isControlCharacter(codepoint)) {
            deliverKeyPress(scancode, static_cast<int>(codepoint));
        }
    } else {
        input.pendingScancode = scancode;
    }
}

// A character that no key press is waiting for (the second of an input method's string, say)
// has no release to come: it is let go at once, so that nothing holds it for good.
void onCharacter(GLFWwindow*, unsigned int codepoint) {
    GlfwInputState& input = state();
    const int value = static_cast<int>(codepoint);
    if (input.pendingScancode < 0) {
        keyPressed(value);
        keyReleased(value);
        return;
    }
    input.deliveredKey[input.pendingScancode] = value;
    input.pendingScancode = -1;
    keyPressed(value);
}

void onCursorPos(GLFWwindow*, double x, double y) {
    toFramebuffer(x, y);
    pointerMoved(static_cast<float>(x), static_cast<float>(y));
}

void onMouseButton(GLFWwindow* window, int button, int action, int mods) {
    float x = 0.0f, y = 0.0f;
    cursorInFramebuffer(window, x, y);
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
    float x = 0.0f, y = 0.0f;
    cursorInFramebuffer(window, x, y);
    scrolled(x, y, static_cast<float>(scrollX), static_cast<float>(scrollY));
}

void onCursorEnter(GLFWwindow* window, int entered) {
    float x = 0.0f, y = 0.0f;
    cursorInFramebuffer(window, x, y);
    if (entered) {
        pointerEntered(x, y);
    } else {
        pointerExited(x, y);
    }
}

// GLFW releases on its own only the keys it knows (not those it reports as unknown, nor one of
// two scancodes of the same key), and the window sees no more releases once the focus is
// gone: every key delivered is released here, then the buttons by the core.
void onFocus(GLFWwindow*, int focused) {
    if (focused) {
        return;
    }
    GlfwInputState& input = state();
    const auto held = input.deliveredKey;
    input.deliveredKey.clear();
    input.pendingScancode = -1;
    for (const auto& key : held) {
        keyReleased(key.second);
    }
    focusLost();
}

void onDrop(GLFWwindow* window, int count, const char** paths) {
    DragInfo info;
    for (int i = 0; i < count; ++i) {
        info.files.emplace_back(paths[i]);
    }
    cursorInFramebuffer(window, info.x, info.y);
    filesDropped(info);
}

} // namespace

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
