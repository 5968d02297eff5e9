// The POSIX half of the process (core/process.h): the standard streams at start-up and the
// termination signals.
#include "core/context.h"
#include "core/process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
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

void os::prepareProcess() {
    keepStandardStreamsOpen();
    // A log reader that went away (swarm | head) must not end the program: writes to its
    // pipe fail quietly instead.
    std::signal(SIGPIPE, SIG_IGN);
}

void os::installTerminationHandlers() {
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : terminationSignals) {
        sigaction(s, &action, nullptr);
    }
}

void os::reportStartFailure(const char* line) {
    std::fprintf(stderr, "%s\n", line);
    std::fflush(stderr);
}

const char* os::terminationName(int signal) {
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

} // namespace stage::detail
