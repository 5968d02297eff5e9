// What a Windows desktop does to the program and Wine cannot be asked to do from outside,
// for the tests under Wine (windows_test.cpp), run in the program's Wine prefix:
//
//   desktop_helper start PROGRAM       starts PROGRAM as Explorer does, with no console and no
//                                      standard streams, waits for it and prints "exit N";
//   desktop_helper run PROGRAM [ARG...]
//                                      starts PROGRAM with this helper's standard streams,
//                                      waits for it and prints "exit N";
//   desktop_helper watch NAME          prints "watching" once it holds the running process
//                                      whose executable is NAME, then "exit N" when it ends,
//                                      status 1 when there is no such process;
//   desktop_helper message-box TITLE   prints the text of the message box titled TITLE (a
//                                      top-level dialog), status 1 when there is none;
//   desktop_helper end-session CLASS   sends the top-level window of the window class CLASS
//                                      what Windows sends it at log-off: WM_QUERYENDSESSION,
//                                      then, since the session may end, WM_ENDSESSION; prints
//                                      "query answered N" (1: the window lets the session end),
//                                      status 1 when there is no such window.
//
// N is the program's exit code as Windows gives it (GetExitCodeProcess). Wine's process on
// the Linux side need not leave with it: the wineserver kills a process that has not gone
// within about a second of closing its connection, as a busy machine's exit can take.
#include "process_named.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A message box's text is its static control's, whose id is 0xFFFF.
constexpr int messageBoxText = 0xFFFF;

// Prints the exit code of `process` once it has ended.
int reportExit(HANDLE process) {
    WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    std::printf("exit %lu\n", code);
    return 0;
}

// `arguments` are quoted each; a program of the desktop's (`asExplorer`) gets no console and
// no handles, otherwise it shares this helper's standard streams.
int start(const char* program, char** arguments, int count, bool asExplorer) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (asExplorer) {
        FreeConsole();
    } else {
        std::fflush(stdout);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    }
    PROCESS_INFORMATION process{};
    std::string command = std::string("\"") + program + "\"";
    for (int i = 0; i < count; ++i) {
        command += std::string(" \"") + arguments[i] + "\"";
    }
    if (!CreateProcessA(program, command.data(), nullptr, nullptr, !asExplorer,
                        asExplorer ? DETACHED_PROCESS : 0, nullptr, nullptr, &startup, &process)) {
        std::printf("desktop_helper: cannot start %s (error %lu)\n", program, GetLastError());
        return 1;
    }
    CloseHandle(process.hThread);
    return reportExit(process.hProcess);
}

int watch(const char* name) {
    const DWORD id = processNamed(name);
    const HANDLE process =
        id != 0 ? OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id) : nullptr;
    if (process == nullptr) {
        std::fprintf(stderr, "desktop_helper: no process %s to watch\n", name);
        return 1;
    }
    std::printf("watching\n");
    std::fflush(stdout);
    return reportExit(process);
}

int readMessageBox(const char* title) {
    const HWND box = FindWindowA("#32770", title);
    if (box == nullptr) {
        std::fprintf(stderr, "desktop_helper: no message box titled \"%s\"\n", title);
        return 1;
    }
    char text[1024] = {};
    GetDlgItemTextA(box, messageBoxText, text, sizeof text);
    std::printf("%s\n", text);
    return 0;
}

int endSession(const char* windowClass) {
    const HWND window = FindWindowA(windowClass, nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "desktop_helper: no window of the class \"%s\"\n", windowClass);
        return 1;
    }
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 10000,
                        &answer);
    std::printf("query answered %d\n", static_cast<int>(answer));
    std::fflush(stdout);
    if (answer) {
        // The program ends while it handles this one: its answer never comes.
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 10000,
                            &ignored);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "start") == 0) {
        return start(argv[2], nullptr, 0, true);
    }
    if (argc >= 3 && std::strcmp(argv[1], "run") == 0) {
        return start(argv[2], argv + 3, argc - 3, false);
    }
    if (argc == 3 && std::strcmp(argv[1], "watch") == 0) {
        return watch(argv[2]);
    }
    if (argc == 3 && std::strcmp(argv[1], "message-box") == 0) {
        return readMessageBox(argv[2]);
    }
    if (argc == 3 && std::strcmp(argv[1], "end-session") == 0) {
        return endSession(argv[2]);
    }
    std::fprintf(stderr,
                 "usage: desktop_helper start PROGRAM | run PROGRAM [ARG...] | watch NAME | "
                 "message-box TITLE | end-session CLASS\n");
    return 2;
}
