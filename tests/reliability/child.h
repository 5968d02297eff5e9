// Programs that the tests run in processes of their own: the real swarm and the watched one.
// A child gets the test's environment with the given changes and the default disposition of
// every signal (whatever the test itself inherited), and dies with the test. Its standard
// output and error go to files unless a test asks for them closed or for a pipe nobody reads.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

using Seconds = std::chrono::duration<double>;

enum class Stream { Captured, Closed, ReaderGone };

struct ChildOptions {
    std::vector<std::string> argv;
    /// Environment changes, in order: a value sets the variable, none unsets it.
    std::vector<std::pair<std::string, std::optional<std::string>>> env;
    Stream out = Stream::Captured;
    Stream err = Stream::Captured;
};

class Child {
public:
    explicit Child(const ChildOptions& options);
    /// Kills the child if it still runs.
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return id; }
    bool started() const { return id > 0; }
    void signal(int number) const;
    /// The wait status once the child has ended, or nothing within the timeout.
    std::optional<int> waitForExit(Seconds timeout);
    /// Waits until the captured standard output contains `text`; false if the child ends or
    /// the timeout runs out first.
    bool waitForOutput(const std::string& text, Seconds timeout);
    /// Waits until the child catches `signal` (its handler is installed, /proc/PID/status);
    /// false if it ends or the timeout runs out first.
    bool waitForHandler(int signal, Seconds timeout);
    /// Whether descriptor `fd` of the child is a socket (/proc/PID/fd).
    bool descriptorIsSocket(int fd) const;
    /// The id of the child's X window on `display` once it is shown (xdotool), empty if none
    /// appears in time.
    std::string waitForWindow(const std::string& display, Seconds timeout);

    std::string output() const;
    std::string errors() const;

private:
    bool ended();

    pid_t id = -1;
    bool reaped = false;
    int status = 0;
    std::string directory;
};

/// How a wait status reads in a failure message: "exit status 1", "killed by SIGABRT".
std::string describeStatus(int status);

/// The lines of `text`, without their newlines.
std::vector<std::string> linesOf(const std::string& text);

/// The standard output of a shell command (stderr dropped) run with DISPLAY=display.
std::string runOnDisplay(const std::string& display, const std::string& command);

/// Asks the window to close as a window manager does when its close button is clicked
/// (WM_DELETE_WINDOW). False if the display cannot be reached.
bool requestClose(const std::string& display, const std::string& window);
