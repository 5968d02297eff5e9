// Process-wide start-up and shutdown, and the termination signals.
#include "core/process.h"

#include "core/context.h"
#include "platform/platform.h"
#include "stage/app.h"
#include "stage/log.h"
#include "stage/utils.h"
#include "stage/window.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace stage::detail {

namespace {

constexpr int terminationSignals[] = {SIGTERM, SIGQUIT, SIGINT, SIGHUP, SIGABRT};

void restoreDefaultHandlers() {
    for (int s : terminationSignals) {
        std::signal(s, SIG_DFL); // async-signal-safe
    }
}

// Runs inside the signal: only the lock-free store and signal() itself. The context exists
// before the handlers are installed, so context() takes its fast path and allocates nothing.
void onTerminationSignal(int signal) {
    context().process.pendingSignal.store(signal, std::memory_order_relaxed);
    restoreDefaultHandlers();
}

void installHandlers() {
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : terminationSignals) {
        sigaction(s, &action, nullptr);
    }
}

// A process started with standard output (say) closed hands that descriptor to the next file
// it opens, which is the display connection: every log line would then be written into the
// X protocol stream, and the program hangs waiting for a reply that never comes.
void keepStandardStreamsOpen() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
}

} // namespace

void shutdownProcess() {
    ProcessState& process = context().process;
    if (process.shutDown) {
        return;
    }
    process.shutDown = true;
    destroyWindow();
    platform::terminate();
}

double monotonicSeconds() {
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

void initProcess() {
    ProcessState& process = context().process;
    if (process.initialised) {
        return;
    }
    process.initialised = true;
    keepStandardStreamsOpen();
    // A log reader that went away (swarm | head) must not end the program: writes to its
    // pipe fail quietly instead.
    std::signal(SIGPIPE, SIG_IGN);
    std::atexit(shutdownProcess);
    installHandlers();
    seedRandom();
    process.clockStart = monotonicSeconds();
}

void rearmSignalHandlers() {
    ProcessState& process = context().process;
    if (process.initialised && process.handlersDisarmed) {
        process.handlersDisarmed = false;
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
    ProcessState& process = context().process;
    const int signal = process.pendingSignal.exchange(0, std::memory_order_relaxed);
    if (signal == 0) {
        return false;
    }
    process.handlersDisarmed = true;
    log(LogLevel::Verbose, "received %s, closing", signalName(signal));
    requestExit();
    return true;
}

} // namespace stage::detail
