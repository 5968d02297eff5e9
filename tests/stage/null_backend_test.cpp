// The null backend: a window without a window system, whose frames are stepped one by one
// and read back, whose input comes as the events a window system would report, delivered at
// the loop's poll. Run with DISPLAY unset (tests/CMakeLists.txt): nothing here may reach an X
// server.
#include "core/seam/backend_events.h"
#include "platform/null/null_platform.h"
#include "stage/app.h"
#include "stage/events.h"
#include "stage/frame_rate.h"
#include "stage/graphics.h"
#include "stage/input.h"
#include "stage/log.h"
#include "stage/mesh.h"
#include "stage/text.h"
#include "stage/utils.h"
#include "window_fixture.h"

#include <EGL/egl.h>
#include <GL/gl.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace stage;
using Kind = null::Event::Kind;

null::Event event(Kind kind) {
    null::Event e;
    e.kind = kind;
    return e;
}

null::Event key(Kind kind, int physical, int value = 0) {
    null::Event e = event(kind);
    e.key = physical;
    e.value = value;
    return e;
}

null::Event at(Kind kind, double x, double y, int button = 0) {
    null::Event e = event(kind);
    e.x = x;
    e.y = y;
    e.button = button;
    return e;
}

null::Event sized(int width, int height) {
    null::Event e = event(Kind::Resized);
    e.width = width;
    e.height = height;
    return e;
}

// 0xRRGGBB of the framebuffer's pixel (x, y) from the top-left corner, as the last frame left
// it: a pbuffer keeps its pixels across the swap.
int pixelAt(int x, int y) {
    unsigned char rgb[3] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, getHeight() - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    return rgb[0] << 16 | rgb[1] << 8 | rgb[2];
}

// Fills a square at the pointer every frame, writes the frame's number, and notes the input.
class PointerApp : public BaseApp {
public:
    std::vector<std::string> heard;
    int frames = 0;

    void draw() override {
        ++frames;
        setHexColor(0x00ff00);
        const Mesh square = [this] {
            Mesh mesh;
            const auto x = static_cast<float>(mouseX), y = static_cast<float>(mouseY);
            mesh.addVertices({{x, y}, {x + 20, y}, {x + 20, y + 20}, {x, y + 20}});
            mesh.addIndices({0, 1, 2, 0, 2, 3});
            return mesh;
        }();
        square.draw();
        drawBitmapString("frame " + std::to_string(frames), 4.0f, 14.0f);
    }
    void keyPressed(int k) override { heard.push_back("press " + std::to_string(k)); }
    void keyReleased(int k) override { heard.push_back("release " + std::to_string(k)); }
    void mousePressed(int, int, int button) override {
        heard.push_back("button " + std::to_string(button));
    }
    void mouseReleased(int, int, int button) override {
        heard.push_back("button up " + std::to_string(button));
    }
};

class NullBackendTest : public WindowTest {
protected:
    void SetUp() override {
        WindowSettings settings = hiddenSettings();
        settings.visible = true; // shown after the first update, where no one sees it
        settings.width = 320;
        settings.height = 240;
        settings.title = "null";
        openWindow(settings);
        app = std::make_shared<PointerApp>();
        startApp(app);
    }
    std::shared_ptr<PointerApp> app;
};

TEST_F(NullBackendTest, TheLoopStepsFrameByFrameWithoutADisplayAndTheFramesReadBack) {
    ASSERT_EQ(std::getenv("DISPLAY"), nullptr) << "the null backend's tests run without one";
    backgroundHex(0x2040a0);
    null::post(at(Kind::PointerMoved, 100, 50));
    for (int frame = 1; frame <= 3; ++frame) {
        const double start = getElapsedTime();
        ASSERT_TRUE(stepApp());
        EXPECT_EQ(null::window().swaps, static_cast<unsigned long long>(frame));
        // The draw's own time, as a page's benchmark reads it: within the frame's.
        EXPECT_GT(null::window().drawSeconds, 0.0);
        EXPECT_LE(null::window().drawSeconds, getElapsedTime() - start);
    }
    // The move came at the first frame's poll: the frames after it drew at the pointer.
    EXPECT_EQ(app->frames, 3);
    EXPECT_EQ(pixelAt(110, 60), 0x00ff00);
    EXPECT_EQ(pixelAt(20, 60), 0x2040a0);
    EXPECT_EQ(null::window().bitmapText, "frame 3");
    EXPECT_TRUE(null::window().shown) << "shown after the first update, as the settings ask";
    EXPECT_EQ(null::window().title, "null");
    EXPECT_EQ(getFrameNum(), 3u);
}

