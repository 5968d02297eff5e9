// The desktop backend's header on Windows: GLFW's parts (glfw_platform.h) and the window's own
// (win32_window.cpp), which hears the session's end. stage/CMakeLists.txt names it as the
// backend's header when the desktop is built for Windows, and its BackendState is the platform
// context's `backend`. Internal to stage.
#pragma once

#include "platform/glfw/glfw_platform.h"

namespace stage::detail {

/// Written only by win32_window.cpp.
struct Win32WindowState {
    // GLFW's window procedure, which the window's own hands every message on to (a WNDPROC).
    void* glfwProcedure = nullptr;
};

/// What the desktop's backend keeps on Windows: the platform context's `backend`.
struct BackendState {
    GlfwWindowState glfwWindow; // glfw_window.cpp
    GlfwInputState glfwInput;   // glfw_input.cpp
    Win32WindowState win32;     // win32_window.cpp
};

/// The session ends now (log-off, shut-down): Windows may end the process as soon as the
/// window has answered, so the loop's end happens here, as after a termination request (the
/// log names it, the app goes, then the window), and the process exits with status 0.
/// console_events.cpp, for the window.
[[noreturn]] void endSessionNow();

} // namespace stage::detail
