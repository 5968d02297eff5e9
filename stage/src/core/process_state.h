// Process-wide state: start-up, shutdown and the termination requests. Written only by
// core/process.cpp, but for the request flag, which the operating system's handlers set
// (platform/posix/signals.cpp, platform/glfw/win32/console_events.cpp). Part of the platform
// context.
#pragma once

#include <atomic>

namespace stage::detail {

/// Seconds from a monotonic clock with an arbitrary origin.
double monotonicSeconds();

struct ProcessState {
    bool initialised = false;
    bool shutDown = false;
    /// The origin of getElapsedTime: when the context was made, and again at start-up.
    double clockStart = monotonicSeconds();
    // Written by a termination handler, read by the loop; lock-free, so async-signal-safe.
    std::atomic<int> pendingSignal{0};
    bool handlersDisarmed = false; // a signal was handled and the defaults are back
    static_assert(std::atomic<int>::is_always_lock_free, "signal flag must be lock-free");
};

} // namespace stage::detail
