/*
 * Runs a program in a forked process and lets a test steer and observe it. The constructor forks
 * and execs with the streams sent to files in a temporary directory, and the output calls reread
 * those files from the start. The timed waits poll until a deadline, most of them through ended(),
 * which reaps the process once and keeps its status for later calls. The destructor kills what
 * still runs, then removes the directory. The free functions word a status, split text, run shell
 * commands and ask a window to close.
 */
#include "child.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
// Last: Xlib's macros (None, Bool, Status) would change what the headers above mean.
#include <X11/Xlib.h>

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// In the child, before exec: the stream the options ask for on descriptor `fd`.
void arrange(Stream mode, int fd, const std::string& file, int brokenPipe) {
    switch (mode) {
    case Stream::Captured: {
        const int out = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // _exit skips the exit handlers and stdio buffers copied from the test process, which exit
        // would run and flush a second time.
        if (out < 0) {
            ::_exit(127);
        }
        ::dup2(out, fd);
        ::close(out);
        break;
    }
    case Stream::Closed:
        ::close(fd);
        break;
    case Stream::ReaderGone:
        ::dup2(brokenPipe, fd);
        break;
    }
}

} // namespace

Child::Child(const ChildOptions& options) {
    char pattern[] = "/tmp/swarm-reliability-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        return;
    }
    // Set before the pipe is made, so that the destructor removes the directory even if the pipe
    // fails. On either early return id stays -1 and started() is false.
    directory = pattern;
    // A pipe whose reading end is closed before the child writes anything.
    int pipeEnds[2] = {-1, -1};
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return;
    }
    // Taken before the fork: a parent that dies before prctl takes effect sends no death signal,
    // and the child notices only because getppid() no longer matches.
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) {
            ::_exit(127);
        }
        ::setpgid(0, 0);
        // Blocked and ignored signals both survive exec, so the mask is emptied and every
        // disposition reset here. The calls for SIGKILL and SIGSTOP just fail.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int s = 1; s < NSIG; ++s) {
            std::signal(s, SIG_DFL);
        }
        ::close(pipeEnds[0]);
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, STDIN_FILENO);
        // dup2 leaves close-on-exec off on the copy, so descriptors 1 and 2 survive exec while
        // both original pipe ends close there.
        arrange(options.out, STDOUT_FILENO, directory + "/stdout", pipeEnds[1]);
        arrange(options.err, STDERR_FILENO, directory + "/stderr", pipeEnds[1]);
        for (const auto& [name, value] : options.env) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        std::vector<char*> args;
        for (const std::string& a : options.argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        // execvp finds the end of the arguments by this null pointer. It returns only on failure,
        // which then shows as exit status 127.
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    id = child;
}

Child::~Child() {
    if (id > 0 && !ended()) {
        ::kill(id, SIGKILL);
        ::waitpid(id, nullptr, 0);
    }
    if (!directory.empty()) {
        std::remove((directory + "/stdout").c_str());
        std::remove((directory + "/stderr").c_str());
        ::rmdir(directory.c_str());
    }
}

// A reaped pid may already belong to another process, so nothing is sent once the status has been
// collected.
void Child::signal(int number) const {
    if (id > 0 && !reaped) {
        ::kill(id, number);
    }
}

// WNOHANG makes this a poll: waitpid gives 0 while the child runs and its pid once it has ended.
// After that the pid is never waited for again.
bool Child::ended() {
    if (!reaped && id > 0 && ::waitpid(id, &status, WNOHANG) == id) {
        reaped = true;
    }
    return reaped;
}

// ended() is tested before the clock, so even a zero timeout notices a child that is already gone.
// Later calls return the same stored status.
std::optional<int> Child::waitForExit(Seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!ended() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (reaped) {
        return status;
    }
    return std::nullopt;
}

bool Child::waitForOutput(const std::string& text, Seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (output().find(text) != std::string::npos) {
            return true;
        }
        // The child may have written the text between the read above and its end, so the file is
        // read once more before giving up.
        if (ended()) {
            return output().find(text) != std::string::npos;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool Child::waitForHandler(int signal, Seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const std::string status = "/proc/" + std::to_string(id) + "/status";
    while (std::chrono::steady_clock::now() < deadline && !ended()) {
        std::ifstream in(status);
        for (std::string line; std::getline(in, line);) {
            // SigCgt is a hexadecimal mask with signal n at bit n - 1. For SIGTERM, 15, a mask of
            // 4000 shifted right by 14 leaves 1, so the handler is installed.
            if (line.rfind("SigCgt:", 0) == 0 &&
                (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

bool Child::descriptorIsSocket(int fd) const {
    char target[256] = "";
    const std::string link = "/proc/" + std::to_string(id) + "/fd/" + std::to_string(fd);
    // readlink adds no terminator, so the returned length bounds the string. A socket's link reads
    // like "socket:[4711]"; a closed descriptor gives -1 and so false.
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    return length > 0 &&
           std::string(target, static_cast<std::size_t>(length)).rfind("socket:", 0) == 0;
}

std::string Child::waitForWindow(const std::string& display, Seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline && !ended()) {
        std::istringstream ids(
            runOnDisplay(display, "xdotool search --onlyvisible --pid " + std::to_string(id)));
        std::string window;
        // Empty output makes the extraction fail and the loop try again; of several ids the first
        // is taken.
        if (ids >> window) {
            return window;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
}

std::string Child::output() const {
    return readFile(directory + "/stdout");
}

std::string Child::errors() const {
    return readFile(directory + "/stderr");
}

std::string describeStatus(int status) {
    if (WIFEXITED(status)) {
        return "exit status " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        // sigabbrev_np gives "ABRT" for SIGABRT and null for a signal without a name, in which
        // case the number follows "SIG".
        const char* name = sigabbrev_np(WTERMSIG(status));
        return std::string("killed by SIG") + (name ? name : std::to_string(WTERMSIG(status)));
    }
    return "wait status " + std::to_string(status);
}

// A final newline adds no empty line, but blank lines in between are kept: "a\n\nb\n" gives "a",
// "" and "b".
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string runOnDisplay(const std::string& display, const std::string& command) {
    const std::string line = "DISPLAY=" + display + " " + command + " 2>/dev/null";
    FILE* pipe = ::popen(line.c_str(), "r");
    if (pipe == nullptr) {
        return {};
    }
    std::string out;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, n);
    }
    ::pclose(pipe);
    return out;
}

// The window id must be a decimal number, or std::stoul throws.
bool requestClose(const std::string& displayName, const std::string& window) {
    Display* x = XOpenDisplay(displayName.c_str());
    if (x == nullptr) {
        return false;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(window);
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    // Format 32 means the data is read as the longs in data.l, whatever the size of a long.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window. XSync then waits until the server has processed it.
    const Status sent = XSendEvent(x, event.xclient.window, False, NoEventMask, &event);
    XSync(x, False);
    XCloseDisplay(x);
    return sent != 0;
}
