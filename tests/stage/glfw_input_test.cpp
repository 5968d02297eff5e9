// The desktop backend's decoding of GLFW's key, character, button and focus callbacks, called
// on the hidden window as GLFW calls them: what it delivers, and that nothing stays held that
// no release will come for.
#include "core/seam/platform.h"
#include "glfw_seam.h"
#include "stage/events.h"
#include "stage/input.h"
#include "window_fixture.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace stage;

using V = std::vector<std::string>;

// GLFW's callbacks, called in turn, and what the sketch is given of them.
struct Case {
    const char* name;
    std::function<void(GlfwSeam&)> events;
    V expected;
};

class GlfwInput : public WindowTest {
protected:
    std::vector<std::string> delivered;
    std::vector<std::function<void()>> undo;
    GlfwSeam glfw;

    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(glfw.take());
        resetInput();
        const auto record = [this](const char* what) {
            return [this, what](auto& args) {
                delivered.push_back(std::string(what) + " " + std::to_string(args.key));
            };
        };
        const auto recordButton = [this](const char* what) {
            return [this, what](MouseEventArgs& args) {
                delivered.push_back(std::string(what) + " button " + std::to_string(args.button));
            };
        };
        CoreEvents& e = events();
        const int keyDown = e.keyPressed.add(record("pressed"));
        const int keyUp = e.keyReleased.add(record("released"));
        const int buttonDown = e.mousePressed.add(recordButton("pressed"));
        const int buttonUp = e.mouseReleased.add(recordButton("released"));
        undo = {[=] { events().keyPressed.remove(keyDown); },
                [=] { events().keyReleased.remove(keyUp); },
                [=] { events().mousePressed.remove(buttonDown); },
                [=] { events().mouseReleased.remove(buttonUp); }};
    }
    // Each case on callbacks taken afresh; nothing stays held after it.
    void check(const std::vector<Case>& cases) {
        for (const Case& t : cases) {
            SCOPED_TRACE(t.name);
            ASSERT_TRUE(glfw.take());
            resetInput();
            delivered.clear();
            t.events(glfw);
            EXPECT_EQ(delivered, t.expected);
            EXPECT_FALSE(getKeyPressed(AnyKey));
            EXPECT_FALSE(getMousePressed(AnyMouseButton));
        }
    }
    void TearDown() override {
        for (auto& u : undo) {
            u();
        }
        WindowTest::TearDown();
    }
};

TEST_F(GlfwInput, WhatIsDeliveredAsHeldIsReleasedByItsKeyOrTheLossOfFocus) {
    const int c = 54; // X's key code of c on a US layout
    const std::vector<Case> cases = {
        {"a key, its character, its release",
         [](GlfwSeam& g) {
             g.key(GLFW_KEY_C, c, GLFW_PRESS, 0);
             g.character('c');
             g.key(GLFW_KEY_C, c, GLFW_RELEASE, 0);
         },
         V{"pressed 99", "released 99"}},
        // An input method's string: the key's first character is its own, the rest belong to
        // no key and are let go at once.
        {"two characters of one key",
         [](GlfwSeam& g) {
             g.key(GLFW_KEY_A, 38, GLFW_PRESS, 0);
             g.character('a');
             g.character('b');
             g.key(GLFW_KEY_A, 38, GLFW_RELEASE, 0);
         },
         V{"pressed 97", "pressed 98", "released 98", "released 97"}},
        {"a character without a key", [](GlfwSeam& g) { g.character(0xE9); },
         V{"pressed 233", "released 233"}},
        // GLFW lets go on its own only of the keys it knows.
        {"a key GLFW does not know, held as the focus goes",
         [](GlfwSeam& g) {
             g.key(GLFW_KEY_UNKNOWN, 200, GLFW_PRESS, 0);
             g.character('x');
             g.loseFocus();
         },
         V{"pressed 120", "released 120"}},
        {"a key GLFW knows, held as the focus goes",
         [](GlfwSeam& g) {
             g.key(GLFW_KEY_C, c, GLFW_PRESS, 0);
             g.character('c');
             g.loseFocus();
         },
         V{"pressed 99", "released 99"}},
        {"a Control-click held as the focus goes",
         [](GlfwSeam& g) {
             g.button(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, GLFW_MOD_CONTROL);
             g.loseFocus();
         },
         V{"pressed button 1", "released button 1"}},
    };
    check(cases);
}

// Files dropped on the window reach the sketch, named as GLFW gives them.
TEST_F(GlfwInput, FilesDroppedOnTheWindowReachTheSketch) {
    const GLFWdropfun onDrop = glfwSetDropCallback(glfw.window, nullptr);
    glfwSetDropCallback(glfw.window, onDrop);
    ASSERT_NE(onDrop, nullptr);
    std::vector<std::string> files;
    const int id = events().fileDragged.add([&](DragInfo& info) { files = info.files; });
    const char* paths[] = {"/tmp/a.png", "/tmp/b c.txt"};
    onDrop(glfw.window, 2, paths);
    events().fileDragged.remove(id);
    EXPECT_EQ(files, (V{"/tmp/a.png", "/tmp/b c.txt"}));
}

