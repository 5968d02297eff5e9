// The platform context: every piece of state that stage shares between its functions, in one
// object. Any file may read a piece; only the file named beside it writes it, and the others
// ask that file through a detail:: function. Internal to stage.
#pragma once

#include "draw/graphics_state.h"
#include "core/input_state.h"
#include "core/log_state.h"
#include "core/loop_state.h"
#include "core/process_state.h"
#include "render/renderer_state.h"
#include "stage/events.h"
#include "core/window_state.h"

// The window system's backend, chosen at configure time (stage/CMakeLists.txt).
#ifdef __EMSCRIPTEN__
#include "platform/web/web_platform.h"
#else
#include "platform/glfw/glfw_platform.h"
#endif

namespace stage::detail {

struct Context {
    ProcessState process;   // process.cpp
    LogState log;           // log.cpp
    InputState input;       // input.cpp
    WindowState window;     // window.cpp
    LoopState loop;         // app.cpp
    GraphicsState graphics; // graphics.cpp
    RendererState renderer; // renderer.cpp
    GlStateCache glState;   // gl_state_cache.cpp
    TextState text;         // text.cpp
#ifdef __EMSCRIPTEN__
    // The browser's backend: Emscripten's html5.h and WebGL.
    WebWindowState webWindow; // web_window.cpp
    WebInputState webInput;   // web_input.cpp
    WebLoopState webLoop;     // web_loop.cpp
#else
    // The desktop's backend: GLFW on X11.
    GlfwWindowState glfwWindow; // glfw_window.cpp
    GlfwInputState glfwInput;   // glfw_input.cpp
    X11ErrorState x11;          // x11_errors.cpp
#endif
    CoreEvents events; // listeners come and go through Event's own calls
};

/// The one context. Made on first use and never destroyed, so that functions called from
/// exit handlers and static destructors still find it.
Context& context();

} // namespace stage::detail
