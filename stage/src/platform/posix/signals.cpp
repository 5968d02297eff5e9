// The POSIX half of the process (core/seam/platform.h's os::): the standard streams at
// start-up, the termination signals, and the watch over the calls that wait on the window
// system.
//
// Everything that a handler here touches is async-signal-safe: lock-free atomics and
// volatile std::sig_atomic_t of static storage, constant-initialised (never an object that is
// made on first use, whose guard a handler could meet half-set), the lines' bytes made before
// the watch starts, and the calls POSIX lists as safe (sigaction, write, _exit). A handler
// keeps errno for the code it interrupted.
#include "core/seam/platform.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace stage::detail {

namespace {

constexpr int terminationSignals[] = {SIGTERM, SIGQUIT, SIGINT, SIGHUP, SIGABRT};

// The request that the loop has not taken yet (0: none), and the latest one, which the loop
// does not take: a call that the window system never answers may still hold up the ending
// that request began.
std::atomic<int> pendingRequest{0};
std::atomic<int> latestRequest{0};
static_assert(std::atomic<int>::is_always_lock_free, "a handler's flags must be lock-free");

// --- The watch over the window system ---------------------------------------------------------
//
// While a call that waits on the window system runs (connecting, making the window, the
// frame's first drawing and its swap, the poll for its events, closing), but for the sketch's
// code called from inside it, and while a termination request waits for the loop, SIGALRM
// ticks once a second: alarm(1), set again by each tick. The seconds are
// counted in ticks, not read from a clock: a process stopped meanwhile (Ctrl+Z, a debugger)
// and continued gets the ticks it missed as one, so a stop is never taken for a display that
// does not answer. Outside the watch SIGALRM's action is whatever it was before.
//
// The state changes in one place at a time: each handler blocks the others (watchSignals),
// and the loop's own changes block them all (Blocked).

sigset_t watchSignals; // the five and SIGALRM
int depth = 0;         // the loop's alone; nested calls count as the outermost
volatile std::sig_atomic_t watching = 0;
volatile std::sig_atomic_t startingUp = 0;
volatile std::sig_atomic_t ticking = 0;
volatile std::sig_atomic_t ticks = 0;        // in the current outermost call
volatile std::sig_atomic_t requestTicks = 0; // since the latest request
struct sigaction alarmBefore {};

class Blocked {
public:
    Blocked() { pthread_sigmask(SIG_BLOCK, &watchSignals, &before); }
    ~Blocked() { pthread_sigmask(SIG_SETMASK, &before, nullptr); }
    Blocked(const Blocked&) = delete;
    Blocked& operator=(const Blocked&) = delete;

private:
    sigset_t before;
};

// The line's pieces: "stage: ", "no display: " at start-up, "the display :5 did not answer"
// (made once, before the first watch), then " within 10 seconds" or " after SIGTERM".
constexpr char linePrefix[] = "stage: ";
constexpr char startPrefix[] = "no display: ";
char noAnswer[224];
char withinSeconds[32];
bool linesMade = false;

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

void onTick(int, siginfo_t*, void*);

void startTicking() {
#ifdef __EMSCRIPTEN__
    return; // the browser's calls return at once, and nothing could interrupt one that did not
#endif
    if (ticking != 0) {
        return;
    }
    struct sigaction action {};
    action.sa_sigaction = onTick;
    action.sa_mask = watchSignals;
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    sigaction(SIGALRM, &action, &alarmBefore);
    // A program that keeps SIGALRM for a handler of its own (libFuzzer's time-out, say) keeps
    // its timer too: no watch there.
    const bool ownHandler =
        (alarmBefore.sa_flags & SA_SIGINFO) != 0 ||
        (alarmBefore.sa_handler != SIG_DFL && alarmBefore.sa_handler != SIG_IGN);
    if (ownHandler) {
        sigaction(SIGALRM, &alarmBefore, nullptr);
        return;
    }
    ticking = 1;
    ::alarm(1);
}

void stopTicking() {
    if (ticking == 0) {
        return;
    }
    ::alarm(0);
    ticking = 0;
    // A tick that came while the signals were blocked goes with SIG_IGN, instead of meeting
    // the action that comes back (SIGALRM's default ends the process).
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGALRM, &ignore, nullptr);
    sigaction(SIGALRM, &alarmBefore, nullptr);
}

