// console_event PROGRAM EVENT: delivers a console control event to the running PROGRAM (an
// executable's name, such as swarm_watched.exe) as Windows does, and ends it as Windows does.
// EVENT is break (Ctrl+Break), close, logoff or shutdown.
//
// Windows calls a process's console handlers on a thread it starts in the process at
// kernelbase's CtrlRoutine, and for these three events ends the process as soon as the
// handler returns, or some 5 s after the event at the latest; after Ctrl+Break's it ends
// nothing. Wine delivers only Ctrl+C (SIGINT) by itself, and ends nothing after a handler
// returns; this does both.
//
// Exit status: 0 when the program ended by itself (before its handler returned, or for
// Ctrl+Break within 10 s), 1 when its handler returned (or the 5 s ran out) and it was ended
// here, or for Ctrl+Break when it went on running, 2 when the event could not be delivered.
#include "process_named.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const struct {
        const char* name;
        DWORD event;
    } events[] = {{"break", CTRL_BREAK_EVENT},
                  {"close", CTRL_CLOSE_EVENT},
                  {"logoff", CTRL_LOGOFF_EVENT},
                  {"shutdown", CTRL_SHUTDOWN_EVENT}};
    DWORD event = 0;
    bool known = false;
    for (const auto& e : events) {
        if (argc == 3 && std::strcmp(argv[2], e.name) == 0) {
            event = e.event;
            known = true;
        }
    }
    if (!known) {
        std::fprintf(stderr, "usage: console_event PROGRAM break|close|logoff|shutdown\n");
        return 2;
    }
    const DWORD id = processNamed(argv[1]);
    const HANDLE process = id != 0 ? OpenProcess(PROCESS_ALL_ACCESS, FALSE, id) : nullptr;
    const auto ctrlRoutine = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernelbase.dll"), "CtrlRoutine")));
    if (process == nullptr || ctrlRoutine == nullptr) {
        std::fprintf(stderr, "console_event: no process %s to deliver to\n", argv[1]);
        return 2;
    }
    const HANDLE thread =
        CreateRemoteThread(process, nullptr, 0, ctrlRoutine,
                           reinterpret_cast<void*>(static_cast<ULONG_PTR>(event)), 0, nullptr);
    if (thread == nullptr) {
        std::fprintf(stderr, "console_event: no thread in %s (error %lu)\n", argv[1],
                     GetLastError());
        return 2;
    }
    // CtrlRoutine gives 1 once a handler has returned; a thread that the process's own exit
    // ended has the process's exit status instead, and the process is on its way out.
    DWORD routine = 0;
    const bool returned = WaitForSingleObject(thread, 5000) == WAIT_OBJECT_0 &&
                          GetExitCodeThread(thread, &routine) && routine == 1;
    CloseHandle(thread);
    if (event == CTRL_BREAK_EVENT) {
        const bool ended = WaitForSingleObject(process, 10000) == WAIT_OBJECT_0;
        if (!ended) {
            TerminateProcess(process, STATUS_CONTROL_C_EXIT);
        }
        return ended ? 0 : 1;
    }
    if (!returned && WaitForSingleObject(process, 5000) == WAIT_OBJECT_0) {
        return 0;
    }
    TerminateProcess(process, STATUS_CONTROL_C_EXIT);
    WaitForSingleObject(process, INFINITE);
    return 1;
}