// GLFW lets go of what it holds when the focus goes, then reports the window system's next
// repeat of a key still held as a fresh press. The core let go of that key with the focus,
// and a repeat of a press it let go delivers nothing, as on the page: no more bodies come of
// a c held through an Alt+Tab. Once the key has been let go, it is pressed afresh.
TEST_F(GlfwInput, AKeyHeldThroughALossOfFocusDeliversNothingMoreUntilPressedAgain) {
    const int c = 54, left = 113, control = 37, unnamed = 200; // X's key codes, a US layout
    // A press of a key that types a character, as GLFW reports it: the key, then the character.
    const auto type = [](GlfwSeam& g, int key, int scancode, unsigned int character) {
        g.key(key, scancode, GLFW_PRESS, 0);
        g.character(character);
    };
    const auto typeC = [&](GlfwSeam& g) { type(g, GLFW_KEY_C, c, 'c'); };
    const auto releaseC = [&](GlfwSeam& g) { g.key(GLFW_KEY_C, c, GLFW_RELEASE, 0); };
    const auto awayAndBack = [](GlfwSeam& g) {
        g.loseFocus();
        g.onFocus(g.window, GLFW_TRUE);
    };
    const std::vector<Case> cases = {
        {"c held through, GLFW's press of its repeat and the repeats after it",
         [&](GlfwSeam& g) {
             typeC(g);
             awayAndBack(g);
             typeC(g);
             typeC(g);
             releaseC(g);
         },
         V{"pressed 99", "released 99"}},
        {"Alt+c held through",
         [&](GlfwSeam& g) {
             g.key(GLFW_KEY_C, c, GLFW_PRESS, GLFW_MOD_ALT);
             awayAndBack(g);
             g.key(GLFW_KEY_C, c, GLFW_PRESS, GLFW_MOD_ALT);
             g.key(GLFW_KEY_C, c, GLFW_RELEASE, GLFW_MOD_ALT);
         },
         V{"pressed 99", "released 99"}},
        {"an arrow held through",
         [&](GlfwSeam& g) {
             g.key(GLFW_KEY_LEFT, left, GLFW_PRESS, 0);
             awayAndBack(g);
             g.key(GLFW_KEY_LEFT, left, GLFW_PRESS, 0);
             g.key(GLFW_KEY_LEFT, left, GLFW_PRESS, 0);
         },
         V{"pressed 4352", "released 4352"}},
        // GLFW keeps no track of these: every repeat comes as a press, and so does the release.
        {"a key GLFW has no name for held through, let go and pressed again",
         [&](GlfwSeam& g) {
             type(g, GLFW_KEY_UNKNOWN, unnamed, 'x');
             awayAndBack(g);
             type(g, GLFW_KEY_UNKNOWN, unnamed, 'x');
             type(g, GLFW_KEY_UNKNOWN, unnamed, 'x');
             g.key(GLFW_KEY_UNKNOWN, unnamed, GLFW_RELEASE, 0);
             type(g, GLFW_KEY_UNKNOWN, unnamed, 'x');
             g.key(GLFW_KEY_UNKNOWN, unnamed, GLFW_RELEASE, 0);
         },
         V{"pressed 120", "released 120", "pressed 120", "released 120"}},
        {"c held through, let go and pressed again once the focus is back",
         [&](GlfwSeam& g) {
             typeC(g);
             awayAndBack(g);
             typeC(g);
             releaseC(g);
             typeC(g);
             releaseC(g);
         },
         V{"pressed 99", "released 99", "pressed 99", "released 99"}},
        // GLFW drops the release, which the window had no focus to see; a frame asks the
        // window system (nobody holds the key on the test's display).
        {"c let go while the focus was away, then pressed once it is back",
         [&](GlfwSeam& g) {
             typeC(g);
             g.loseFocus();
             detail::platform::pollEvents();
             g.onFocus(g.window, GLFW_TRUE);
             typeC(g);
             releaseC(g);
         },
         V{"pressed 99", "released 99", "pressed 99", "released 99"}},
        // The pending repeat reaches the character's press without any focus lost: Control+c
        // delivered nothing, so its repeats deliver nothing either once Control is let go.
        {"Control+c held, Control let go, a repeat of c",
         [&](GlfwSeam& g) {
             g.key(GLFW_KEY_LEFT_CONTROL, control, GLFW_PRESS, 0);
             g.key(GLFW_KEY_C, c, GLFW_PRESS, GLFW_MOD_CONTROL);
             g.key(GLFW_KEY_LEFT_CONTROL, control, GLFW_RELEASE, GLFW_MOD_CONTROL);
             typeC(g);
             releaseC(g);
         },
         V{}},
    };
    check(cases);
}

} // namespace
