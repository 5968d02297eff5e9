// Input through the window system: real X events (made with xdotool) reach the app as key
// values, framebuffer pixels and mapped buttons. Runs on an X server of its own (Xvfb) and
// needs xdotool.
#include "other_window.h"
#include "private_display.h"
#include "stage/input.h"
#include "window_fixture.h"

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace stage;

// Set up before the first test, so GLFW connects to the private server. The server stops
// when the environment is deleted, after stage's shutdown at exit has closed the connection.
class PrivateDisplayEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(display.start(&error)) << error;
    }

private:
    PrivateDisplay display;
};

[[maybe_unused]] ::testing::Environment* const privateDisplay =
    ::testing::AddGlobalTestEnvironment(new PrivateDisplayEnvironment);

class InputApp : public BaseApp {
public:
    std::vector<int> pressed, released;
    std::vector<int> pressedButtons, releasedButtons, draggedButtons;
    void keyPressed(int key) override { pressed.push_back(key); }
    void keyReleased(int key) override { released.push_back(key); }
    void mousePressed(int, int, int button) override { pressedButtons.push_back(button); }
    void mouseReleased(int, int, int button) override { releasedButtons.push_back(button); }
    void mouseDragged(int, int, int button) override { draggedButtons.push_back(button); }
};

class WindowInputTest : public WindowTest {
protected:
    std::shared_ptr<InputApp> app = std::make_shared<InputApp>();
    int windowX = 0, windowY = 0;

    void SetUp() override {
        if (std::system("command -v xdotool >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "xdotool is not installed (scripts/deps.sh test)";
        }
        WindowSettings visible;
        openWindow(visible);
        resetInput();
        startApp(app);
        GLFWwindow* window = glfwGetCurrentContext();
        ASSERT_TRUE(pumpUntil([&] { return glfwGetWindowAttrib(window, GLFW_VISIBLE) != 0; }));
        glfwGetWindowPos(window, &windowX, &windowY);
        // Keys go to the window under the pointer when no window manager gives focus.
        pointerTo(640, 360);
        ASSERT_TRUE(pumpUntil([&] { return getMouseX() == 640; }));
    }

    // Steps frames until the condition holds or a few seconds have gone.
    bool pumpUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 300; ++i) {
            if (done()) {
                return true;
            }
            stepApp();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }

    static void xdotool(const std::string& arguments) {
        ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
    }

    void pointerTo(int x, int y) {
        xdotool("mousemove " + std::to_string(windowX + x) + " " + std::to_string(windowY + y));
    }
};

TEST_F(WindowInputTest, ThePointerArrivesInWholeFramebufferPixels) {
    pointerTo(100, 200);
    ASSERT_TRUE(pumpUntil([] { return getMouseX() == 100; }));
    EXPECT_EQ(getMouseY(), 200);
    EXPECT_EQ(app->mouseX, 100);
    EXPECT_EQ(app->mouseY, 200);
}

TEST_F(WindowInputTest, KeysArriveAsTheCharactersTheyProduce) {
    struct Case {
        const char* keys;
        int value;
    } cases[] = {
        {"c", 'c'},
        {"shift+c", 'C'},
        {"space", ' '},
        {"Return", KeyReturn},
        {"BackSpace", KeyBackspace},
        {"F1", KeyF1},
        {"F12", KeyF1 + 11},
        {"Left", KeyLeft},
        {"Page_Down", KeyPageDown},
        // With Control or Alt held a key still gives its character, unless that is a control
        // character (Control+c), which gives nothing.
        {"alt+c", 'c'},
        {"alt+shift+2", '@'},
        {"ctrl+1", '1'},
        {"ctrl+c c", 'c'},
        // Caps Lock counts for a key pressed with Alt as for one without.
        {"Caps_Lock alt+c Caps_Lock", 'C'},
    };
    for (const Case& c : cases) {
        app->pressed.clear();
        app->released.clear();
        xdotool(std::string("key ") + c.keys);
        ASSERT_TRUE(pumpUntil([&] { return !app->released.empty(); })) << c.keys;
        EXPECT_EQ(app->pressed, std::vector<int>{c.value}) << c.keys;
        EXPECT_EQ(app->released, std::vector<int>{c.value}) << c.keys;
    }
    EXPECT_FALSE(getKeyPressed(AnyKey));
}