// Whether SIGALRM came from another process (kill -ALRM) rather than from the alarm. One
// sent while a tick is still pending (within the instant between the alarm and its handler)
// is merged with the tick by the kernel, which keeps one pending SIGALRM, and taken as one.
bool sentByAProcess(const siginfo_t* info) {
    if (info == nullptr) {
        return false;
    }
#ifdef SI_TKILL
    if (info->si_code == SI_TKILL) {
        return true;
    }
#endif
    return info->si_code == SI_USER || info->si_code == SI_QUEUE;
}

void onTick(int, siginfo_t* info, void*) {
    const int interrupted = errno;
    if (sentByAProcess(info)) {
        // Not a tick: the signal meets the action it would have met without the watch (its
        // default ends the process), once this handler returns.
        stopTicking();
        raise(SIGALRM);
        errno = interrupted;
        return;
    }
    const int request = latestRequest.load(std::memory_order_relaxed);
    const bool waiting = pendingRequest.load(std::memory_order_relaxed) != 0;
    if (watching == 0 && !waiting) {
        stopTicking(); // a tick that was on its way when the watch ended
        errno = interrupted;
        return;
    }
    if (watching != 0) {
        ticks = ticks + 1;
    }
    if (request != 0) {
        requestTicks = requestTicks + 1;
    }
    const bool unanswered = watching != 0 && ticks >= windowSystemAnswerSeconds;
    const bool requestHeld = request != 0 && requestTicks >= requestAnswerSeconds;
    if (unanswered || requestHeld) {
        writeOut(linePrefix);
        if (startingUp != 0) {
            writeOut(startPrefix);
        }
        writeOut(noAnswer);
        if (requestHeld) {
            writeOut(" after ");
            writeOut(os::terminationName(request));
            writeOut("\n");
        } else {
            writeOut(withinSeconds);
        }
        ::_exit(1);
    }
    ::alarm(1);
    errno = interrupted;
}

void restoreDefaultHandlers() {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (int s : terminationSignals) {
        sigaction(s, &fallback, nullptr);
    }
}

// Records the request for the loop and puts the defaults back, so that a second one ends the
// process at once. The watch starts, for a loop that a window system keeps from it.
void onTerminationSignal(int signal) {
    const int interrupted = errno;
    pendingRequest.store(signal, std::memory_order_relaxed);
    latestRequest.store(signal, std::memory_order_relaxed);
    restoreDefaultHandlers();
    startTicking();
    errno = interrupted;
}

void makeLines() {
    if (linesMade) {
        return;
    }
    linesMade = true;
    const char* display = std::getenv("DISPLAY");
    const char* name = display != nullptr && *display != '\0' ? display : "(none named)";
    std::snprintf(noAnswer, sizeof noAnswer, "the display %.180s did not answer", name);
    std::snprintf(withinSeconds, sizeof withinSeconds, " within %d seconds\n",
                  windowSystemAnswerSeconds);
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
    sigemptyset(&watchSignals);
    sigaddset(&watchSignals, SIGALRM);
    for (int s : terminationSignals) {
        sigaddset(&watchSignals, s);
    }
    const Blocked blocked;
    latestRequest.store(0, std::memory_order_relaxed);
    requestTicks = 0;
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    action.sa_mask = watchSignals;
    action.sa_flags = SA_RESTART;
    for (int s : terminationSignals) {
        sigaction(s, &action, nullptr);
    }
}

int os::takeTerminationRequest() {
    const Blocked blocked;
    const int request = pendingRequest.exchange(0, std::memory_order_relaxed);
    if (request != 0 && watching == 0) {
        stopTicking();
    }
    return request;
}

void os::beginWaitForWindowSystem(bool startingUpNow) {
    if (depth++ > 0) {
        return;
    }
    makeLines();
    const Blocked blocked;
    ticks = 0;
    startingUp = startingUpNow ? 1 : 0;
    watching = 1;
    startTicking();
}

void os::endWaitForWindowSystem() {
    if (depth == 0 || --depth > 0) {
        return;
    }
    const Blocked blocked;
    watching = 0;
    if (pendingRequest.load(std::memory_order_relaxed) == 0) {
        stopTicking();
    }
}

int os::pauseWaitForWindowSystem() {
    const int paused = depth;
    if (paused == 0) {
        return 0;
    }
    depth = 0;
    const Blocked blocked;
    watching = 0;
    if (pendingRequest.load(std::memory_order_relaxed) == 0) {
        stopTicking();
    }
    return paused;
}

// The call's seconds before the pause still count.
void os::resumeWaitForWindowSystem(int paused) {
    if (paused == 0) {
        return;
    }
    depth = paused;
    const Blocked blocked;
    watching = 1;
    startTicking();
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
