// The window: creation and its failures, size, full screen, a minimised (0 x 0) framebuffer.
#include "log_capture.h"
#include "platform/glfw/glfw_platform.h"
#include "stage/events.h"
#include "stage/input.h"
#include "window_fixture.h"

#include <GL/gl.h>
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <vector>

// Every swap interval that stage asks GLFW for, recorded on its way to the real
// glfwSwapInterval: Xvfb's GLX has no swap control extension, so the driver cannot be asked
// for the interval afterwards.
std::vector<int> swapIntervals;

extern "C" void glfwSwapInterval(int interval) {
    swapIntervals.push_back(interval);
    using Real = void (*)(int);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "glfwSwapInterval"));
    if (real != nullptr) {
        real(interval);
    }
}

// While a test sets it, the version string that the driver gives instead of its own, on its
// way to the real glGetString.
const char* fakeGlVersion = nullptr;

extern "C" const GLubyte* glGetString(GLenum name) {
    using Real = const GLubyte* (*)(GLenum);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "glGetString"));
    if (name == GL_VERSION && fakeGlVersion != nullptr) {
        return reinterpret_cast<const GLubyte*>(fakeGlVersion);
    }
    return real != nullptr ? real(name) : nullptr;
}

namespace {

using namespace stage;

// A failure of the outside world ends with one line that says which: here a driver below
// OpenGL 2.1, or one whose version cannot be read.
TEST_F(WindowTest, ADriverBelowOpenGl21GivesNoWindowAndSaysWhichItOffers) {
    destroyWindow();
    const struct {
        const char* version;
        const char* error; // empty: the window opens
    } cases[] = {
        {"2.0 Mesa 22.3.6", "no OpenGL 2.1 context: the driver offers only OpenGL 2.0 Mesa 22.3.6"},
        {"1.5", "no OpenGL 2.1 context: the driver offers only OpenGL 1.5"},
        {"unknown.version", "no OpenGL 2.1 context: the driver reports no OpenGL version"},
        {"2.1 Mesa 22.3.6", ""},
        {"3.0 Mesa 22.3.6", ""},
        {"4.5 (Compatibility Profile) Mesa 22.3.6", ""},
    };
    for (const auto& c : cases) {
        fakeGlVersion = c.version;
        std::string error;
        const bool opened = createWindow(hiddenSettings(), &error);
        fakeGlVersion = nullptr;
        EXPECT_EQ(opened, *c.error == '\0') << c.version;
        EXPECT_EQ(error, c.error) << c.version;
        EXPECT_EQ(hasWindow(), opened) << c.version;
        destroyWindow();
    }
    openWindow();
}

TEST_F(WindowTest, OpensAHiddenWindowOfTheRequestedFramebufferSizeWithGl21) {
    EXPECT_TRUE(hasWindow());
    EXPECT_EQ(getWidth(), 1280);
    EXPECT_EQ(getHeight(), 720);
    EXPECT_EQ(getWindowMode(), WindowMode::Windowed);
    EXPECT_TRUE(getVerticalSync());

    GLFWwindow* window = glfwGetCurrentContext();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(glfwGetWindowAttrib(window, GLFW_VISIBLE), GLFW_FALSE);
    EXPECT_EQ(glfwGetWindowAttrib(window, GLFW_RESIZABLE), GLFW_TRUE);
    EXPECT_NE(glfwGetWindowAttrib(window, GLFW_OPENGL_PROFILE), GLFW_OPENGL_CORE_PROFILE);
    EXPECT_EQ(glfwGetWindowAttrib(window, GLFW_OPENGL_FORWARD_COMPAT), GLFW_FALSE);
    int major = 0, minor = 0;
    ASSERT_EQ(std::sscanf(reinterpret_cast<const char*>(glGetString(GL_VERSION)), "%d.%d", &major,
                          &minor),
              2);
    EXPECT_TRUE(major > 2 || (major == 2 && minor >= 1)) << major << "." << minor;
    // The fixed-function pipeline is there: a core context would refuse these.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    EXPECT_EQ(depthBits, 24);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(WindowTest, CanBeClosedAndOpenedAgain) {
    destroyWindow();
    EXPECT_FALSE(hasWindow());
    EXPECT_EQ(getWidth(), 0);
    WindowSettings settings = hiddenSettings();
    settings.width = 640;
    settings.height = 480;
    openWindow(settings);
    EXPECT_EQ(getWidth(), 640);
    EXPECT_EQ(getHeight(), 480);
}

struct ResizeLog {
    std::vector<ResizeEventArgs> sizes;
    int id = events().windowResized.add([this](ResizeEventArgs& a) { sizes.push_back(a); });
    ~ResizeLog() { events().windowResized.remove(id); }
};

TEST_F(WindowTest, FullScreenFillsTheScreenAndTogglingBackRestoresSizeAndPosition) {
    GLFWwindow* window = glfwGetCurrentContext();
    glfwSetWindowPos(window, 100, 80);
    int x0 = 0, y0 = 0;
    glfwGetWindowPos(window, &x0, &y0);
    ResizeLog resized;

    toggleFullscreen();
    EXPECT_EQ(getWindowMode(), WindowMode::Fullscreen);
    EXPECT_EQ(getWidth(), 1920); // the Xvfb screen
    EXPECT_EQ(getHeight(), 1080);
    ASSERT_FALSE(resized.sizes.empty());
    EXPECT_EQ(resized.sizes.back().width, 1920);
    EXPECT_EQ(resized.sizes.back().height, 1080);

    toggleFullscreen();
    glfwPollEvents(); // late notices of the switch must not change the outcome
    EXPECT_EQ(getWindowMode(), WindowMode::Windowed);
    EXPECT_EQ(getWidth(), 1280);
    EXPECT_EQ(getHeight(), 720);
    EXPECT_EQ(resized.sizes.back().width, 1280);
    EXPECT_EQ(resized.sizes.back().height, 720);
    int x1 = 0, y1 = 0;
    glfwGetWindowPos(window, &x1, &y1);
    EXPECT_EQ(x1, x0);
    EXPECT_EQ(y1, y0);
}

TEST_F(WindowTest, AWindowMadeFullScreenGoesBackToItsRequestedSize) {
    destroyWindow();
    WindowSettings settings = hiddenSettings();
    settings.mode = WindowMode::Fullscreen;
    openWindow(settings);
    EXPECT_EQ(getWindowMode(), WindowMode::Fullscreen);
    EXPECT_EQ(getWidth(), 1920);
    toggleFullscreen();
    EXPECT_EQ(getWindowMode(), WindowMode::Windowed);
    EXPECT_EQ(getWidth(), 1280);
    EXPECT_EQ(getHeight(), 720);
}

TEST_F(WindowTest, GameModeIsLeftAloneByToggling) {
    destroyWindow();
    WindowSettings settings = hiddenSettings();
    settings.mode = WindowMode::GameMode;
    openWindow(settings);
    const int width = getWidth(), height = getHeight();
    toggleFullscreen();
    setFullscreen(false);
    EXPECT_EQ(getWindowMode(), WindowMode::GameMode);
    EXPECT_EQ(getWidth(), width);
    EXPECT_EQ(getHeight(), height);
}

TEST_F(WindowTest, SetWindowShapeResizesTheFramebufferAndReportsIt) {
    ResizeLog resized;
    setWindowShape(800, 600);
    EXPECT_EQ(getWidth(), 800);
    EXPECT_EQ(getHeight(), 600);
    ASSERT_EQ(resized.sizes.size(), 1u);
    EXPECT_EQ(resized.sizes[0].width, 800);
    glfwPollEvents(); // GLFW's own notice of the same size is not a second event
    EXPECT_EQ(resized.sizes.size(), 1u);
}

TEST_F(WindowTest, VerticalSyncCanBeSwitched) {
    ASSERT_FALSE(swapIntervals.empty());
    EXPECT_EQ(swapIntervals.back(), 1) << "a window made with vertical sync on";
    setVerticalSync(false);
    EXPECT_FALSE(getVerticalSync());
    EXPECT_EQ(swapIntervals.back(), 0);
    swapIntervals.clear();
    toggleFullscreen();
    toggleFullscreen(); // some systems reset the interval on these switches: set it again
    EXPECT_EQ(swapIntervals, (std::vector<int>{0, 0}));
    setVerticalSync(true);
    EXPECT_TRUE(getVerticalSync());
    EXPECT_EQ(swapIntervals.back(), 1);

    destroyWindow();
    WindowSettings off = hiddenSettings();
    off.verticalSync = false;
    swapIntervals.clear();
    openWindow(off);
    EXPECT_FALSE(getVerticalSync());
    ASSERT_FALSE(swapIntervals.empty());
    EXPECT_EQ(swapIntervals.back(), 0) << "a window made with vertical sync off";
}

// Each of these runs in a child process: GLFW's initialisation is process-wide.
using WindowFailureDeathTest = ::testing::Test;

TEST(WindowFailureDeathTest, NoDisplayEndsWithOneLineNamingItAndStatusOne) {
    EXPECT_EXIT(
        {
            setenv("DISPLAY", ":bogus.0", 1);
            unsetenv("WAYLAND_DISPLAY");
            setupOpenGL(1280, 720, WindowMode::Windowed);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "^stage: no display[^\n]*\\(X11: [^\n]+\\)\n$");
}

TEST(WindowFailureDeathTest, CreateWindowReportsTheFailureInsteadOfExiting) {
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            std::string error;
            const bool made = createWindow(WindowSettings{}, &error);
            std::fprintf(stderr, "%s|%d", error.c_str(), hasWindow() ? 1 : 0);
            std::exit(made ? 0 : 7);
        },
        ::testing::ExitedWithCode(7), "^no display[^\n|]*\\|0$");
}

