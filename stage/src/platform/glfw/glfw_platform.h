// The GLFW backend's own state and the seams between its files: the window and context
// (glfw_window.cpp), its input callbacks (glfw_input.cpp), the characters of X's keys
// (x11_keys.cpp) and the X connection's errors (x11_errors.cpp). Part of the platform context; each
// struct names the one file that writes it. Internal to stage.
#pragma once

#include "core/input_state.h"

#include <array>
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

/// The bookkeeping that turns GLFW's events into stage's, so that releases report what the
/// presses did. Written only by glfw_input.cpp.
struct GlfwInputState {
    // The button each physical button was delivered as (Control-click is right), -1 when up.
    std::array<int, mouseButtonCount> deliveredButton{{-1, -1, -1, -1, -1, -1, -1, -1}};
    // The scancode of the latest key press, which the character that follows belongs to.
    int pendingScancode = -1;
    // The key value that each held scancode was delivered as.
    std::unordered_map<int, int> deliveredKey;
};

/// Written only by x11_errors.cpp.
struct X11ErrorState {
    // Another program destroyed the window; the loop ends as after a close.
    bool windowLost = false;
    // The X errors already logged (error code << 8 | request code), each logged once.
    std::vector<int> reported;
};

// glfw_input.cpp, for the window.
/// Installs the input callbacks on a new window and forgets what an earlier one held.
void installInputCallbacks(GLFWwindow* window);

// The window system under GLFW: X11 (x11_keys.cpp, x11_errors.cpp) or Windows
// (win32_keys.cpp, win32_window.cpp).
/// The character that the key with this scancode produces with these modifiers (GLFW_MOD_*),
/// as X's input method gives it: Control+c is the control character 3. 0 when none.
unsigned int nativeKeyCharacter(int scancode, int mods);
/// Puts the platform's handlers of the X connection's errors in place again; GLFW restores
/// Xlib's own, which end the process, after its calls that watch for errors. Windows has no
/// such connection: nothing to do there.
void watchNativeErrors();
/// A new window exists: the loss of an earlier one no longer counts.
void nativeWindowOpened();

} // namespace stage::detail
