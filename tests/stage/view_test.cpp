// The one record of the view, as the backends make it (core/view.h) and report it
// (core/seam/backend_events.h): the size of the window the sketch sees, where a pointer position
// of the backend lands in its pixels, and the viewport the renderer draws into. In a real
// window, so that the viewport is GL's own; the window system is never polled here, so the
// views reported are the only ones.
#include "core/seam/backend_events.h"
#include "core/view.h"
#include "stage/graphics.h"
#include "stage/input.h"
#include "window_fixture.h"

#include <GL/gl.h>
#include <vector>

namespace {

using namespace stage;
using detail::View;
using detail::ViewBox;

struct Pointer {
    double x, y;            // as the backend reports it
    float windowX, windowY; // where it lands in the window's pixels
    bool delivered;         // false: off the window with no button held, so not the window's
};

struct Size {
    int width, height;
};

// A framebuffer that is the window (the desktop's), or a window of a fixed size shown
// letterboxed in a box of the page (a browser's canvas).
enum Kind { Framebuffer, Letterboxed };

struct Case {
    const char* name;
    Kind kind;
    Size window;  // the window the sketch sees
    Size surface; // the desktop's framebuffer; the page's, as expected
    ViewBox box;  // the window system's units, or the canvas's CSS box
    double ratio; // device pixels per CSS pixel (the page only)
    std::vector<Pointer> pointer;
};

class ViewTest : public WindowTest {
protected:
    std::vector<MouseEventArgs> moves;
    int moveId = events().mouseMoved.add([this](MouseEventArgs& a) { moves.push_back(a); });
    void TearDown() override {
        events().mouseMoved.remove(moveId);
        WindowTest::TearDown();
    }
};

TEST_F(ViewTest, GivesTheWindowsSizeThePointerInItsPixelsAndTheViewport) {
    // clang-format off
    const Case cases[] = {
        {"a desktop window",
         Framebuffer, {1280, 720}, {1280, 720}, {0, 0, 1280, 720}, 0,
         {{10.5, 20.25, 10.5f, 20.25f, true}, {1279.5, 719.75, 1279.5f, 719.75f, true},
          {1280, 360, 1280, 360, false}, {640, 720, 640, 720, false}}},
        {"a window of one pixel",
         Framebuffer, {1, 1}, {1, 1}, {0, 0, 1, 1}, 0,
         {{0.5, 0.5, 0.5f, 0.5f, true}, {5, 0.5, 5, 0.5f, false}}},
        // Minimised: no pixels, and every move is the window's.
        {"a window without pixels",
         Framebuffer, {0, 0}, {0, 0}, {0, 0, 0, 0}, 0,
         {{10, 20, 10, 20, true}}},
        {"a desktop window on a display of two pixels per unit",
         Framebuffer, {2560, 1440}, {2560, 1440}, {0, 0, 1280, 720}, 0,
         {{100, 50, 200, 100, true}, {640.25, 360, 1280.5f, 720, true}}},
        {"the page at one device pixel per CSS pixel",
         Letterboxed, {1280, 720}, {1280, 720}, {0, 0, 1280, 720}, 1,
         {{10, 20, 10, 20, true}}},
        {"the page at two, the canvas away from the corner",
         Letterboxed, {1280, 720}, {2560, 1440}, {8, 30, 1280, 720}, 2,
         {{648, 390, 640, 360, true}, {8, 30, 0, 0, true}, {7, 30, -1, 0, false},
          {1288, 30, 1280, 0, false}, {8, 750, 0, 720, false}}},
        {"the canvas shown at half size",
         Letterboxed, {1280, 720}, {640, 360}, {0, 0, 640, 360}, 1,
         {{320, 180, 640, 360, true}, {1, 1.5, 2, 3, true}}},
        {"the canvas at half size on a screen of two: no more pixels than the window's",
         Letterboxed, {1280, 720}, {1280, 720}, {0, 0, 640, 360}, 2,
         {{320, 180, 640, 360, true}}},
        {"full screen, bars above and below, no more pixels than the window's",
         Letterboxed, {1280, 720}, {1280, 720}, {0, 0, 1920, 1200}, 1,
         {{960, 600, 640, 360, true}, {0, 60, 0, 0, true}, {960, 30, 640, -20, false}}},
        {"full screen on a screen of two, bars at the sides",
         Letterboxed, {1280, 720}, {2560, 1440}, {0, 0, 1600, 720}, 2,
         {{800, 360, 640, 360, true}, {100, 360, -60, 360, false}}},
        // 1280 x 720 times 390 / 1280 x 3 is 1170 x 658.125: the surface's aspect is not quite
        // the window's, and the browser shows it by its own, a few hundredths lower.
        {"a phone at three device pixels per CSS pixel",
         Letterboxed, {1280, 720}, {1170, 658}, {0, 0, 390, 219.375}, 3,
         {{195, 109.6875, 640, 360, true}, {97.5, 54.84375, 320, 179.9658f, true}}},
        {"a desktop at five device pixels per CSS pixel: two surface pixels to the window's",
         Letterboxed, {1280, 720}, {2560, 1440}, {0, 0, 1280, 720}, 5,
         {{640, 360, 640, 360, true}, {1279.5, 719.5, 1279.5f, 719.5f, true}}},
        {"full screen at three, bars at the sides: two surface pixels to the window's",
         Letterboxed, {1280, 720}, {2560, 1440}, {0, 0, 2000, 1080}, 3,
         {{1000, 540, 640, 360, true}, {40, 0, 0, 0, true}}},
        {"a page's window of one pixel, shown as a square of 100",
         Letterboxed, {1, 1}, {1, 1}, {0, 0, 100, 100}, 1,
         {{50, 50, 0.5f, 0.5f, true}, {50, 150, 0.5f, 1.5f, false}}},
        {"a canvas the page does not show",
         Letterboxed, {1280, 720}, {1, 1}, {0, 0, 0, 0}, 2,
         {{5, 6, 5, 6, true}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const View view =
            c.kind == Letterboxed
                ? detail::letterboxedView(c.window.width, c.window.height, c.box, c.ratio)
                : detail::framebufferView(c.surface.width, c.surface.height,
                                          static_cast<int>(c.box.width),
                                          static_cast<int>(c.box.height));
        EXPECT_EQ(view.surfaceWidth, c.surface.width);
        EXPECT_EQ(view.surfaceHeight, c.surface.height);
        detail::viewChanged(view);
        EXPECT_EQ(getWidth(), c.window.width);
        EXPECT_EQ(getHeight(), c.window.height);

        setupScreen();
        GLint viewport[4] = {-1, -1, -1, -1};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[0], 0);
        EXPECT_EQ(viewport[1], 0);
        EXPECT_EQ(viewport[2], c.surface.width);
        EXPECT_EQ(viewport[3], c.surface.height);

        for (const Pointer& p : c.pointer) {
            SCOPED_TRACE(testing::Message() << "pointer at " << p.x << ", " << p.y);
            moves.clear();
            detail::pointerMoved(p.x, p.y);
            if (!p.delivered) {
                EXPECT_TRUE(moves.empty()) << "delivered at " << moves[0].x << ", " << moves[0].y;
                continue;
            }
            ASSERT_EQ(moves.size(), 1u);
            EXPECT_NEAR(moves[0].x, p.windowX, 1e-3);
            EXPECT_NEAR(moves[0].y, p.windowY, 1e-3);
            EXPECT_EQ(getMouseX(), static_cast<int>(p.windowX));
            EXPECT_EQ(getMouseY(), static_cast<int>(p.windowY));
        }
    }
}

// Held, a button drags on past the window's edges, where the window system keeps reporting it.
TEST_F(ViewTest, ADragGoesOnOffTheWindow) {
    detail::viewChanged(detail::letterboxedView(1280, 720, {0, 60, 1920, 1080}, 1));
    std::vector<MouseEventArgs> drags;
    const int dragId = events().mouseDragged.add([&](MouseEventArgs& a) { drags.push_back(a); });
    detail::buttonPressed(960, 600, MouseButtonLeft, {});
    detail::pointerMoved(960, 30);
    detail::buttonReleased(960, 30, MouseButtonLeft);
    detail::pointerMoved(960, 20);
    events().mouseDragged.remove(dragId);
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_NEAR(drags[0].y, -20, 1e-3);
    EXPECT_TRUE(moves.empty());
}

Size viewport() {
    setupScreen();
    GLint box[4] = {-1, -1, -1, -1};
    glGetIntegerv(GL_VIEWPORT, box);
    return {box[2], box[3]};
}

// The sketch hears of its window's new size, once, and of nothing else the view says; the
// viewport follows every change of the surface, and a framebuffer that is the window stays so
// when the window is resized by hand (notifyWindowResized, as a test or a backend may).
TEST_F(ViewTest, TheSketchHearsOfNewSizesOnlyAndTheViewportFollowsTheSurface) {
    std::vector<ResizeEventArgs> sizes;
    const int resizeId =
        events().windowResized.add([&](ResizeEventArgs& a) { sizes.push_back(a); });

    detail::viewChanged(detail::framebufferView(1280, 720, 640, 360)); // a denser display
    detail::viewChanged(detail::framebufferView(1280, 720, 640, 360));
    EXPECT_TRUE(sizes.empty());
    detail::viewChanged(detail::framebufferView(1280, 700, 640, 350));
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].width, 1280);
    EXPECT_EQ(sizes[0].height, 700);
    EXPECT_EQ(viewport().height, 700);

    notifyWindowResized(640, 480);
    EXPECT_EQ(sizes.size(), 2u);
    EXPECT_EQ(viewport().width, 640);
    EXPECT_EQ(viewport().height, 480);

    // A surface of other pixels than the window's keeps them.
    View page = detail::letterboxedView(1280, 720, {0, 0, 1280, 720}, 2);
    detail::viewChanged(page);
    EXPECT_EQ(viewport().width, 2560);
    page.surfaceHeight = 1400;
    detail::viewChanged(page);
    EXPECT_EQ(viewport().height, 1400);
    notifyWindowResized(1280, 720);
    EXPECT_EQ(viewport().width, 2560);
    EXPECT_EQ(viewport().height, 1400);
    events().windowResized.remove(resizeId);
}

} // namespace
