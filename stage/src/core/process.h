// Process-wide start-up, shutdown and the termination signals (process.cpp), for the window
// and the loop. Internal to stage.
#pragma once

namespace stage::detail {

/// Once per process: the shutdown routine at exit, the signal handlers, the random seed and
/// the clock. Later calls do nothing.
void initProcess();

/// The shutdown routine, which initProcess registers to run at exit: closes the window and lets
/// go of the window system. Once; later calls do nothing.
void shutdownProcess();

/// Takes the signal that arrived since the last call (0 when none): logs its name and asks
/// the loop to end. Returns whether there was one.
bool handlePendingSignal();

/// A handled signal leaves the defaults in place, so that a second one during the shutdown
/// ends the process at once. An app started after that (a test's next one) gets the
/// handlers back.
void rearmSignalHandlers();

/// The name of one of the termination signals ("SIGTERM"), or "signal" for others.
const char* signalName(int signal);

} // namespace stage::detail
