// What the loop (app.cpp) asks of the portable window (window.cpp); what the backend reports
// to it is in core/seam/backend_events.h. Internal to stage.
#pragma once

namespace stage::detail {

/// Shows the window (once, after the first update) unless the settings keep it hidden.
void showWindowOnce();
/// Whether there are pixels to draw and present: false while minimised (0 x 0), once the
/// window is lost, while drawing is paused (a lost context), or when the window outgrows
/// what GL can draw whole (the driver may fail on presenting such a frame).
bool framebufferPresentable();
/// Presents the frame when the framebuffer is presentable.
void swapBuffers();
void pollEvents();
/// Whether the window system asked the window to close, or another program destroyed it.
bool windowShouldClose();
/// The refresh rate of the monitor the window is on, 60 when unknown.
double monitorRefreshRate();

} // namespace stage::detail
