// What the portable core asks of a backend: the one header through which the core (window.cpp,
// app.cpp, log.cpp, process.cpp) reaches the window system (what a backend reports back is
// backend_events.h). Crossing it: connecting to the window system; the one window with its GL
// context, its buffers, swap interval, placement, full screen and title; the pending events;
// the monitor's refresh rate; the loop; the console's error level. One backend, chosen at
// configure time, implements these functions: on the desktop GLFW (platform/glfw) on X11
// (platform/x11) or on Windows (platform/win32), in a browser Emscripten's html5.h
// (platform/web). Nothing else in stage calls the window system.
//
// A backend keeps whatever it needs to turn its own events into stage's (the key a character
// belongs to, say) in its BackendState, which its own header defines (core/context.h).
// Internal to stage.
#pragma once

#include "core/view.h"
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
/// points loaded, sized so that its framebuffer is the size asked for (in windowed mode), and
/// gives its first view in `view`. The settings' mode is honoured for game mode only: full
/// screen is entered afterwards through enterFullscreen(). False with the reason in `error`,
/// leaving no window behind.
bool openWindow(const WindowSettings& settings, View& view, std::string* error);
/// Destroys the window and its context. Nothing happens without a window.
void closeWindow();
/// Makes the window's context current, so that GL objects can be released before closing.
void makeContextCurrent();
/// 1: each swap waits for the display's refresh; 0: it does not.
void setSwapInterval(int interval);
void showWindow();
void swapBuffers();
/// Reports every pending event (backend_events.h): the window's, the context's, the input.
void pollEvents();
/// The user asked the window to close (its close control). Asked rather than reported: the
/// window system keeps this flag, and may have it set between two polls.
bool closeRequested();

// Placement.
/// Fills the monitor that holds most of the window, remembering the windowed placement.
/// False, with a warning logged, when there is no monitor to fill.
bool enterFullscreen();
/// Back to the placement remembered by enterFullscreen().
void leaveFullscreen();
/// Resizes the window so that its framebuffer is width x height (both positive).
void setFramebufferShape(int width, int height);
/// Reports the view through detail::viewChanged when it has changed behind the window
/// system's own notices (which may come only at the next poll).
void refreshView();
void setTitle(const std::string& title);
void iconify();
void restore();
/// The refresh rate of the monitor that holds the window, in Hz; 0 when unknown.
double refreshRate();

// The loop and the console.
/// Runs the started app's frames (detail::stepFrame) until one returns false. On the desktop
/// this returns then, and runApp finishes the app; in a browser it returns to the browser,
/// which calls the frames, and never comes back: after the last frame the backend reports
/// loopEnded() (backend_events.h), which finishes the app and shuts down.
void runLoop();
/// The lowest level whose console lines go to standard error rather than standard output.
LogLevel consoleErrorLevel();

} // namespace stage::detail::platform
