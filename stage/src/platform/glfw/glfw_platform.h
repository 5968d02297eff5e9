// The GLFW backend's own header: its state and the seams between its files: the window and
// context (glfw_window.cpp), its input callbacks (glfw_input.cpp), the characters of X's keys
// (x11_keys.cpp) and the X connection's errors (x11_errors.cpp). stage/CMakeLists.txt names it
// as the backend's header when the desktop is built, and its BackendState is the platform
// context's `backend`; each struct names the one file that writes it. Internal to stage.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

struct GLFWwindow;

namespace stage::detail {

/// Written only by glfw_window.cpp.
struct GlfwWindowState {
    bool started = false; // glfwInit succeeded and glfwTerminate has not run since
    GLFWwindow* window = nullptr;
    // The window's size in the window system's units, which pointer positions come in.
    int screenWidth = 0, screenHeight = 0;
    // Windowed placement to restore when leaving full screen.
    int windowedX = 0, windowedY = 0, windowedWidth = 0, windowedHeight = 0;
    // GLFW's latest complaint, for the message when the window cannot be made. While a window
    // is being made, complaints only feed that one failure line; at other times they are
    // logged as warnings.
    std::string lastError;
    bool quietErrors = false;
};

/// The bookkeeping that turns GLFW's key events into stage's, so that releases report what
/// the presses did (the buttons' is the core's). Written only by glfw_input.cpp.
struct GlfwInputState {
    // The scancode of the latest key press, which the character that follows belongs to.
    int pendingScancode = -1;
    // The key value that each held scancode was delivered as.
    std::unordered_map<int, int> deliveredKey;
};

/// Written only by x11_errors.cpp.
struct X11ErrorState {
    // Another program destroyed the window (reported as lost): the rest of its requests fail
    // too, and are no news.
    bool windowLost = false;
    // The X errors already logged (error code << 8 | request code), each logged once.
    std::vector<int> reported;
};

/// What the desktop's backend keeps: the platform context's `backend`.
struct BackendState {
    GlfwWindowState glfwWindow; // glfw_window.cpp
    GlfwInputState glfwInput;   // glfw_input.cpp
    X11ErrorState x11;          // x11_errors.cpp
};

// glfw_input.cpp, for the window.
/// Installs the input callbacks on a new window and forgets what an earlier one held.
void installInputCallbacks(GLFWwindow* window);

// x11_keys.cpp, for the input.
/// The character that the key with this scancode produces with these modifiers (GLFW_MOD_*),
/// as X's input method gives it: Control+c is the control character 3. 0 when none.
unsigned int x11KeyCharacter(int scancode, int mods);

// x11_errors.cpp, for the window.
/// Puts the platform's handlers of the X connection's errors in place again; GLFW restores
/// Xlib's own, which end the process, after its calls that watch for errors.
void watchX11Errors();
/// A new window exists: the loss of an earlier one no longer counts.
void x11WindowOpened();

} // namespace stage::detail
