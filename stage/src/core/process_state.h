// Process-wide state: start-up, shutdown and the handling of termination requests. Written
// only by core/process.cpp. The requests themselves stay with the handlers that record them
// (core/seam/platform.h's os half): a handler may touch only what exists before any signal can
// come. Part of the core's context.
#pragma once

namespace stage::detail {

struct ProcessState {
    bool initialised = false;
    bool shutDown = false;
    bool handlersDisarmed = false; // a signal was handled and the defaults are back
};

} // namespace stage::detail
