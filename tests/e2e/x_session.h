// The real swarm program under a private X server of its own (or one already running), and the
// X clients that drive and watch it (xdotool, xwininfo, ImageMagick's import), all on that
// server's display.
#pragma once

#include "picture.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

/// Polls `condition` every `interval` until it holds or `timeout` runs out; true if it held.
bool waitUntil(const std::function<bool()>& condition, Seconds timeout,
               Seconds interval = Seconds(0.05));

/// Overlay lines as a failure message shows them, one a line between bars.
std::string join(const std::vector<std::string>& lines);
/// The body count that the overlay's third line shows, or -1.
int bodiesShown(const std::vector<std::string>& overlay);

/// An Xvfb of its own on a display number nobody else uses: each test can hold the keyboard
/// focus and the pointer without stealing another's.
class XServer {
public:
    static constexpr int screenWidth = 1600;
    static constexpr int screenHeight = 900;

    XServer();
    /// The server already running on `display` (such as the test command's), used as it is
    /// and left running.
    explicit XServer(std::string display);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool running() const { return !name.empty(); }
    const std::string& display() const { return name; }
    const std::string& failure() const { return error; }

    /// Runs a shell command with this display; returns its standard output, and its exit
    /// status in *status when given.
    std::string run(const std::string& command, int* status = nullptr) const;

private:
    pid_t pid = -1;
    std::string name;
    std::string error;
};

/// One image of an icon: pixels 0xAARRGGBB (not premultiplied), rows from the top.
struct IconPicture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;
};
/// A PNG file as ImageMagick reads it; 0 x 0 when it cannot.
IconPicture readPng(const std::string& path);

struct WindowGeometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool overrideRedirect = false;
};

/// One run of a command that becomes the swarm program (the binary itself, or a script that
/// execs it), started in `workingDirectory` (the current one when empty) with its standard output
/// and error kept in files. Its process group ends with it.
class SwarmRun {
public:
    SwarmRun(const XServer& server, const std::vector<std::string>& command,
             const std::string& workingDirectory = "");
    ~SwarmRun();
    SwarmRun(const SwarmRun&) = delete;
    SwarmRun& operator=(const SwarmRun&) = delete;

    pid_t processId() const { return pid; }
    /// Waits for the program's window to be mapped; empty if it never is.
    std::string waitForWindow(Seconds timeout);
    const std::string& window() const { return windowId; }
    std::optional<WindowGeometry> geometry() const;
    /// One of the window's X properties as xprop prints it after "NAME(TYPE) = "; nothing when
    /// the window does not have it.
    std::optional<std::string> property(const std::string& name) const;
    /// The images of the window's icon (_NET_WM_ICON), in the order the window gives them.
    std::vector<IconPicture> icon() const;
    /// The window's content as the X server shows it; empty (0 x 0) if it cannot be read.
    Picture capture() const;
    /// The six overlay lines read from the picture.
    std::vector<std::string> overlay(const Picture& picture) const;
    /// Waits until the overlay counts `bodies` bodies; false when it never does, `seen` then
    /// holding the last overlay read.
    bool waitForBodies(int bodies, Seconds timeout, std::vector<std::string>& seen) const;

    /// Gives the window the keyboard focus and types with xdotool (key names as xdotool
    /// takes them, e.g. "c", "Escape").
    void key(const std::string& keys, int repeat = 1) const;
    /// Moves the pointer to window pixel (x, y).
    void movePointer(int x, int y) const;
    /// Moves the window's top-left corner to screen pixel (x, y), as a user dragging it would.
    void moveWindow(int x, int y) const;
    void pressButton(int button) const;
    void releaseButton(int button) const;

    void signal(int number) const;
    /// Whether the program has ended (it is reaped then).
    bool ended();
    /// The wait status once the program has ended, or nothing within the timeout.
    std::optional<int> waitForExit(Seconds timeout);
    std::string standardOutput() const;
    std::string standardError() const;

private:
    const XServer& server;
    pid_t pid = -1;
    bool reaped = false;
    int exitStatus = 0;
    std::string directory;
    std::string windowId;
};