// The window system files the window under its class and shows the icon's images that hold
// their pixels; one whose bytes do not match its size is left out with a warning, since GLFW
// would read past its end (or take a 0 x 0 image).
TEST_F(WindowTest, TheClassAndEveryWholeIconImageReachTheWindowSystem) {
    destroyWindow();
    // An image of `bytes` bytes whose whole pixels are opaque, of red `red`.
    auto image = [](int width, int height, std::size_t bytes, std::uint8_t red) {
        IconImage made{width, height, std::vector<std::uint8_t>(bytes, 0)};
        for (std::size_t at = 0; at + 3 < bytes; at += 4) {
            made.rgba[at] = red;
            made.rgba[at + 3] = 255;
        }
        return made;
    };
    WindowSettings settings = hiddenSettings();
    settings.windowClass = "stage-window-test";
    settings.icon = {image(2, 2, 16, 10), image(0, 3, 0, 0),  image(3, 0, 0, 0),
                     image(3, 1, 12, 20), image(4, 4, 20, 0), image(-1, 4, 16, 0),
                     image(4, -1, 16, 0), image(1, 1, 4, 30)};
    LogCapture log;
    openWindow(settings);
    int warnings = 0;
    for (const LoggedLine& line : log.take()) {
        warnings += line.level == LogLevel::Warning && line.message.rfind("window icon: ", 0) == 0;
    }
    EXPECT_EQ(warnings, 5);

    Display* display = glfwGetX11Display();
    const ::Window window = glfwGetX11Window(glfwGetCurrentContext());
    XClassHint hint{};
    ASSERT_NE(XGetClassHint(display, window, &hint), 0);
    EXPECT_STREQ(hint.res_name, "stage-window-test");
    EXPECT_STREQ(hint.res_class, "stage-window-test");
    XFree(hint.res_name);
    XFree(hint.res_class);

    // _NET_WM_ICON: each image's width, height, then its pixels as 0xAARRGGBB, in longs.
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0,
                                 LONG_MAX, False, XA_CARDINAL, &type, &format, &count, &after,
                                 &data),
              Success);
    // Format 32 comes as longs, of which only the low 32 bits count.
    const auto* longs = reinterpret_cast<const unsigned long*>(data);
    std::vector<unsigned long> icon;
    for (unsigned long i = 0; i < count; ++i) {
        icon.push_back(longs[i] & 0xFFFFFFFFul);
    }
    XFree(data);
    const unsigned long red10 = 0xFF0A0000, red20 = 0xFF140000, red30 = 0xFF1E0000;
    EXPECT_EQ(icon, (std::vector<unsigned long>{2, 2, red10, red10, red10, red10, 3, 1, red20,
                                                red20, red20, 1, 1, red30}));
}

