/*
 * Drives the window backend by calling the callbacks registered with GLFW directly, with no real
 * device event behind them. take() has to succeed first: it fills the window and callback pointers
 * that the other methods use, and a null pointer makes its callback be skipped. key() and button()
 * also record what is held, which loseFocus() reads to choose what to release.
 */
#include "glfw_seam.h"

#include "platform/glfw/glfw_platform.h"

namespace {

// GLFW hands back the callback a setter replaces: set the same one again, keep it.
template <class Callback, class Setter> Callback taken(GLFWwindow* window, Setter set) {
    const Callback callback = set(window, nullptr);
    set(window, callback);
    return callback;
}

} // namespace

// The reset comes first, so a take that fails leaves null callbacks and nothing held, even after
// an earlier success.
bool GlfwSeam::take() {
    *this = GlfwSeam{};
    window = stage::detail::glfwWindowState().window;
    if (window == nullptr) {
        return false;
    }
    stage::detail::installInputCallbacks(window);
    onKey = taken<GLFWkeyfun>(window, glfwSetKeyCallback);
    onCharacter = taken<GLFWcharfun>(window, glfwSetCharCallback);
    onButton = taken<GLFWmousebuttonfun>(window, glfwSetMouseButtonCallback);
    onCursor = taken<GLFWcursorposfun>(window, glfwSetCursorPosCallback);
    onScroll = taken<GLFWscrollfun>(window, glfwSetScrollCallback);
    onEnter = taken<GLFWcursorenterfun>(window, glfwSetCursorEnterCallback);
    onWindowSize = taken<GLFWwindowsizefun>(window, glfwSetWindowSizeCallback);
    onFramebufferSize = taken<GLFWframebuffersizefun>(window, glfwSetFramebufferSizeCallback);
    onFocus = taken<GLFWwindowfocusfun>(window, glfwSetWindowFocusCallback);
    return true;
}

void GlfwSeam::key(int key, int scancode, int action, int mods) {
    // A code outside the table, such as GLFW_KEY_UNKNOWN (-1), skips the bookkeeping but still
    // reaches the callback unchanged.
    if (key >= 0 && key <= GLFW_KEY_LAST) {
        if (action == GLFW_RELEASE && !keys[key]) {
            return;
        }
        // Press, press, release therefore arrives as press, repeat, release; a second release
        // stops at the test above.
        if (action != GLFW_RELEASE && keys[key]) {
            action = GLFW_REPEAT;
        }
        keys[key] = action != GLFW_RELEASE;
    }
    if (onKey != nullptr) {
        onKey(window, key, scancode, action, mods);
    }
}

void GlfwSeam::character(unsigned int codepoint) {
    if (onCharacter != nullptr) {
        onCharacter(window, codepoint);
    }
}

void GlfwSeam::button(int button, int action, int mods) {
    // Unlike an unknown key, a button outside the table is dropped entirely.
    if (button < 0 || button > GLFW_MOUSE_BUTTON_LAST) {
        return;
    }
    buttons[button] = action == GLFW_PRESS;
    if (onButton != nullptr) {
        onButton(window, button, action, mods);
    }
}

void GlfwSeam::cursor(double x, double y) {
    if (onCursor != nullptr) {
        onCursor(window, x, y);
    }
}

void GlfwSeam::scroll(double x, double y) {
    if (onScroll != nullptr) {
        onScroll(window, x, y);
    }
}

void GlfwSeam::enter(bool entered) {
    if (onEnter != nullptr) {
        onEnter(window, entered ? GLFW_TRUE : GLFW_FALSE);
    }
}

void GlfwSeam::windowSize(int width, int height) {
    if (onWindowSize != nullptr) {
        onWindowSize(window, width, height);
    }
}

void GlfwSeam::framebufferSize(int width, int height) {
    if (onFramebufferSize != nullptr) {
        onFramebufferSize(window, width, height);
    }
}

void GlfwSeam::loseFocus() {
    if (onFocus != nullptr) {
        onFocus(window, GLFW_FALSE);
    }
    // key() and button() clear the held flags themselves, so a second loss of focus sends no
    // releases. The scancode is looked up because only a flag is kept per key.
    for (int k = 0; k <= GLFW_KEY_LAST; ++k) {
        if (keys[k]) {
            key(k, glfwGetKeyScancode(k), GLFW_RELEASE, 0);
        }
    }
    for (int b = 0; b <= GLFW_MOUSE_BUTTON_LAST; ++b) {
        if (buttons[b]) {
            button(b, GLFW_RELEASE, 0);
        }
    }
}
