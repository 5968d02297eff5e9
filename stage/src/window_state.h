// Window, loop and process state. Part of the platform context.
#pragma once

#include "stage/app.h"
#include "stage/frame_rate.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct GLFWwindow;

namespace stage::detail {

struct WindowState {
    GLFWwindow* window = nullptr;
    WindowSettings settings;
    WindowMode mode = WindowMode::Windowed;
    int width = 0;  // framebuffer
    int height = 0; // framebuffer
    // The window's size in the window system's units, which pointer positions come in.
    int screenWidth = 0, screenHeight = 0;
    bool verticalSync = true;
    // Windowed placement to restore when leaving full screen.
    int windowedX = 0, windowedY = 0, windowedWidth = 0, windowedHeight = 0;
    // Bumped for every context made, so GPU objects know whether theirs still exists.
    unsigned long long contextGeneration = 0;
    // The largest framebuffer the context draws and presents whole (GL_MAX_VIEWPORT_DIMS).
    int maxWidth = 0, maxHeight = 0;
    // Another program destroyed the window; the loop ends as after a close.
    bool lost = false;
};

struct LoopState {
    std::shared_ptr<BaseApp> app;
    // Undo the app's registrations on events().
    std::vector<std::function<void()>> unregister;
    bool exitRequested = false;
    bool exitCalled = false;
    bool shown = false;
    unsigned long long frameNum = 0;
    FrameRateMeter meter;
    FramePacer pacer;
};

struct PlatformState {
    bool initialised = false;
    bool glfwStarted = false;
    bool shutDown = false;
    double clockStart = 0.0;
    // GLFW's latest complaint, for the message when the window cannot be made. While a window
    // is being made, complaints only feed that one failure line; at other times they are
    // logged as warnings.
    std::string lastGlfwError;
    bool quietGlfwErrors = false;
    // The X errors already logged (error code << 8 | request code), each logged once.
    std::vector<int> reportedXErrors;
    // Written by the signal handler, read by the loop; lock-free, so async-signal-safe.
    std::atomic<int> pendingSignal{0};
    bool handlersDisarmed = false; // a signal was handled and the defaults are back
    static_assert(std::atomic<int>::is_always_lock_free, "signal flag must be lock-free");
};

} // namespace stage::detail
