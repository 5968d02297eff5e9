// The view: the one record of the window the sketch sees, the surface its picture is drawn on,
// and where that picture lies in the coordinates a backend reports the pointer in; and the
// rules by which a backend makes it, so that every backend maps the pointer and sizes the
// picture alike. Pure: no state of the context, no window system. The core keeps the record
// (window_state.h); the renderer's viewport, the pointer's mapping into the window's pixels
// and the text's pixels all follow it. Internal to stage.
#pragma once

#include "stage/types.h"

namespace stage::detail {

/// A box in a backend's pointer coordinates (the window system's units on the desktop, CSS
/// pixels in a browser): its top-left corner and its size.
struct ViewBox {
    double left = 0.0, top = 0.0, width = 0.0, height = 0.0;
};

struct View {
    /// The window the sketch sees, in its pixels: getWidth() and getHeight().
    int width = 0, height = 0;
    /// The surface the window's picture is drawn on, in the surface's own pixels: the whole
    /// of it is the viewport, onto which the window's view is scaled.
    int surfaceWidth = 0, surfaceHeight = 0;
    /// Where the window's picture lies in the backend's pointer coordinates.
    ViewBox shown;
};

/// A window whose framebuffer is the window the sketch sees (the desktop's): `framebuffer`
/// pixels wide and high, and `units` of the window system (fewer on a dense display), which
/// the pointer comes in from the window's top-left corner.
View framebufferView(int framebufferWidth, int framebufferHeight, int unitsWidth, int unitsHeight);

/// A window of `width` x `height` pixels whose picture is shown in `box` (a browser's canvas,
/// in CSS pixels) as large as fits, centred and of its own aspect (letterboxed), on a surface
/// of the device pixels it covers there at `ratio` of them per unit: never more than the
/// window's size times `ratio`, nor twice the window's size, at least 1 x 1, and of the
/// window's aspect.
View letterboxedView(int width, int height, const ViewBox& box, double ratio);

/// The largest box of a `width` x `height` picture's aspect that `box` holds, centred in it
/// (a square one where the picture has no pixels).
ViewBox letterbox(const ViewBox& box, int width, int height);

/// A point of the backend's pointer coordinates in the window's pixels (not rounded).
Vec2f toWindowPixels(const View& view, double x, double y);

/// Whether a point of the window's pixels lies on the window.
bool onWindow(const View& view, const Vec2f& point);

} // namespace stage::detail
