// Process-wide state: start-up, shutdown and the termination requests. Written only by
// core/process.cpp, the request flag through terminationRequested (core/seam/backend_events.h),
// which the operating system's handlers call. Part of the core's context.
#pragma once

#include <atomic>

namespace stage::detail {

struct ProcessState {
    bool initialised = false;
    bool shutDown = false;
    // Written by a termination handler, read by the loop; lock-free, so async-signal-safe.
    std::atomic<int> pendingSignal{0};
    bool handlersDisarmed = false; // a signal was handled and the defaults are back
    static_assert(std::atomic<int>::is_always_lock_free, "signal flag must be lock-free");
};

} // namespace stage::detail
