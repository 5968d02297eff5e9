// The desktop backend's own decoding, reached without a keyboard or a mouse: the callbacks it
// gave GLFW for the hidden window, called as GLFW calls them, with GLFW's own bookkeeping of
// what is held (a repeated press of a held key is a repeat, a release of a key that is up is
// dropped, and a loss of focus releases what GLFW holds).
#pragma once

#include <GLFW/glfw3.h>

struct GlfwSeam {
    /// Takes the callbacks from the window (installing them afresh, with the backend's
    /// bookkeeping forgotten); false without a window.
    bool take();

    void key(int key, int scancode, int action, int mods);
    void character(unsigned int codepoint);
    void button(int button, int action, int mods);
    void cursor(double x, double y);
    void scroll(double x, double y);
    void enter(bool entered);
    void windowSize(int width, int height);
    void framebufferSize(int width, int height);
    /// What GLFW does when the window loses the focus: the focus callback, then a release of
    /// every key and button it holds.
    void loseFocus();

    GLFWwindow* window = nullptr;
    GLFWkeyfun onKey = nullptr;
    GLFWcharfun onCharacter = nullptr;
    GLFWmousebuttonfun onButton = nullptr;
    GLFWcursorposfun onCursor = nullptr;
    GLFWscrollfun onScroll = nullptr;
    GLFWcursorenterfun onEnter = nullptr;
    GLFWwindowsizefun onWindowSize = nullptr;
    GLFWframebuffersizefun onFramebufferSize = nullptr;
    GLFWwindowfocusfun onFocus = nullptr;
    bool keys[GLFW_KEY_LAST + 1] = {};
    bool buttons[GLFW_MOUSE_BUTTON_LAST + 1] = {};
};