TEST_F(NullBackendTest, ALossOfFocusLetsGoOfEveryHeldKeyAndButtonInTheOrderPressed) {
    null::post(key(Kind::KeyPressed, 7, 'b'));
    null::post(key(Kind::KeyPressed, 3, 'a'));
    null::post(at(Kind::ButtonPressed, 10, 10, 0)); // a plain left click
    ASSERT_TRUE(stepApp());
    EXPECT_TRUE(getKeyPressed('a'));
    EXPECT_TRUE(getKeyPressed('b'));
    EXPECT_TRUE(getMousePressed(MouseButtonLeft));
    null::post(event(Kind::FocusLost));
    ASSERT_TRUE(stepApp());
    EXPECT_FALSE(getKeyPressed(AnyKey));
    EXPECT_FALSE(getMousePressed(AnyMouseButton));
    // The window system sends no releases after the focus went; late ones deliver nothing.
    null::post(key(Kind::KeyReleased, 3));
    null::post(at(Kind::ButtonReleased, 10, 10, 0));
    ASSERT_TRUE(stepApp());
    EXPECT_EQ(app->heard, (std::vector<std::string>{"press 98", "press 97", "button 0",
                                                    "release 98", "release 97", "button up 0"}));
}

TEST_F(NullBackendTest, TheWindowSystemsSizesReachTheSketchAndTheFramebuffer) {
    std::vector<int> resized;
    const int listener = events().windowResized.add(
        [&resized](ResizeEventArgs& args) { resized.push_back(args.width * 10000 + args.height); });
    // Full screen fills the monitor, and leaving it gives the window its size back, whether
    // the program leaves or the window system takes it away.
    setFullscreen(true);
    EXPECT_EQ(getWidth(), null::monitorWidth);
    EXPECT_EQ(null::window().height, null::monitorHeight);
    setFullscreen(false);
    EXPECT_EQ(getHeight(), 240);
    toggleFullscreen();
    null::post(event(Kind::FullscreenEnded));
    ASSERT_TRUE(stepApp());
    EXPECT_EQ(getWindowMode(), WindowMode::Windowed);
    EXPECT_EQ(getWidth(), 320);
    EXPECT_EQ(null::window().width, 320);
    // A size the window system gives.
    null::post(sized(400, 300));
    ASSERT_TRUE(stepApp());
    EXPECT_EQ(getWidth(), 400);
    EXPECT_EQ(null::window().width, 400);
    EXPECT_EQ(null::window().height, 300);
    // Minimised: no pixels, so no draw, and the framebuffer keeps its size for the restore.
    const int drawn = app->frames;
    iconifyWindow();
    ASSERT_TRUE(stepApp());
    EXPECT_EQ(getWidth(), 0);
    ASSERT_TRUE(stepApp());
    EXPECT_EQ(app->frames, drawn + 1) << "the frame that polled the minimise drew, none after";
    restoreWindow();
    ASSERT_TRUE(stepApp());
    EXPECT_EQ(getWidth(), 400);
    setWindowShape(200, 100);
    EXPECT_EQ(null::window().width, 200);
    ASSERT_TRUE(stepApp());
    EXPECT_EQ(pixelAt(5, 95), getBackgroundColor().getHex()) << "the new framebuffer is drawn";
    events().windowResized.remove(listener);
    EXPECT_EQ(resized, (std::vector<int>{19201080, 3200240, 19201080, 3200240, 4000300, 0, 4000300,
                                         2000100}));
}

TEST_F(NullBackendTest, ALostWindowOrTheCloseControlEndsTheLoop) {
    for (const Kind ending : {Kind::Lost, Kind::Closed}) {
        ASSERT_TRUE(stepApp());
        null::post(event(ending));
        EXPECT_FALSE(stepApp()) << "ends at the poll that heard it";
        TearDown();
        SetUp();
    }
}

TEST_F(NullBackendTest, ALostContextPausesDrawingUntilItIsBack) {
    null::post(event(Kind::ContextLost));
    ASSERT_TRUE(stepApp());
    const int drawn = app->frames;
    ASSERT_TRUE(stepApp());
    EXPECT_EQ(app->frames, drawn);
    null::post(event(Kind::ContextRestored));
    ASSERT_TRUE(stepApp());
    ASSERT_TRUE(stepApp());
    EXPECT_EQ(app->frames, drawn + 1);
}

