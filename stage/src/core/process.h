// Process-wide start-up, shutdown and the termination requests (process.cpp), for the window
// and the loop. The operating system's half, which delivers those requests, is reached through
// the seam (core/seam/platform.h). Internal to the core.
#pragma once

#include "core/seam/platform.h"

namespace stage::detail {

/// Once per process: the shutdown routine at exit, the termination handlers, the random seed
/// and the clock. Later calls do nothing.
void initProcess();

/// The shutdown routine, which initProcess registers to run at exit: closes the window and lets
/// go of the window system. Once; later calls do nothing.
void shutdownProcess();

/// Takes the termination request that arrived since the last call (0 when none): logs its
/// name and asks the loop to end. Returns whether there was one.
bool handlePendingSignal();

/// A handled request leaves the system's defaults in place, so that a second one during the
/// shutdown ends the process at once. An app started after that (a test's next one) gets the
/// handlers back.
void rearmSignalHandlers();

/// Holds the watch over the window system off while the sketch's code runs, for its scope.
class SketchCodeRuns {
public:
    SketchCodeRuns() : paused(os::pauseWaitForWindowSystem()) {}
    ~SketchCodeRuns() { os::resumeWaitForWindowSystem(paused); }
    SketchCodeRuns(const SketchCodeRuns&) = delete;
    SketchCodeRuns& operator=(const SketchCodeRuns&) = delete;

private:
    int paused;
};

/// Holds the watch over a call that waits on the window system for its scope.
class WindowSystemWait {
public:
    explicit WindowSystemWait(bool startingUp = false) { os::beginWaitForWindowSystem(startingUp); }
    ~WindowSystemWait() { os::endWaitForWindowSystem(); }
    WindowSystemWait(const WindowSystemWait&) = delete;
    WindowSystemWait& operator=(const WindowSystemWait&) = delete;
};

} // namespace stage::detail
