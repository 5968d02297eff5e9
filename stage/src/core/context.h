// The core's context: every piece of state that the core's files share between their
// functions, in one object (the drawing calls, the renderer, the log and the backend keep theirs
// in their own rooms). Any file of the core may read a piece; only the file named beside it
// writes it, and the others ask that file through a detail:: function. Internal to the core:
// nothing outside core/ sees it.
#pragma once

#include "core/input_rules.h"
#include "core/input_state.h"
#include "core/loop_state.h"
#include "core/process_state.h"
#include "core/window_state.h"
#include "stage/events.h"

namespace stage::detail {

struct Context {
    ProcessState process; // process.cpp
    InputState input;     // input.cpp
    WindowState window;   // window.cpp
    LoopState loop;       // app.cpp
    CoreEvents events;    // listeners come and go through Event's own calls
};

/// The one context. Made on first use and never destroyed, so that functions called from
/// exit handlers and static destructors still find it.
Context& context();

} // namespace stage::detail
