// The seam between the portable window and loop (window.cpp, app.cpp, process.cpp, log.cpp)
// and the window system. One backend, chosen at configure time, implements these functions:
// on the desktop GLFW on X11 (glfw_window.cpp, glfw_input.cpp, x11_keys.cpp, x11_errors.cpp,
// desktop_loop.cpp) or on Windows (the same glfw files, win32_keys.cpp, win32_window.cpp); in a
// browser Emscripten's html5.h (web_window.cpp, web_input.cpp, web_loop.cpp). Nothing else in stage calls the window system.
//
// A backend reports what happens through the portable entry points: input through those of
// stage/input.h, a new framebuffer size through detail::framebufferResized (window_hooks.h).
// It keeps whatever it needs to turn its own events into those (the button a press was
// delivered as, say) in state of its own. Internal to stage.
#pragma once

#include "stage/log.h"
#include "stage/window.h"

#include <string>

namespace stage::detail::platform {

// The connection to the window system.
/// Connects once; later calls return true at once. False with the reason in `error`.
bool start(std::string* error);
/// Closes the connection, if open; start() may connect again afterwards.
void terminate();

// The one window.
/// Makes the window with an OpenGL 2.1 context, hidden, the context current and GL's entry
/// points loaded, sized so that its framebuffer is the size asked for (in windowed mode). The
/// settings' mode is honoured for game mode only: full screen is entered afterwards through
/// enterFullscreen(). False with the reason in `error`, leaving no window behind.
bool openWindow(const WindowSettings& settings, std::string* error);
/// Destroys the window and its context. Nothing happens without a window.
void closeWindow();
/// Makes the window's context current, so that GL objects can be released before closing.
void makeContextCurrent();
/// The framebuffer size as the window system has it now.
void framebufferSize(int& width, int& height);
/// 1: each swap waits for the display's refresh; 0: it does not.
void setSwapInterval(int interval);
void showWindow();
void swapBuffers();
/// Delivers every pending event through the portable entry points.
void pollEvents();
/// The user asked the window to close (its close control).
bool closeRequested();
/// Another program destroyed the window: nothing can be drawn or presented in it any more.
bool windowLost();
/// The window stays, but nothing can be drawn into it for now (a browser took its context
/// away and may give it back); the loop goes on updating.
bool drawingPaused();

// Placement.
/// Fills the monitor that holds most of the window, remembering the windowed placement.
/// False, with a warning logged, when there is no monitor to fill.
bool enterFullscreen();
/// Back to the placement remembered by enterFullscreen().
void leaveFullscreen();
/// Resizes the window so that its framebuffer is width x height (both positive).
void setFramebufferShape(int width, int height);
/// Reports the framebuffer size through detail::framebufferResized when it has changed
/// behind the window system's own notices (which may come only at the next poll).
void refreshFramebufferSize();
void setTitle(const std::string& title);
void iconify();
void restore();
/// The refresh rate of the monitor that holds the window, in Hz; 0 when unknown.
double refreshRate();

// The loop and the console.
/// Runs the started app's frames (detail::stepFrame) until one returns false. On the desktop
/// this returns then, and runApp finishes the app; in a browser it returns to the browser,
/// which calls the frames, and never comes back: the backend finishes the app and shuts down
/// after the last frame itself.
void runLoop();
/// The lowest level whose console lines go to standard error rather than standard output.
LogLevel consoleErrorLevel();

} // namespace stage::detail::platform