TEST(WindowFailureDeathTest, ADriverBelowGl21EndsWithOneLineNamingIt) {
    EXPECT_EXIT(
        {
            setenv("MESA_GL_VERSION_OVERRIDE", "2.0", 1);
            setupOpenGL(1280, 720, WindowMode::Windowed);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "^stage: no OpenGL 2.1 context[^\n]*\n$");
}

class DrawCounter : public BaseApp {
public:
    int draws = 0;
    void draw() override { ++draws; }
};

// Another program destroying the window ends the loop; the next window is a window like any
// other, which stays open and draws.
TEST(WindowLoss, AWindowOpenedAfterAnotherProgramDestroyedTheLastOneStaysOpenAndDraws) {
    Display* other = XOpenDisplay(nullptr);
    if (other == nullptr) {
        GTEST_SKIP() << "no X display";
    }
    WindowSettings hidden;
    hidden.visible = false;
    std::string error;
    ASSERT_TRUE(createWindow(hidden, &error)) << error;
    startApp(std::make_shared<DrawCounter>());
    ASSERT_TRUE(stepApp());
    std::vector<std::string> warnings;
    const LogSink previous =
        setLogSink([&warnings](LogLevel level, const std::string&, const std::string& message) {
            if (level >= LogLevel::Warning) {
                warnings.push_back(message);
            }
        });
    XDestroyWindow(other, glfwGetX11Window(glfwGetCurrentContext()));
    XSync(other, False);
    // Seen at the window's next request that fails.
    bool ended = false;
    for (int frame = 0; frame < 600 && !ended; ++frame) {
        ended = !stepApp();
    }
    EXPECT_TRUE(ended) << "the loop ran on in a destroyed window";
    finishApp();
    destroyWindow(); // whose requests fail too
    // Their errors come back whenever Xlib next reads the connection: now, under stage's
    // handlers, as at the next frame of a program.
    detail::watchNativeErrors();
    XSync(glfwGetX11Display(), False);
    setLogSink(previous);
    // Told once: the lost window's other requests fail too, and are no news.
    int told = 0;
    for (const std::string& line : warnings) {
        told += line.find("destroyed by another program") != std::string::npos;
        EXPECT_EQ(line.find("X error ignored"), std::string::npos) << line;
    }
    EXPECT_EQ(told, 1);

    ASSERT_TRUE(createWindow(hidden, &error)) << error;
    auto second = std::make_shared<DrawCounter>();
    startApp(second);
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_TRUE(stepApp()) << "the new window closed at frame " << frame;
    }
    EXPECT_EQ(second->draws, 3);
    finishApp();
    destroyWindow();
    XCloseDisplay(other);
}