// The window system holds a window to the sizes it can make: here EGL's largest framebuffer,
// and at least a pixel each way.
TEST_F(NullBackendTest, AWindowIsHeldToTheSizesEglMakes) {
    struct Case {
        int width, height, givenWidth, givenHeight;
    };
    EGLint largest = 0;
    EGLConfig config = nullptr;
    EGLint id = 0;
    eglQueryContext(eglGetCurrentDisplay(), eglGetCurrentContext(), EGL_CONFIG_ID, &id);
    const EGLint wanted[] = {EGL_CONFIG_ID, id, EGL_NONE};
    EGLint count = 0;
    ASSERT_TRUE(eglChooseConfig(eglGetCurrentDisplay(), wanted, &config, 1, &count) && count == 1);
    eglGetConfigAttrib(eglGetCurrentDisplay(), config, EGL_MAX_PBUFFER_WIDTH, &largest);
    ASSERT_GT(largest, 640);
    for (const Case& c :
         {Case{640, 360, 640, 360}, Case{largest + 1000, 50, largest, 50}, Case{0, -5, 1, 1}}) {
        TearDown();
        WindowSettings settings = hiddenSettings();
        settings.width = c.width;
        settings.height = c.height;
        openWindow(settings);
        EXPECT_EQ(getWidth(), c.givenWidth) << c.width << " x " << c.height;
        EXPECT_EQ(getHeight(), c.givenHeight) << c.width << " x " << c.height;
        EXPECT_EQ(null::window().width, c.givenWidth) << c.width << " x " << c.height;
    }
}

// Closing the window lets go of what EGL made for it: its context and its framebuffer.
TEST_F(NullBackendTest, ClosingTheWindowReleasesItsContextAndFramebuffer) {
    const EGLDisplay display = eglGetCurrentDisplay();
    const EGLContext context = eglGetCurrentContext();
    const EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
    EGLint value = 0;
    ASSERT_TRUE(eglQueryContext(display, context, EGL_CONFIG_ID, &value));
    ASSERT_TRUE(eglQuerySurface(display, surface, EGL_WIDTH, &value));
    EXPECT_EQ(value, 320);
    TearDown();
    EXPECT_FALSE(null::window().open);
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    EXPECT_FALSE(eglQueryContext(display, context, EGL_CONFIG_ID, &value)) << "the context stayed";
    EXPECT_FALSE(eglQuerySurface(display, surface, EGL_WIDTH, &value)) << "the framebuffer stayed";
}

// The end of a loop that never returns (a browser's), or of the session: a request still
// pending is named first, then the app goes, then the window. Once a process, so in a child.
TEST(NullBackendDeathTest, TheLoopsEndTakesAPendingRequestThenEndsTheAppAndTheWindow) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a process of its own, not a fork
    EXPECT_EXIT(
        {
            std::string error;
            WindowSettings settings;
            settings.visible = false;
            if (!createWindow(settings, &error)) {
                std::exit(2);
            }
            std::vector<std::string> lines;
            setLogLevel(LogLevel::Verbose);
            setLogSink([&lines](LogLevel, const std::string&, const std::string& message) {
                lines.push_back(message);
            });
            auto app = std::make_shared<PointerApp>();
            startApp(app);
            std::raise(SIGTERM); // the handler only records it
            detail::loopEnded();
            const bool named = lines == std::vector<std::string>{"received SIGTERM, closing"};
            std::exit(named && getApp() == nullptr && !hasWindow() && !null::window().open ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

// getElapsedTime counts from the start-up, not from whenever the clock was first read.
TEST(NullBackendDeathTest, TheElapsedTimeStartsWithTheProcesssStartUp) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the start-up is once a process
    EXPECT_EXIT(
        {
            const double early = getElapsedTime();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // The start-up is inside createWindow, whose time a loaded machine may stretch:
            // measured apart, the elapsed time fits in it, without the sleep before it.
            using Clock = std::chrono::steady_clock;
            const Clock::time_point before = Clock::now();
            std::string error;
            WindowSettings settings;
            settings.visible = false;
            if (!createWindow(settings, &error)) {
                std::exit(2);
            }
            const double now = getElapsedTime();
            const double opening = std::chrono::duration<double>(Clock::now() - before).count();
            std::exit(early >= 0.0 && early < 0.25 && now >= 0.0 && now <= opening + 0.1 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
