// The real sketch's frame as the loop makes it on the null backend, with no display: drawn into
// the offscreen framebuffer, presented, and read back after the swap, its 200 bodies and its
// overlay there as on the desktop; and what the backend kept of the frame, as a page reads it.
#include "platform/null/null_platform.h"
#include "sketch_fixture.h"
#include "stage/app.h"

#include <GL/gl.h>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int background = 0xFDEFC2;
constexpr int circleColor = 0xF6C738;
constexpr int rectColor = 0xBF2545;
constexpr int textColor = 0x444342;

// The framebuffer as the last frame presented it, rows from the top.
Picture presented() {
    Picture picture;
    picture.width = stage::getWidth();
    picture.height = stage::getHeight();
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(picture.width) * picture.height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, picture.width, picture.height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    picture.rgb.resize(rows.size());
    const std::size_t row = static_cast<std::size_t>(picture.width) * 3;
    for (int y = 0; y < picture.height; ++y) {
        std::copy_n(&rows[static_cast<std::size_t>(picture.height - 1 - y) * row], row,
                    &picture.rgb[static_cast<std::size_t>(y) * row]);
    }
    return picture;
}

TEST_F(SketchTest, AFrameOfTheLoopOnTheNullBackendShowsTheBodiesAndTheOverlay) {
    ASSERT_EQ(std::getenv("DISPLAY"), nullptr) << "the null backend's tests run without one";
    ASSERT_TRUE(stage::stepApp());
    ASSERT_TRUE(stage::stepApp());
    EXPECT_EQ(stage::null::window().swaps, 2u);
    const Picture picture = presented();
    EXPECT_EQ(picture.width, 1280);
    // The second frame's meter has one interval to read: its line holds a number, whichever.
    const std::vector<std::string> overlay = readBitmapText(picture, 30, 30, 6, textColor);
    ASSERT_EQ(overlay.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(overlay.begin(), overlay.begin() + 5),
              (std::vector<std::string>{"Press [c] for circles", "Press [b] for blocks",
                                        "Total Bodies: 200", "Total Joints: 0", ""}));
    EXPECT_EQ(overlay[5].rfind("FPS: ", 0), 0u) << overlay[5];
    EXPECT_NE(stage::null::window().bitmapText.find("Total Bodies: 200"), std::string::npos);
    // A hundred bodies of each kind, piled on each other, each showing tens of pixels at the
    // least, and the background wherever none lies.
    EXPECT_GT(picture.countColor(circleColor), 100 * 50) << "circles";
    EXPECT_GT(picture.countColor(rectColor), 100 * 50) << "rectangles";
    EXPECT_GT(picture.countColor(background), 1280 * 720 / 4);
}

} // namespace
