/*
 * Opens a hidden window, runs a freshly seeded SwarmApp in it and turns one drawn frame into a
 * Picture. Opening begins with a teardown, so a test may open again at another size, and
 * drawAndRead relies on the window and app left by the last open.
 */
#include "sketch_fixture.h"

#include "stage/app.h"
#include "stage/graphics.h"
#include "stage/input.h"
#include "stage/utils.h"

#include <GL/gl.h>
#include <string>

void SketchTest::open(int width, int height, int samples) {
    TearDown();
    stage::WindowSettings settings;
    settings.width = width;
    settings.height = height;
    settings.visible = false;
    settings.samples = samples;
    std::string error;
    // A failed assertion returns from here with app still empty, which TearDown allows for.
    ASSERT_TRUE(stage::createWindow(settings, &error)) << error;
    ASSERT_EQ(stage::getWidth(), width);
    ASSERT_EQ(stage::getHeight(), height);
    stage::resetInput();
    // Seeded before the app is built and started, so that any draws made there begin from the
    // known seed.
    stage::seedRandom(seed);
    app = std::make_shared<SwarmApp>();
    stage::startApp(app);
}

void SketchTest::TearDown() {
    if (app) {
        stage::finishApp();
        // The rectangles' meshes hold GL buffers: release them while the context exists.
        app.reset();
    }
    if (stage::hasWindow()) {
        stage::destroyWindow();
    }
}

Picture SketchTest::drawAndRead() {
    stage::background(stage::getBackgroundColor());
    stage::setupScreen();
    app->draw();
    stage::flushDrawing();
    glFinish();

    Picture picture;
    picture.width = stage::getWidth();
    picture.height = stage::getHeight();
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(picture.width) * picture.height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, picture.width, picture.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL's rows run bottom-up.
    picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
    for (int y = 0; y < picture.height; ++y) {
        // Picture row 0 is GL's last row: with a height of 720, y = 0 reads row 719. The copy
        // below drops alpha.
        const std::uint8_t* from =
            &rgba[static_cast<std::size_t>(picture.height - 1 - y) * picture.width * 4];
        std::uint8_t* to = &picture.rgb[static_cast<std::size_t>(y) * picture.width * 3];
        for (int x = 0; x < picture.width; ++x) {
            to[x * 3] = from[x * 4];
            to[x * 3 + 1] = from[x * 4 + 1];
            to[x * 3 + 2] = from[x * 4 + 2];
        }
    }
    return picture;
}
