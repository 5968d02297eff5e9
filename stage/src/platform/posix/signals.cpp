// The POSIX half of the process (core/seam/platform.h's os::): the standard streams at start-up,
// the termination signals, and the wait for the window system.
#include "core/seam/backend_events.h"
#include "core/seam/platform.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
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

// The wait for the window system. Its lines are made before it starts, since a handler may
// only write them out: no formatting, no allocation, no stdio there.
volatile std::sig_atomic_t waitingForWindowSystem = 0;
char noAnswerLine[320]; // "stage: no display: the display :5 did not answer within 10 seconds"
constexpr char signalLineStart[] = "stage: no display: ";
char signalLineEnd[256]; // " while waiting for the display :5 to answer"
struct sigaction alarmBeforeWait {};

void writeOut(const char* text) {
    std::size_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    while (length > 0) {
        const ssize_t written = ::write(STDERR_FILENO, text, length);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}

// Runs inside the signal: write(2) and _exit(2), or the lock-free store and signal(), all
// async-signal-safe, with errno kept for the code the signal interrupted. The core's context
// exists before the handlers are installed, so the store allocates nothing.
void onTerminationSignal(int signal) {
    const int interrupted = errno;
    if (waitingForWindowSystem != 0) {
        writeOut(signalLineStart);
        writeOut(os::terminationName(signal));
        writeOut(signalLineEnd);
        ::_exit(1);
    }
    terminationRequested(signal);
    restoreDefaultHandlers();
    errno = interrupted;
}

void onNoAnswer(int) {
    if (waitingForWindowSystem != 0) {
        writeOut(noAnswerLine);
        ::_exit(1);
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

void os::beginWaitForWindowSystem(int seconds) {
    const char* display = std::getenv("DISPLAY");
    const char* name = display != nullptr && *display != '\0' ? display : "(none named)";
    std::snprintf(noAnswerLine, sizeof noAnswerLine,
                  "stage: no display: the display %.200s did not answer within %d seconds\n", name,
                  seconds);
    std::snprintf(signalLineEnd, sizeof signalLineEnd,
                  " while waiting for the display %.200s to answer\n", name);
    struct sigaction action {};
    action.sa_handler = onNoAnswer;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, &alarmBeforeWait);
    waitingForWindowSystem = 1;
    ::alarm(static_cast<unsigned>(seconds));
}

void os::endWaitForWindowSystem() {
    ::alarm(0);
    waitingForWindowSystem = 0;
    sigaction(SIGALRM, &alarmBeforeWait, nullptr);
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