TEST_F(WindowInputTest, AReleaseReportsWhatThePressProducedEvenAfterShiftIsLetGo) {
    xdotool("keydown shift keydown b keyup shift keyup b");
    ASSERT_TRUE(pumpUntil([&] { return !app->released.empty(); }));
    EXPECT_EQ(app->pressed, std::vector<int>{'B'});
    EXPECT_EQ(app->released, std::vector<int>{'B'});
    EXPECT_FALSE(getKeyPressed(AnyKey));
}

TEST_F(WindowInputTest, ResetInputForgetsWhatIsHeldAndItsReleasesDeliverNothing) {
    xdotool("keydown shift keydown b keydown ctrl mousedown 1");
    ASSERT_TRUE(pumpUntil([&] { return !app->pressedButtons.empty(); }));
    ASSERT_EQ(app->pressed, std::vector<int>{'B'});
    resetInput();
    EXPECT_FALSE(getKeyPressed(AnyKey));
    EXPECT_FALSE(getMousePressed(AnyMouseButton));
    // A later key and click show when the releases have been taken in.
    xdotool("keyup shift keyup ctrl mouseup 1 keyup b key x mousedown 3 mouseup 3");
    ASSERT_TRUE(pumpUntil([&] { return !app->released.empty() && !app->releasedButtons.empty(); }));
    EXPECT_EQ(app->released, std::vector<int>{'x'});
    EXPECT_EQ(app->releasedButtons, std::vector<int>{MouseButtonRight});
}

TEST_F(WindowInputTest, EscapeEndsTheLoop) {
    xdotool("key Escape");
    ASSERT_TRUE(pumpUntil([] { return isExitRequested(); }));
    EXPECT_EQ(app->pressed, std::vector<int>{KeyEscape});
    EXPECT_FALSE(stepApp());
}

TEST_F(WindowInputTest, ControlClickIsRightAltClickIsMiddleAndReleasesClearThem) {
    const struct {
        const char* modifier;
        int button;
    } cases[] = {{"ctrl", MouseButtonRight}, {"alt", MouseButtonMiddle}};
    for (const auto& c : cases) {
        app->pressedButtons.clear();
        app->releasedButtons.clear();
        xdotool(std::string("keydown ") + c.modifier + " mousedown 1");
        ASSERT_TRUE(pumpUntil([&] { return !app->pressedButtons.empty(); })) << c.modifier;
        EXPECT_EQ(app->pressedButtons, std::vector<int>{c.button});
        EXPECT_TRUE(getMousePressed(c.button));
        EXPECT_FALSE(getMousePressed(MouseButtonLeft));
        // The modifier goes first; the release still clears the button the press set.
        xdotool(std::string("keyup ") + c.modifier + " mouseup 1");
        ASSERT_TRUE(pumpUntil([&] { return !app->releasedButtons.empty(); })) << c.modifier;
        EXPECT_EQ(app->releasedButtons, std::vector<int>{c.button});
        EXPECT_FALSE(getMousePressed(AnyMouseButton)) << c.modifier;
    }
}

// Two physical buttons delivered as one: the right button, and the left one with Control. The
// right button stays held while either is, and is let go once, when both are.
TEST_F(WindowInputTest, TheRightButtonIsHeldWhileAnyButtonDeliveredAsItIs) {
    xdotool("mousedown 3 keydown ctrl mousedown 1 keyup ctrl mouseup 3 key x");
    ASSERT_TRUE(pumpUntil([&] { return !app->released.empty(); }));
    EXPECT_EQ(app->pressedButtons, std::vector<int>{MouseButtonRight});
    EXPECT_TRUE(app->releasedButtons.empty());
    EXPECT_TRUE(getMousePressed(MouseButtonRight));
    xdotool("mouseup 1");
    ASSERT_TRUE(pumpUntil([&] { return !getMousePressed(AnyMouseButton); }));
    EXPECT_EQ(app->releasedButtons, std::vector<int>{MouseButtonRight});
}

TEST_F(WindowInputTest, MovingWithTheButtonHeldDrags) {
    xdotool("mousedown 1");
    ASSERT_TRUE(pumpUntil([&] { return getMousePressed(MouseButtonLeft); }));
    pointerTo(700, 400);
    ASSERT_TRUE(pumpUntil([&] { return getMouseX() == 700; }));
    ASSERT_FALSE(app->draggedButtons.empty());
    EXPECT_EQ(app->draggedButtons.back(), MouseButtonLeft);
    EXPECT_EQ(app->mouseX, 700);
    xdotool("mouseup 1");
    ASSERT_TRUE(pumpUntil([&] { return !getMousePressed(AnyMouseButton); }));
}

