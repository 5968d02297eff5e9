// The null backend: stage without a window system, for tests and tools. The window is an
// offscreen framebuffer (an EGL pbuffer) with an OpenGL 2.1 context from Mesa's surfaceless
// platform, drawn by llvmpipe and read back with glReadPixels; it is on a monitor of its own
// (1920 x 1080 at 60 Hz) and nothing ever covers it. What a window system would report (input,
// a resize, the close control, the window or its context lost) is given here as events,
// queued and delivered at the loop's next poll as a window system's are. A program gets this
// backend by linking stage::null. Internal to stage.
#pragma once

#include <string>
#include <vector>

namespace stage::null {

/// The monitor the window is on: full screen fills it.
constexpr int monitorWidth = 1920;
constexpr int monitorHeight = 1080;
constexpr double monitorRefreshRate = 60.0;

/// One report of the window system, as the seam carries it (core/seam/backend_events.h):
/// positions in the window's pixels, which are the null window's units, keys by a physical
/// number of the test's own.
struct Event {
    enum class Kind {
        KeyPressed,     // key, value, repeat
        KeyReleased,    // key
        PointerMoved,   // x, y
        ButtonPressed,  // x, y, button, control, alt
        ButtonReleased, // x, y, button
        Scrolled,       // x, y, scrollX, scrollY
        PointerEntered, // x, y
        PointerExited,  // x, y
        FilesDropped,   // x, y, files
        FocusLost,
        Resized, // width, height: the window system gave the window this size (0 x 0 minimised)
        Closed,  // the window's close control
        Lost,    // another program destroyed the window
        ContextLost,
        ContextRestored,
        FullscreenEnded, // the window system took the window out of full screen by itself
    };
    Kind kind = Kind::FocusLost;
    int key = 0;
    int value = 0;
    bool repeat = false;
    double x = 0.0, y = 0.0;
    int button = 0;
    bool control = false, alt = false;
    float scrollX = 0.0f, scrollY = 0.0f;
    int width = 0, height = 0;
    std::vector<std::string> files;
};

/// Queues an event for the next poll (the loop's, at the end of a frame).
void post(const Event& event);
/// Delivers what is queued now, as a poll does; for tests that step no frame.
void deliverPosted();

/// What the window's backend has made of the program's calls, for tests to read.
struct WindowRecord {
    bool open = false;
    bool shown = false;
    bool fullscreen = false;
    bool iconified = false;
    int width = 0, height = 0; // the framebuffer's size
    int samples = 0;           // the framebuffer's samples a pixel
    int swapInterval = 0;
    unsigned long long swaps = 0; // frames presented since the window opened
    std::string title;
    /// What the last frame drawn left (platform::frameDrawn), as a page reads it: how long its
    /// draw took, and its bitmap text.
    double drawSeconds = 0.0;
    std::string bitmapText;
};
const WindowRecord& window();

// Between the backend's files.
/// The window system resized the window (null_events.cpp, for the window): a framebuffer of
/// the new size, unless it is 0 x 0 (minimised), and the view reported.
void windowSystemResized(int width, int height);
/// A close was asked for since the window opened (null_window.cpp, for the events).
void closeAsked();
/// The window system took the window out of full screen (null_window.cpp, for the events): the
/// windowed size again, and the core told.
void fullscreenTakenAway();
/// The queue, forgotten with a window that closes (null_events.cpp, for the window).
void forgetPosted();

} // namespace stage::null
