#include "core/view.h"

#include <algorithm>
#include <cmath>

namespace stage::detail {

View framebufferView(int framebufferWidth, int framebufferHeight, int unitsWidth, int unitsHeight) {
    View view;
    view.width = view.surfaceWidth = std::max(framebufferWidth, 0);
    view.height = view.surfaceHeight = std::max(framebufferHeight, 0);
    view.shown.width = std::max(unitsWidth, 0);
    view.shown.height = std::max(unitsHeight, 0);
    return view;
}

ViewBox letterbox(const ViewBox& box, int width, int height) {
    const double aspect = width > 0 && height > 0 ? double(width) / height : 1.0;
    ViewBox fitted;
    fitted.width = std::min(box.width, box.height * aspect);
    fitted.height = std::min(box.height, box.width / aspect);
    fitted.left = box.left + (box.width - fitted.width) / 2;
    fitted.top = box.top + (box.height - fitted.height) / 2;
    return fitted;
}

namespace {

// At most two surface pixels to each of the window's, which for the sketch's 1280 x 720 is
// 2560 x 1440. Past that, more pixels no longer show: it is the density from which the page's
// edges are sharp without multisampling (web_window.cpp), and where the picture is shown at
// its own size, a pixel is then half a CSS pixel, under a minute of arc at the distance a
// screen is read from, finer than the eye resolves. Every pixel is filled every frame, on the
// CPU where WebGL is drawn in software: a desktop at five device pixels to the CSS pixel would
// otherwise fill 6400 x 3600, and one at three 3840 x 2160, more pixels than a desktop at one
// fills samples (1280 x 720, four each).
constexpr double maxSurfaceScale = 2.0;

} // namespace

// The surface is sized from the box the window's own aspect fills, and the pointer then maps
// from the box that the surface's aspect fills: a browser shows the canvas by the aspect of
// its pixels, which the rounding below may move by a fraction.
View letterboxedView(int width, int height, const ViewBox& box, double ratio) {
    View view;
    view.width = std::max(width, 1);
    view.height = std::max(height, 1);
    if (!(ratio > 0.0)) {
        ratio = 1.0;
    }
    const double shown = std::max(letterbox(box, view.width, view.height).width, 0.0);
    const double scale = std::min({shown * ratio / view.width, ratio, maxSurfaceScale});
    view.surfaceWidth = std::max(1, static_cast<int>(std::lround(view.width * scale)));
    view.surfaceHeight = std::max(1, static_cast<int>(std::lround(view.height * scale)));
    view.shown = letterbox(box, view.surfaceWidth, view.surfaceHeight);
    return view;
}

Vec2f toWindowPixels(const View& view, double x, double y) {
    const ViewBox& box = view.shown;
    const double scaleX = box.width > 0.0 && view.width > 0 ? view.width / box.width : 1.0;
    const double scaleY = box.height > 0.0 && view.height > 0 ? view.height / box.height : 1.0;
    return {static_cast<float>((x - box.left) * scaleX),
            static_cast<float>((y - box.top) * scaleY)};
}

bool onWindow(const View& view, const Vec2f& point) {
    return point.x >= 0.0f && point.y >= 0.0f && point.x < static_cast<float>(view.width) &&
           point.y < static_cast<float>(view.height);
}

} // namespace stage::detail
