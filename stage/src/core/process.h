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
// console's control events (platform/glfw/win32/console_events.cpp). A handler only stores its
// request's number (never 0) in ProcessState::pendingSignal and puts the system's default
// back; the loop does the rest.
namespace os {
/// At start-up, before the handlers: the standard streams and whatever else the process needs
/// before it talks to the window system.
void prepareProcess();
/// Installs (again) the handlers of the termination requests.
void installTerminationHandlers();
/// The name of a request for the log line ("SIGTERM"), or a generic one for others.
/// Async-signal-safe.
const char* terminationName(int request);
/// While the window system is being reached (connected to, the window made), where a server
/// that never answers holds the process and no loop will look at a request: a termination
/// request ends the process at once, and so does the end of `seconds` without an answer,
/// each with one line on standard error and status 1, as a display that cannot be reached
/// does.
void beginWaitForWindowSystem(int seconds);
/// The window system answered, or said no: requests are the loop's again.
void endWaitForWindowSystem();
/// The one line that says why the program cannot start, where someone can read it: standard
/// error, or on Windows, where a program started from Explorer has none, a message box.
void reportStartFailure(const char* line);
} // namespace os

} // namespace stage::detail
