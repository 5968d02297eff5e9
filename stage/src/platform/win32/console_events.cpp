// The Windows half of the process (core/process.h): the console's control events end the
// program as the termination signals do elsewhere. Windows runs the handler on a thread of
// its own, so it only stores the event for the loop, as a signal handler would.
#include "core/context.h"
#include "core/process.h"

#define WIN32_LEAN_AND_MEAN
#include <atomic>
#include <windows.h>

namespace stage::detail {

namespace {

// A stored request is the event's number plus one: Ctrl+C is event 0, and 0 means none.
constexpr int requestOf(DWORD event) {
    return static_cast<int>(event) + 1;
}

// Off after an event was taken, as a POSIX handler puts the default back: a second Ctrl+C
// during the shutdown then ends the process at once through the system's own handler.
std::atomic<bool> armed{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the handler's flag must be lock-free");

// Windows ends the process as soon as the handler returns from these three events (and at
// the latest some 5 s after a console is closed), so the handler waits for the loop to
// release everything; the process's exit then ends this thread too. Bounded, so that a loop
// that does not end cannot hold up a log-off.
bool endsProcessOnReturn(DWORD event) {
    return event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
}
constexpr DWORD cleanupWaitMs = 4500;

BOOL WINAPI onConsoleEvent(DWORD event) {
    if (!armed.exchange(false)) {
        return FALSE; // the system's handler: the process ends now
    }
    context().process.pendingSignal.store(requestOf(event), std::memory_order_relaxed);
    if (endsProcessOnReturn(event)) {
        Sleep(cleanupWaitMs);
    }
    return TRUE;
}

} // namespace

void os::prepareProcess() {
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void os::installTerminationHandlers() {
    armed.store(true);
}

// GLFW reaches Windows' window system through calls that answer at once: nothing to wait for.
void os::beginWaitForWindowSystem(int) {}
void os::endWaitForWindowSystem() {}

const char* os::terminationName(int request) {
    switch (request) {
    case requestOf(CTRL_C_EVENT):
        return "CTRL_C_EVENT";
    case requestOf(CTRL_BREAK_EVENT):
        return "CTRL_BREAK_EVENT";
    case requestOf(CTRL_CLOSE_EVENT):
        return "CTRL_CLOSE_EVENT";
    case requestOf(CTRL_LOGOFF_EVENT):
        return "CTRL_LOGOFF_EVENT";
    case requestOf(CTRL_SHUTDOWN_EVENT):
        return "CTRL_SHUTDOWN_EVENT";
    default:
        return "console event";
    }
}

} // namespace stage::detail
