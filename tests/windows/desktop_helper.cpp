// What a Windows desktop does to the program and Wine cannot be asked to do from outside,
// for the tests under Wine (windows_test.cpp), run in the program's Wine prefix:
//
//   desktop_helper start PROGRAM       starts PROGRAM as Explorer does, with no console and no
//                                      standard streams, waits for it and prints "exit N";
//   desktop_helper message-box TITLE   prints the text of the message box titled TITLE (a
//                                      top-level dialog), status 1 when there is none;
//   desktop_helper end-session CLASS   sends the top-level window of the window class CLASS
//                                      what Windows sends it at log-off: WM_QUERYENDSESSION,
//                                      then, since the session may end, WM_ENDSESSION; prints
//                                      "query answered N" (1: the window lets the session end),
//                                      status 1 when there is no such window.
#define WIN32_LEAN_AND_MEAN
#include <cstdio>
#include <cstring>
#include <string>
#include <windows.h>

namespace {

// A message box's text is its static control's, whose id is 0xFFFF.
constexpr int messageBoxText = 0xFFFF;

int start(const char* program) {
    // Without a console of its own to hand on, and handing on no handles.
    FreeConsole();
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::string command = std::string("\"") + program + "\"";
    if (!CreateProcessA(program, command.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                        nullptr, &startup, &process)) {
        std::printf("desktop_helper: cannot start %s (error %lu)\n", program, GetLastError());
        return 1;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    std::printf("exit %lu\n", code);
    return 0;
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
        return start(argv[2]);
    }
    if (argc == 3 && std::strcmp(argv[1], "message-box") == 0) {
        return readMessageBox(argv[2]);
    }
    if (argc == 3 && std::strcmp(argv[1], "end-session") == 0) {
        return endSession(argv[2]);
    }
    std::fprintf(stderr,
                 "usage: desktop_helper start PROGRAM | message-box TITLE | end-session CLASS\n");
    return 2;
}