// The window sees no more of the button once another has the focus: what was held counts as
// let go, once, and the real release later adds nothing.
TEST_F(WindowInputTest, AButtonHeldWhenTheWindowLosesTheFocusIsLetGo) {
    GLFWwindow* ours = glfwGetCurrentContext();
    Display* display = glfwGetX11Display();
    XSetInputFocus(display, glfwGetX11Window(ours), RevertToNone, CurrentTime);
    ASSERT_TRUE(pumpUntil([&] { return glfwGetWindowAttrib(ours, GLFW_FOCUSED) != 0; }));
    xdotool("mousedown 1");
    ASSERT_TRUE(pumpUntil([&] { return getMousePressed(MouseButtonLeft); }));
    OtherWindow other;
    ASSERT_TRUE(pumpUntil([&] { return other.viewable(); }));
    other.takeFocus();
    ASSERT_TRUE(pumpUntil([&] { return !app->releasedButtons.empty(); }))
        << "the button is still held after the focus went";
    EXPECT_EQ(app->releasedButtons, std::vector<int>{MouseButtonLeft});
    EXPECT_FALSE(getMousePressed(AnyMouseButton));
    xdotool("mouseup 1");
    xdotool("mousedown 3 mouseup 3"); // a later click shows when the release has been taken in
    ASSERT_TRUE(pumpUntil([&] { return app->releasedButtons.size() >= 2; }));
    EXPECT_EQ(app->releasedButtons, (std::vector<int>{MouseButtonLeft, MouseButtonRight}));
}

TEST_F(WindowInputTest, EveryAutoRepeatIsOneMorePress) {
    xdotool("keydown c sleep 1.5 keyup c");
    ASSERT_TRUE(pumpUntil([&] { return !app->released.empty(); }));
    EXPECT_GT(app->pressed.size(), 2u);
    EXPECT_TRUE(
        std::all_of(app->pressed.begin(), app->pressed.end(), [](int key) { return key == 'c'; }));
    EXPECT_EQ(app->released, std::vector<int>{'c'});
}

// The window system reports the loss of the focus, and the core lets go of every key it
// delivered as held, in the order pressed (GLFW's own releases, which follow, find nothing
// held); their releases afterwards deliver nothing.
TEST_F(WindowInputTest, LosingTheFocusLetsGoOfTheKeysHeldInTheOrderPressed) {
    Display* display = glfwGetX11Display();
    const auto focusOn = [display](::Window target) {
        XSetInputFocus(display, target, RevertToPointerRoot, CurrentTime);
        XSync(display, False);
    };
    focusOn(glfwGetX11Window(glfwGetCurrentContext()));
    xdotool("keydown c keydown b");
    ASSERT_TRUE(
        pumpUntil([&] { return std::count(app->pressed.begin(), app->pressed.end(), 'b') > 0; }));
    EXPECT_EQ(app->pressed.front(), 'c');
    focusOn(DefaultRootWindow(display));
    ASSERT_TRUE(pumpUntil([&] { return app->released.size() >= 2; }));
    EXPECT_EQ(app->released, (std::vector<int>{'c', 'b'}));
    EXPECT_FALSE(getKeyPressed(AnyKey));
    xdotool("keyup b keyup c");
    focusOn(PointerRoot);
    pointerTo(600, 300);
    ASSERT_TRUE(pumpUntil([&] { return getMouseX() == 600; }));
    EXPECT_EQ(app->released.size(), 2u);
}

// After the window system resizes the window, the pointer still lands in framebuffer pixels.
TEST_F(WindowInputTest, ThePointerFollowsTheWindowsNewSize) {
    GLFWwindow* window = glfwGetCurrentContext();
    xdotool("windowsize " + std::to_string(glfwGetX11Window(window)) + " 800 600");
    ASSERT_TRUE(pumpUntil([&] { return getWidth() == 800 && getHeight() == 600; }));
    pointerTo(700, 500);
    ASSERT_TRUE(pumpUntil([&] { return getMouseX() == 700; }));
    EXPECT_EQ(getMouseY(), 500);
}

} // namespace
