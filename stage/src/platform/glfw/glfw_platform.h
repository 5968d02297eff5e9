// The GLFW backend's shared header: the state of its own files and the seams between them: the
// window and context (glfw_window.cpp), its input callbacks (glfw_input.cpp), and what they ask
// of the window system beneath GLFW: on X11 the characters of its keys (x11/x11_keys.cpp) and
// its connection's errors (x11/x11_errors.cpp), on Windows the layout's characters
// (win32/win32_keys.cpp) and the session's end (win32/win32_window.cpp). Each struct names the
// one file that keeps and writes it. Internal to the backend.
#pragma once

#include <string>
#include <vector>

struct GLFWwindow;

namespace stage::detail {

/// Written only by glfw_window.cpp.
struct GlfwWindowState {
    bool started = false; // glfwInit succeeded and glfwTerminate has not run since
    GLFWwindow* window = nullptr;
    // The window's size in the window system's units, which pointer positions come in, and
    // its framebuffer's, as GLFW last told them: the view (core/view.h) is made of both.
    int screenWidth = 0, screenHeight = 0;
    int framebufferWidth = 0, framebufferHeight = 0;
    // Windowed placement to restore when leaving full screen.
    int windowedX = 0, windowedY = 0, windowedWidth = 0, windowedHeight = 0;
    // GLFW's latest complaint, for the message when the window cannot be made. While a window
    // is being made, complaints only feed that one failure line; at other times they are
    // logged as warnings.
    std::string lastError;
    bool quietErrors = false;
};

/// A key as GLFW reports it: its GLFW_KEY_* (GLFW_KEY_UNKNOWN for one it has no name for) and
/// the window system's scancode.
struct GlfwKey {
    int key;
    int scancode;
};

/// What turns GLFW's key and character callbacks into one press (what a press delivered is
/// the core's). Written only by glfw_input.cpp.
struct GlfwInputState {
    // The scancode of the latest key press, which the character that follows belongs to, and
    // whether that press was an auto-repeat.
    int pendingScancode = -1;
    bool pendingRepeat = false;
    // Between a loss of the focus and its return.
    bool unfocused = false;
    // The keys held that GLFW has no name for, which it does not keep track of, by scancode.
    std::vector<int> unnamedKeysHeld;
    // The keys held as the focus went, by GLFW's key (by scancode those it has no name for),
    // for as long as they may still be held: their presses are repeats.
    std::vector<GlfwKey> heldThroughFocusLoss;
};

/// The window's state, for the files that read it (glfw_window.cpp keeps it).
const GlfwWindowState& glfwWindowState();

// glfw_input.cpp, for the window.
/// Installs the input callbacks on a new window and forgets what an earlier one held.
void installInputCallbacks(GLFWwindow* window);
/// Before the window system's events are taken in: forgets the keys held through a loss of
/// focus that have been let go since, whose releases GLFW drops.
void forgetKeysLetGoUnseen();

// The window system under GLFW: X11 (x11_keys.cpp, x11_errors.cpp) or Windows
// (win32_keys.cpp, win32_window.cpp).
/// The character that the key with this scancode produces with these modifiers (GLFW_MOD_*),
/// as X's input method gives it: Control+c is the control character 3. 0 when none. GLFW's
/// character callback is silent while Control or Alt is held.
unsigned int nativeKeyCharacter(int scancode, int mods);
/// Whether the key with this scancode is held down now, whichever window has the focus.
bool nativeKeyHeld(int scancode);
/// Puts the platform's handlers of the X connection's errors in place again; GLFW restores
/// Xlib's own, which end the process, after its calls that watch for errors. Windows has no
/// such connection: nothing to do there.
void watchNativeErrors();
/// Hears what the window system tells a new window beyond GLFW's events: on Windows the
/// session's end (win32_window.cpp); on X11 nothing (x11_errors.cpp).
void watchNativeWindow(GLFWwindow* window);

} // namespace stage::detail