// Mesa's software GLX, loaded at run time, sizes its buffers by XGetGeometry's answer without
// looking at whether it failed. The XGetGeometry such a library finds must answer for a window
// that another program destroyed with its last size, never with the caller's garbage.
TEST(WindowGeometry, AWindowDestroyedByAnotherProgramKeepsItsLastSize) {
    Display* ours = XOpenDisplay(nullptr);
    Display* other = XOpenDisplay(nullptr);
    if (ours == nullptr || other == nullptr) {
        GTEST_SKIP() << "no X display";
    }
    using GetGeometry = Status (*)(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*,
                                   unsigned*, unsigned*);
    const auto getGeometry = reinterpret_cast<GetGeometry>(dlsym(RTLD_DEFAULT, "XGetGeometry"));
    ASSERT_NE(getGeometry, nullptr);
    const Window window =
        XCreateSimpleWindow(ours, DefaultRootWindow(ours), 0, 0, 320, 200, 0, 0, 0);
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    ASSERT_NE(getGeometry(ours, window, &root, &x, &y, &width, &height, &border, &depth), 0);

    XDestroyWindow(other, window);
    XSync(other, False);
    const XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const unsigned garbage = 0xdeadbeef;
    width = height = depth = garbage;
    EXPECT_EQ(getGeometry(ours, window, &root, &x, &y, &width, &height, &border, &depth), 0);
    XSetErrorHandler(previous);
    EXPECT_EQ(width, 320u);
    EXPECT_EQ(height, 200u);
    EXPECT_NE(depth, garbage);
    XCloseDisplay(other);
    XCloseDisplay(ours);
}

} // namespace
