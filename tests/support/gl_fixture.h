// Rendering tests: a hidden window with a GL 2.1 context, the default style, a frame begun
// as the loop begins one, and read-back of the back buffer. Pixels are addressed from the
// top-left corner (GL's rows come bottom-up; the helpers turn them round). Needs a display.
#pragma once

#include "stage/app.h"
#include "stage/graphics.h"
#include "stage/log.h"
#include "stage/mesh.h"

#include <GL/gl.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace gltest {

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb& o) const { return !(*this == o); }
};

inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

inline Rgb rgb(const stage::Color& c) {
    return {c.r, c.g, c.b};
}

/// Every channel within `tolerance`: Mesa's rasteriser may round a blend by one.
inline bool near(const Rgb& a, const Rgb& b, int tolerance = 1) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

/// A read-back of the whole framebuffer.
class Image {
public:
    Image(int w, int h) : width(w), height(h), data(static_cast<std::size_t>(w) * h * 3) {}

    /// The pixel x columns right of and y rows below the top-left corner.
    Rgb at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(height - 1 - y) * width + x) * 3;
        return {data[i], data[i + 1], data[i + 2]};
    }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }

    int width;
    int height;
    std::vector<unsigned char> data; // GL's order: bottom row first
};

/// Draws what stage has collected, then reads it back.
inline Image readBack() {
    stage::flushDrawing();
    Image image(stage::getWidth(), stage::getHeight());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, image.width, image.height, GL_RGB, GL_UNSIGNED_BYTE, image.data.data());
    return image;
}

/// Checks one pixel against a colour, naming where it is when it fails.
inline ::testing::AssertionResult pixelNear(const Image& image, int x, int y, const Rgb& expected,
                                            int tolerance = 1) {
    if (!image.contains(x, y)) {
        return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is off the image";
    }
    const Rgb got = image.at(x, y);
    if (near(got, expected, tolerance)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "pixel (" << x << ", " << y << ") is " << got << ", expected " << expected;
}

/// A filled axis-aligned rectangle as a mesh of two triangles: with corners on whole pixels
/// it covers exactly the pixels inside, whatever the rasteriser does at edges.
inline stage::Mesh quad(float x, float y, float w, float h) {
    stage::Mesh mesh;
    mesh.addVertices({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
    mesh.addIndices({0, 1, 2, 0, 2, 3});
    return mesh;
}

/// Collects the warnings (and worse) that stage logs while it lives.
class LogCapture {
public:
    struct Line {
        stage::LogLevel level;
        std::string message;
    };

    LogCapture()
        : previous(stage::setLogSink(
              [this](stage::LogLevel level, const std::string&, const std::string& message) {
                  lines.push_back({level, message});
              })) {}
    ~LogCapture() { stage::setLogSink(previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    int warnings() const {
        int n = 0;
        for (const Line& line : lines) {
            n += line.level == stage::LogLevel::Warning;
        }
        return n;
    }

    std::vector<Line> lines;

private:
    stage::LogSink previous;
};

constexpr int defaultWidth = 320;
constexpr int defaultHeight = 240;

inline stage::WindowSettings hiddenWindow(int samples = 0) {
    stage::WindowSettings settings;
    settings.width = defaultWidth;
    settings.height = defaultHeight;
    settings.visible = false;
    settings.samples = samples; // exact edges unless a test asks for multisampling
    settings.verticalSync = false;
    return settings;
}

/// Puts the style and the stacks back to how stage starts, so that tests run in one process
/// do not see each other's settings.
inline void resetStyle() {
    while (stage::getStyleDepth() > 0) {
        stage::popStyle();
    }
    while (stage::getMatrixDepth() > 0) {
        stage::popMatrix();
    }
    stage::setColor(stage::Color());
    stage::fill();
    stage::disableAlphaBlending();
    stage::setCircleResolution(20);
    stage::enableAntiAliasing();
    stage::setBackgroundAuto(true);
}

const Rgb white{255, 255, 255};
const Rgb red{255, 0, 0};
const Rgb blue{0, 0, 255};

/// A test with a hidden window, a frame begun on a white background and the default style.
class GlTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetStyle();
        open(hiddenWindow());
    }

    void TearDown() override {
        resetStyle();
        stage::destroyWindow();
    }

    void open(const stage::WindowSettings& settings) {
        std::string error;
        ASSERT_TRUE(stage::createWindow(settings, &error)) << error;
        beginFrame();
    }

    /// What the loop does before draw: clear to the background, then the screen view.
    void beginFrame(const stage::Color& background = stage::Color(255.0f)) {
        stage::background(background);
        stage::setupScreen();
    }
};

} // namespace gltest
