// The Windows half of the process (core/seam/platform.h's os::): where the log lines go, and the
// console's control events, which end the program as the termination signals do elsewhere. Windows
// runs the handler on a thread of its own, so it only stores the event for the loop, as a signal
// handler would. The session's end comes to the window instead (win32_window.cpp).
#include "core/seam/backend_events.h"
#include "core/seam/platform.h"
#include "platform/glfw/win32/win32_platform.h"

#define WIN32_LEAN_AND_MEAN
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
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
// The request that the loop has not taken yet (0: none).
std::atomic<int> pendingRequest{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler's flag must be lock-free");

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
    pendingRequest.store(requestOf(event), std::memory_order_relaxed);
    if (endsProcessOnReturn(event)) {
        Sleep(cleanupWaitMs);
    }
    return TRUE;
}

// The session's end, after the console's events (a request is never 0).
constexpr int sessionEnding = requestOf(CTRL_SHUTDOWN_EVENT) + 1;

bool hasStream(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// Whether the standard error reaches someone: a redirected output, or a console.
bool errorsAreRead = false;

// A program of the GUI subsystem starts without a console. Its standard streams are the ones
// it was given, redirected to a file or a pipe; where it was given none (started from
// Command Prompt or PowerShell, which hand a GUI program no streams), it writes to the
// console of the program that started it; started from Explorer, nowhere. Attached to that
// console, it also hears its control events (Ctrl+C there, closing it). A console program
// has a console already, and attaches to none.
void connectStandardStreams() {
    const bool out = hasStream(STD_OUTPUT_HANDLE);
    const bool err = hasStream(STD_ERROR_HANDLE);
    const bool attached = AttachConsole(ATTACH_PARENT_PROCESS);
    if (attached && !out) {
        std::freopen("CONOUT$", "w", stdout);
    }
    if (attached && !err) {
        std::freopen("CONOUT$", "w", stderr);
    }
    errorsAreRead = err || attached;
}

// The program's file name without its folder and extension, for the message box's title.
std::string programName() {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string name(path, length);
    name = name.substr(name.find_last_of("\\/") + 1);
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace

void os::prepareProcess() {
    connectStandardStreams();
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void os::reportStartFailure(const char* line) {
    if (errorsAreRead) {
        std::fprintf(stderr, "%s\n", line);
        std::fflush(stderr);
    } else {
        MessageBoxA(nullptr, line, programName().c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    }
}

void endSessionNow() {
    pendingRequest.store(sessionEnding, std::memory_order_relaxed);
    loopEnded();
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(0);
}

void os::installTerminationHandlers() {
    armed.store(true);
}

int os::takeTerminationRequest() {
    return pendingRequest.exchange(0, std::memory_order_relaxed);
}

// GLFW reaches Windows' window system through calls that answer at once: nothing to wait for.
void os::beginWaitForWindowSystem(bool) {}
void os::endWaitForWindowSystem() {}
int os::pauseWaitForWindowSystem() {
    return 0;
}
void os::resumeWaitForWindowSystem(int) {}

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
    case sessionEnding:
        return "WM_ENDSESSION";
    default:
        return "console event";
    }
}

} // namespace stage::detail
