// The window: opening it with its OpenGL 2.1 context, its size, full screen, vertical sync and
// the other window-system settings. Sizes are the window's pixels, the ones the sketch draws
// in and the pointer is given in: on the desktop its framebuffer's, which on dense displays
// are more than the window system's screen units. Main thread only.
//
// In a browser the window is the page's canvas with a WebGL 1 context instead: its size on
// the page is the page's, its framebuffer the size asked for in CSS pixels times the device
// pixel ratio; full screen is the browser's for the canvas (asked for in answer to a key or a
// click, and left by the browser's Escape too); a browser that gives no WebGL fails the
// window as a missing context does, with the reason "no WebGL: ...", and the page's status
// line says so.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stage {

enum class WindowMode { Windowed = 0, Fullscreen = 1, GameMode = 2 };

/// One size of the window's icon: width x height pixels of four bytes each (red, green, blue,
/// alpha, not premultiplied), rows from the top.
struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

struct WindowSettings {
    int width = 1280; ///< the window's pixels
    int height = 720; ///< the window's pixels
    WindowMode mode = WindowMode::Windowed;
    std::string title;
    /// Show the window after the first update. Tests and benchmarks keep it hidden.
    bool visible = true;
    int samples = 4;
    bool verticalSync = true;
    bool resizable = true;
    /// The name that the window system files the program's windows under, by which a task bar
    /// or dock groups them with the program's launcher: on X11 both halves of WM_CLASS, which
    /// a desktop entry's StartupWMClass names. Empty: the toolkit's own. Browsers have none.
    std::string windowClass;
    /// The icon of the task bar, the dock and the window switcher, in as many sizes as given
    /// (the window system picks one). None: the system's default. Browsers have none.
    std::vector<IconImage> icon;
};

// Opening and closing.
/// Initialises the platform once (shutdown at exit, signal handlers, the random seed, the
/// clock; SIGPIPE ignored, and closed standard streams opened on /dev/null) and opens the
/// window with an OpenGL 2.1 context. When there is no display or no such context, prints one
/// line on standard error saying which and exits with status 1; so it does, later, when the
/// connection to the display is lost.
void setupOpenGL(int width, int height, WindowMode mode);
void setupOpenGL(const WindowSettings& settings);
/// The same without exiting: returns false with the reason in `error`.
bool createWindow(const WindowSettings& settings, std::string* error);
/// Closes the window and its context; stage can open a new one afterwards.
void destroyWindow();
bool hasWindow();

// Size and mode.
/// The window's size in its pixels (0 when minimised).
int getWidth();
int getHeight();
WindowMode getWindowMode();
/// Windowed <-> full screen on the window's current monitor; leaving full screen restores
/// the earlier size and position. Game mode does not change. Fires windowResized.
void toggleFullscreen();
void setFullscreen(bool fullscreen);
/// Resizes the window to width x height of its pixels.
void setWindowShape(int width, int height);
void iconifyWindow();
void restoreWindow();

// Presentation and title.
/// Swap interval 1 (on: each swap waits for the display's refresh) or 0 (off).
void setVerticalSync(bool on);
bool getVerticalSync();
void setWindowTitle(const std::string& title);

} // namespace stage
