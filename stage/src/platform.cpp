// Process-wide start-up and shutdown, and the termination signals.
#include "platform.h"

#include "context.h"
#include "stage/app.h"
#include "stage/log.h"
#include "stage/utils.h"

#include <GLFW/glfw3.h>
#include <csignal>
#include <cstdlib>

namespace stage::detail {

namespace {

constexpr int terminationSignals[] = {SIGTERM, SIGQUIT, SIGINT, SIGHUP, SIGABRT};

// Runs from inside the handler, so a second termination signal takes its default action even if
// the loop never gets round to the first.
void restoreDefaultHandlers() {
    for (int s : terminationSignals) {
        std::signal(s, SIG_DFL); // async-signal-safe
    }
}

// Runs inside the signal: only the lock-free store and signal() itself. The context exists
// before the handlers are installed, so context() takes its fast path and allocates nothing.
void onTerminationSignal(int signal) {
    context().platform.pendingSignal.store(signal, std::memory_order_relaxed);
    restoreDefaultHandlers();
}

void installHandlers() {
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, a system call that the signal interrupts is resumed where it can be, rather
    // than failing with EINTR in code that doesn't expect it.
    action.sa_flags = SA_RESTART;
    for (int s : terminationSignals) {
        sigaction(s, &action, nullptr);
    }
}

void shutdown() {
    PlatformState& platform = context().platform;
    if (platform.shutDown) {
        return;
    }
    // Set before the teardown, so a repeated call returns at once. The window goes before
    // glfwTerminate(), since GLFW must still be running to destroy it.
    platform.shutDown = true;
    destroyWindow();
    if (platform.glfwStarted) {
        glfwTerminate();
        platform.glfwStarted = false;
    }
}

} // namespace

void initPlatform() {
    PlatformState& platform = context().platform;
    if (platform.initialised) {
        return;
    }
    platform.initialised = true;
    std::atexit(shutdown);
    installHandlers();
    seedRandom();
    platform.clockStart = monotonicSeconds();
}

void rearmSignalHandlers() {
    PlatformState& platform = context().platform;
    if (platform.initialised && platform.handlersDisarmed) {
        platform.handlersDisarmed = false;
        installHandlers();
    }
}

const char* signalName(int signal) {
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGQUIT:
        return "SIGQUIT";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

bool handlePendingSignal() {
    PlatformState& platform = context().platform;
    // Reading and clearing are one atomic step, so each stored signal is taken once and none can
    // slip in between the two.
    const int signal = platform.pendingSignal.exchange(0, std::memory_order_relaxed);
    if (signal == 0) {
        return false;
    }
    // Recorded here, in ordinary code, because the handler limits itself to the store and
    // signal(). rearmSignalHandlers() reinstalls the handlers only once this is set.
    platform.handlersDisarmed = true;
    log(LogLevel::Verbose, "received %s, closing", signalName(signal));
    requestExit();
    return true;
}

} // namespace stage::detail
