// Seams between the platform's own parts: start-up and signals (platform.cpp), the window
// (window.cpp) and the loop (app.cpp). Internal to stage.
#pragma once

namespace stage::detail {

/// Once per process: the shutdown routine at exit, the signal handlers, the random seed and
/// the clock. Later calls do nothing.
void initPlatform();

/// Takes the signal that arrived since the last call (0 when none): logs its name and asks
/// the loop to end. Returns whether there was one.
bool handlePendingSignal();

/// A handled signal leaves the defaults in place, so that a second one during the shutdown
/// ends the process at once. An app started after that (a test's next one) gets the
/// handlers back.
void rearmSignalHandlers();

/// The name of one of the termination signals ("SIGTERM"), or "signal" for others.
const char* signalName(int signal);

/// A pointer coordinate in whole pixels: truncated towards zero, NaN as 0, and clamped to
/// what an int holds.
int wholePixels(float value);

// The window, for the loop.
/// Shows the window (once, after the first update) unless the settings keep it hidden.
void showWindowOnce();
/// Whether there are pixels to draw and present: false while minimised (0 x 0), once the
/// window is lost, or when the window outgrows what GL can draw whole (the driver may fail
/// on presenting such a frame).
bool framebufferPresentable();
/// Presents the frame when the framebuffer is presentable.
void swapBuffers();
void pollEvents();
/// Whether the window system asked the window to close, or another program destroyed it.
bool windowShouldClose();

/// Puts the platform's handlers of the X connection's errors in place again (window_errors.cpp);
/// GLFW restores Xlib's own, which end the process, after its calls that watch for errors.
void watchWindowSystemErrors();
/// The refresh rate of the monitor the window is on, 60 when unknown.
double monitorRefreshRate();

} // namespace stage::detail
