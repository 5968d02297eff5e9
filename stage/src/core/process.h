// Process-wide start-up, shutdown and the termination requests (process.cpp), for the window
// and the loop; and the seam to the operating system's half, which delivers those requests.
// Internal to stage.
#pragma once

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

// The operating system's half: POSIX signals (platform/posix/signals.cpp) or the Windows
// console's control events (platform/win32/console_events.cpp). A handler only records its
// request (a number, never 0) for takeTerminationRequest and puts the system's default back;
// the loop does the rest.
namespace os {
/// At start-up, before the handlers: the standard streams and whatever else the process needs
/// before it talks to the window system.
void prepareProcess();
/// Installs (again) the handlers of the termination requests.
void installTerminationHandlers();
/// Takes the request that arrived since the last call: its number, 0 when none.
int takeTerminationRequest();
/// The name of a request for the log line ("SIGTERM"), or a generic one for others.
/// Async-signal-safe.
const char* terminationName(int request);
/// Around each call that waits on a window system that may never answer (connecting, making
/// the window, a frame's first drawing and its swap, the poll for its events, closing; nested
/// calls count as the outermost): where such
/// a call has not returned after windowSystemAnswerSeconds, or a termination request has
/// waited requestAnswerSeconds for it, no loop will get back to end the program. The process
/// then ends with one line on standard error that says the display did not answer, and
/// status 1; at start-up the line is a "no display" one. A process that is only stopped
/// (Ctrl+Z) meanwhile has not waited.
void beginWaitForWindowSystem(bool startingUp);
void endWaitForWindowSystem();
/// The sketch's own code, called from inside such a call (its handlers, from the events a
/// poll delivers), is not the window system's: its time does not count. Returns what
/// resumeWaitForWindowSystem needs to go on; nothing happens outside a wait.
int pauseWaitForWindowSystem();
void resumeWaitForWindowSystem(int paused);
/// The one line that says why the program cannot start, where someone can read it: standard
/// error, or on Windows, where a program started from Explorer has none, a message box.
void reportStartFailure(const char* line);
} // namespace os

/// A display reached over a network may take a moment; one that has not answered a call
/// after this long never will (a swap that has not returned for so long is not slow).
constexpr int windowSystemAnswerSeconds = 10;
/// A termination request ends the program within a few seconds whatever the window system
/// does: a call that keeps one waiting this long is not answered.
constexpr int requestAnswerSeconds = 3;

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
