// The POSIX half of the process (core/seam/platform.h's os::): the standard streams at
// start-up, the termination signals, and the watch over the calls that wait on the window
// system.
//
// Everything that a handler here touches is async-signal-safe: lock-free atomics and
// volatile std::sig_atomic_t of static storage, constant-initialised (never an object that is
// made on first use, whose guard a handler could meet half-set), the lines' bytes made before
// the watch starts, and the calls POSIX lists as safe (sigaction, timer_settime, write,
// _exit). A handler keeps errno for the code it interrupted.
#include "core/seam/platform.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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
// code called from inside it, and while a termination request waits for the loop, the watch
// ticks once a second: a timer of its own, set again by each tick. The seconds are counted in
// ticks, not read from a clock: a process stopped meanwhile (Ctrl+Z, a debugger) and continued
// gets the ticks it missed as one, so a stop is never taken for a display that does not
// answer.
//
// The timer rings on a real-time signal, not SIGALRM. Real-time signals queue: a SIGALRM
// another process sends, or a program's own alarm, is never merged with a tick nor taken for
// one, and SIGALRM keeps its action throughout (its default still ends the program).
//
// The state changes in one place at a time: each handler blocks the others (watchSignals),
// and the loop's own changes block them all (Blocked).

sigset_t watchSignals; // the five and the tick's
int tickSignal = 0;    // set before any handler is in
bool timerMade = false;
#ifndef __EMSCRIPTEN__
timer_t tickTimer{};
#endif
int depth = 0; // the loop's alone; nested calls count as the outermost
volatile std::sig_atomic_t watching = 0;
volatile std::sig_atomic_t startingUp = 0;
volatile std::sig_atomic_t ticking = 0;
volatile std::sig_atomic_t ticks = 0;        // in the current outermost call
volatile std::sig_atomic_t requestTicks = 0; // since the latest request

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

// The next tick, in this many seconds (0: none).
void setTimer(long seconds) {
#ifdef __EMSCRIPTEN__
    static_cast<void>(seconds); // no timer is made there
#else
    itimerspec next{};
    next.it_value.tv_sec = seconds;
    timer_settime(tickTimer, 0, &next, nullptr);
#endif
}

// No timer is made in the browser's build: its calls return at once, and nothing could
// interrupt one that did not.
void startTicking() {
    if (ticking != 0 || !timerMade) {
        return;
    }
    ticking = 1;
    setTimer(1);
}

// Outside the handlers, with the signals blocked (Blocked).
void stopTicking() {
    if (ticking == 0) {
        return;
    }
    setTimer(0);
    ticking = 0;
#ifndef __EMSCRIPTEN__
    // A tick already on its way belongs to the watch that ended, not to the next one.
    sigset_t tick;
    sigemptyset(&tick);
    sigaddset(&tick, tickSignal);
    const timespec none{};
    while (sigtimedwait(&tick, nullptr, &none) > 0) {
    }
#endif
}

void onTick(int) {
    const int interrupted = errno;
    const int request = latestRequest.load(std::memory_order_relaxed);
    const bool waiting = pendingRequest.load(std::memory_order_relaxed) != 0;
    if (watching == 0 && !waiting) {
        ticking = 0; // a tick that was on its way when the watch ended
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
    setTimer(1);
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
#ifndef __EMSCRIPTEN__
    if (tickSignal == 0) {
        // A real-time signal that nothing else in the program uses (glibc keeps the first two
        // for itself and counts SIGRTMIN from after them).
        tickSignal = SIGRTMIN + 2;
        sigevent ring{};
        ring.sigev_notify = SIGEV_SIGNAL;
        ring.sigev_signo = tickSignal;
        timerMade = timer_create(CLOCK_MONOTONIC, &ring, &tickTimer) == 0;
    }
#endif
    sigemptyset(&watchSignals);
    if (tickSignal != 0) {
        sigaddset(&watchSignals, tickSignal);
    }
    for (int s : terminationSignals) {
        sigaddset(&watchSignals, s);
    }
    const Blocked blocked;
    latestRequest.store(0, std::memory_order_relaxed);
    requestTicks = 0;
    if (timerMade) {
        struct sigaction tick {};
        tick.sa_handler = onTick;
        tick.sa_mask = watchSignals;
        tick.sa_flags = SA_RESTART;
        sigaction(tickSignal, &tick, nullptr);
    }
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
