// What the core asks of the platform beneath it: one of the two headers through which the core
// and a backend reach each other (what a backend reports back is backend_events.h). Both are
// the core's: a backend includes these two, its own files and stage's public headers, nothing
// else of the core's, and the core nothing of a backend's. Crossing it: connecting to the window
// system; the one window with its GL context, its buffers, swap interval, placement, full
// screen and title; the pending events; the monitor's refresh rate; the loop and what a drawn
// frame leaves for the backend's readers; and the operating system's half of the process. One
// backend, chosen when stage is linked, implements the window system's functions: on the
// desktop GLFW (platform/glfw, on X11 or Windows beneath it), in a browser Emscripten's html5.h
// (platform/web), and for tests and tools without a window system an EGL context drawing into
// memory (platform/null). The operating system's half is POSIX's (platform/posix) or the
// Windows console's (platform/glfw/win32/console_events.cpp).
//
// A backend keeps whatever it needs between its calls (the key a character belongs to, say) in
// its own files. Internal to stage.
#pragma once

#include "core/view.h"
#include "stage/window.h"

#include <string>

namespace stage::detail::platform {

// The connection to the window system.
/// Connects once; later calls return true at once. False with the reason in `error`.
bool start(std::string* error);
/// Closes the connection, if open; start() may connect again afterwards.
void terminate();

// The one window.
/// Makes the window with an OpenGL 2.1 context, hidden, and the context current (the core
/// loads GL's entry points next, and closes the window when that fails), sized so that its
/// framebuffer is the size asked for (in windowed mode), and gives its first view in `view`. The
/// settings' mode is honoured for game mode only: full screen is entered afterwards through
/// enterFullscreen(). False with the reason in `error`, leaving no window behind.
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
/// The view as the window system has it now, which may have changed behind its own notices
/// (those may come only at the next poll): after a change of placement or full screen.
View currentView();
void setTitle(const std::string& title);
void iconify();
void restore();
/// The refresh rate of the monitor that holds the window, in Hz; 0 when unknown.
double refreshRate();

// The loop.
/// Runs the started app's frames (detail::stepFrame) until one returns false. On the desktop
/// this returns then, and runApp finishes the app; in a browser it returns to the browser,
/// which calls the frames, and never comes back: after the last frame the backend reports
/// loopEnded() (backend_events.h), which finishes the app and shuts down.
void runLoop();

/// What a drawn frame leaves for whoever reads the program from outside (the page's benchmark,
/// and its copy of the overlay's text for a canvas too small to read).
struct DrawnFrame {
    /// How long the frame's draw took on this thread: the app's draw and the renderer's flush
    /// (GL calls issued, not finished).
    double drawSeconds = 0.0;
    /// The bitmap strings that the last frame which drew any drew, one after the other with a
    /// newline between.
    const std::string& bitmapText;
};
/// A frame was drawn, before its buffers are swapped. Called every frame: a backend with no
/// reader does nothing.
void frameDrawn(const DrawnFrame& frame);

} // namespace stage::detail::platform

namespace stage::detail {
/// A display reached over a network may take a moment; one that has not answered a call
/// after this long never will (a swap that has not returned for so long is not slow).
constexpr int windowSystemAnswerSeconds = 10;
/// A termination request ends the program within a few seconds whatever the window system
/// does: a call that keeps one waiting this long is not answered.
constexpr int requestAnswerSeconds = 3;
} // namespace stage::detail

// The operating system's half: POSIX signals (platform/posix/signals.cpp) or the Windows
// console's control events (platform/glfw/win32/console_events.cpp). A handler only records its
// request (a number, never 0) in its own file for takeTerminationRequest and puts the system's
// default back; the loop does the rest.
namespace stage::detail::os {
/// At start-up, before the handlers: the standard streams and whatever else the process needs
/// before it talks to the window system.
void prepareProcess();
/// Installs (again) the handlers of the termination requests.
void installTerminationHandlers();
/// Takes the request that arrived since the last call: its number, 0 when none.
int takeTerminationRequest();
/// The name of a request for the log line ("SIGTERM"), or a generic one for others.
/// Async-signal-safe.
const char* terminationName(int request);
/// Around each call that waits on a window system that may never answer (connecting, making
/// the window, a frame's first drawing and its swap, the poll for its events, closing; nested
/// calls count as the outermost): where such a call has not returned after
/// windowSystemAnswerSeconds, or a termination request has waited
/// requestAnswerSeconds for it, no loop will get back to end the program. The process then
/// ends with one line on standard error that says the display did not answer, and status 1;
/// at start-up the line is a "no display" one. A process that is only stopped (Ctrl+Z)
/// meanwhile has not waited.
void beginWaitForWindowSystem(bool startingUp);
void endWaitForWindowSystem();
/// The sketch's own code, called from inside such a call (its handlers, from the events a
/// poll delivers), is not the window system's: its time does not count. Returns what
/// resumeWaitForWindowSystem needs to go on; nothing happens outside a wait.
int pauseWaitForWindowSystem();
void resumeWaitForWindowSystem(int paused);
/// The one line that says why the program cannot start, where someone can read it: standard
/// error, or on Windows, where a program started from Explorer has none, a message box.
void reportStartFailure(const char* line);
} // namespace stage::detail::os
