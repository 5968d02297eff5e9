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
//   desktop_helper console [--stderr FILE] [--close-after TEXT] PROGRAM [ARG...]
//                                      starts PROGRAM from a console of its own, as Command
//                                      Prompt does: a console program's child with no standard
//                                      handles (or, with --stderr, standard error redirected to
//                                      FILE); with --close-after, once TEXT shows in the console,
//                                      closes the program's window; waits for it and prints
//                                      "exit N", then each line the console shows as
//                                      "console: LINE", and "message box: TEXT" for a message
//                                      box that it showed instead (closed then);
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
#include <vector>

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

// What the console's screen shows, line by line, without the blank ends of lines.
std::vector<std::string> consoleLines() {
    const HANDLE screen =
        CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    std::vector<std::string> lines;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (screen == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(screen, &info)) {
        return lines;
    }
    const SHORT width = info.dwSize.X;
    std::vector<char> row(static_cast<std::size_t>(width));
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
        DWORD read = 0;
        ReadConsoleOutputCharacterA(screen, row.data(), static_cast<DWORD>(width), COORD{0, y},
                                    &read);
        std::string line(row.data(), read);
        line.erase(line.find_last_not_of(" \0") + 1);
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    CloseHandle(screen);
    return lines;
}

// The console's text so far, as one string.
bool consoleShows(const std::string& text) {
    for (const std::string& line : consoleLines()) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

int fromConsole(int argc, char** argv) {
    const char* errorFile = nullptr;
    const char* closeAfter = nullptr;
    int first = 2;
    for (; first + 1 < argc; first += 2) {
        if (std::strcmp(argv[first], "--stderr") == 0) {
            errorFile = argv[first + 1];
        } else if (std::strcmp(argv[first], "--close-after") == 0) {
            closeAfter = argv[first + 1];
        } else {
            break;
        }
    }
    if (first >= argc) {
        return 2;
    }
    // This helper's own standard output (the test's file) is where it reports; the console it
    // makes takes over the standard handles.
    const HANDLE report = GetStdHandle(STD_OUTPUT_HANDLE);
    auto say = [report](const std::string& line) {
        const std::string text = line + "\n";
        DWORD written = 0;
        WriteFile(report, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    };
    FreeConsole();
    if (!AllocConsole()) {
        say("desktop_helper: no console (error " + std::to_string(GetLastError()) + ")");
        return 1;
    }
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES; // none given, unless standard error is redirected
    HANDLE error = nullptr;
    if (errorFile != nullptr) {
        error = CreateFileA(errorFile, GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
        startup.hStdError = error;
    }
    std::string command = std::string("\"") + argv[first] + "\"";
    for (int i = first + 1; i < argc; ++i) {
        command += std::string(" \"") + argv[i] + "\"";
    }
    PROCESS_INFORMATION process{};
    // A program of the GUI subsystem starts outside the console on Windows, whatever its
    // parent; Wine would hand it this one: DETACHED_PROCESS keeps it out, as Windows does.
    if (!CreateProcessA(argv[first], command.data(), nullptr, nullptr, error != nullptr,
                        DETACHED_PROCESS, nullptr, nullptr, &startup, &process)) {
        say("desktop_helper: cannot start " + std::string(argv[first]) + " (error " +
            std::to_string(GetLastError()) + ")");
        return 1;
    }
    CloseHandle(process.hThread);
    std::string box;
    for (int waited = 0; WaitForSingleObject(process.hProcess, 100) == WAIT_TIMEOUT;) {
        if (const HWND shown = FindWindowA("#32770", "swarm")) {
            char text[1024] = {};
            GetDlgItemTextA(shown, messageBoxText, text, sizeof text);
            box = text;
            PostMessageA(shown, WM_CLOSE, 0, 0);
        }
        if (closeAfter != nullptr && consoleShows(closeAfter)) {
            if (const HWND window = FindWindowA("GLFW30", nullptr)) {
                PostMessageA(window, WM_CLOSE, 0, 0);
                closeAfter = nullptr;
            }
        }
        if ((waited += 100) > 60000) {
            TerminateProcess(process.hProcess, 1);
        }
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    say("exit " + std::to_string(code));
    for (const std::string& line : consoleLines()) {
        say("console: " + line);
    }
    if (!box.empty()) {
        say("message box: " + box);
    }
    if (error != nullptr) {
        CloseHandle(error);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "console") == 0) {
        return fromConsole(argc, argv);
    }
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
                 "message-box TITLE | end-session CLASS | console [--stderr FILE] "
                 "[--close-after TEXT] PROGRAM [ARG...]\n");
    return 2;
}
