// Process-wide start-up and shutdown, and what the loop does with a termination request. The
// requests themselves come from the operating system's half (process.h): the signals on
// POSIX systems, the console's control events on Windows.
#include "core/process.h"

#include "base/clock.h"
#include "core/context.h"
#include "core/seam/platform.h"
#include "stage/app.h"
#include "stage/log.h"
#include "stage/utils.h"
#include "stage/window.h"

#include <cstdlib>

namespace stage::detail {

void shutdownProcess() {
    ProcessState& process = context().process;
    if (process.shutDown) {
        return;
    }
    process.shutDown = true;
    destroyWindow();
    WindowSystemWait closing;
    platform::terminate();
}

void initProcess() {
    ProcessState& process = context().process;
    if (process.initialised) {
        return;
    }
    process.initialised = true;
    os::prepareProcess();
    std::atexit(shutdownProcess);
    os::installTerminationHandlers();
    seedRandom();
    restartElapsedTime();
}

void rearmSignalHandlers() {
    ProcessState& process = context().process;
    if (process.initialised && process.handlersDisarmed) {
        process.handlersDisarmed = false;
        os::installTerminationHandlers();
    }
}

bool handlePendingSignal() {
    const int signal = os::takeTerminationRequest();
    if (signal == 0) {
        return false;
    }
    context().process.handlersDisarmed = true;
    log(LogLevel::Verbose, "received %s, closing", os::terminationName(signal));
    requestExit();
    return true;
}

} // namespace stage::detail
