// Process-wide state: start-up, shutdown and the handling of termination requests. Written
// only by core/process.cpp. The requests themselves stay with the handlers that record them
// (process.h's os half): a handler may touch only what exists before any signal can come.
// Part of the platform context.
#pragma once

namespace stage::detail {

/// Seconds from a monotonic clock with an arbitrary origin.
double monotonicSeconds();

struct ProcessState {
    bool initialised = false;
    bool shutDown = false;
    /// The origin of getElapsedTime: when the context was made, and again at start-up.
    double clockStart = monotonicSeconds();
    bool handlersDisarmed = false; // a signal was handled and the defaults are back
};

} // namespace stage::detail
