// The desktop backend's header on X11: GLFW's parts (glfw_platform.h) and the X connection's
// error state. stage/CMakeLists.txt names it as the backend's header when the desktop is built
// for X11, and its BackendState is the platform context's `backend`. Internal to stage.
#pragma once

#include "platform/glfw/glfw_platform.h"

#include <vector>

namespace stage::detail {

/// Written only by x11_errors.cpp.
struct X11ErrorState {
    // The X errors already logged (error code << 8 | request code), each logged once.
    std::vector<int> reported;
};

/// What the desktop's backend keeps on X11: the platform context's `backend`.
struct BackendState {
    GlfwWindowState glfwWindow; // glfw_window.cpp
    GlfwInputState glfwInput;   // glfw_input.cpp
    X11ErrorState x11;          // x11_errors.cpp
};

} // namespace stage::detail
