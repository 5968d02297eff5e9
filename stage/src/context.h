// The platform context: every piece of state that stage shares between its functions,
// in one object with one owner. Internal to stage.
#pragma once

#include "graphics_state.h"
#include "input_state.h"
#include "log_state.h"
#include "stage/events.h"
#include "window_state.h"

namespace stage::detail {

struct Context {
    PlatformState platform;
    LogState log;
    InputState input;
    GraphicsState graphics;
    WindowState window;
    LoopState loop;
    CoreEvents events;
};

/// The one context. Made on first use and never destroyed, so that functions called from
/// exit handlers and static destructors still find it.
Context& context();

/// Seconds from a monotonic clock with an arbitrary origin.
double monotonicSeconds();

} // namespace stage::detail
