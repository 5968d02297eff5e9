// The platform context: every piece of state that the core and the backend share between their
// functions, in one object (the drawing calls and the renderer keep theirs in their own rooms,
// draw/ and render/). Any file may read a piece; only the file named beside it writes it, and
// the others ask that file through a detail:: function. Internal to stage.
#pragma once

#include "base/log_state.h"
#include "core/input_rules.h"
#include "core/input_state.h"
#include "core/loop_state.h"
#include "core/process_state.h"
#include "core/window_state.h"
#include "stage/events.h"

// The window system's backend, chosen at configure time: stage/CMakeLists.txt names its own
// header, which defines BackendState, what the backend keeps between its calls. Nothing here
// knows which backend that is.
#ifndef STAGE_BACKEND_HEADER
#error "STAGE_BACKEND_HEADER names the backend's header (stage/CMakeLists.txt)"
#endif
#include STAGE_BACKEND_HEADER

namespace stage::detail {

struct Context {
    ProcessState process; // process.cpp
    LogState log;         // log.cpp
    InputState input;     // input.cpp
    WindowState window;   // window.cpp
    LoopState loop;       // app.cpp
    // The buttons and keys the backend's presses were delivered as; apart from `input`,
    // which resetInput() clears.
    DeliveredButtons deliveredButtons; // input.cpp
    DeliveredKeys deliveredKeys;       // input.cpp
    BackendState backend;              // the backend's files, each its own part
    CoreEvents events;                 // listeners come and go through Event's own calls
};

/// The one context. Made on first use and never destroyed, so that functions called from
/// exit handlers and static destructors still find it.
Context& context();

} // namespace stage::detail
