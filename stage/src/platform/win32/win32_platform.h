// The desktop backend's header on Windows: GLFW's parts (glfw_platform.h) and nothing of the
// window system's own, which keeps no state between calls here (win32_window.cpp says why).
// stage/CMakeLists.txt names it as the backend's header when the desktop is built for Windows,
// and its BackendState is the platform context's `backend`. Internal to stage.
#pragma once

#include "platform/glfw/glfw_platform.h"

namespace stage::detail {

/// What the desktop's backend keeps on Windows: the platform context's `backend`.
struct BackendState {
    GlfwWindowState glfwWindow; // glfw_window.cpp
    GlfwInputState glfwInput;   // glfw_input.cpp
};

} // namespace stage::detail
