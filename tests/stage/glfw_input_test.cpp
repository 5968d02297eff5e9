// The desktop backend's decoding of GLFW's key, character, button and focus callbacks, called
// on the hidden window as GLFW calls them: what it delivers, and that nothing stays held that
// no release will come for.
#include "glfw_seam.h"
#include "stage/events.h"
#include "stage/input.h"
#include "window_fixture.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace stage;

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
    void TearDown() override {
        for (auto& u : undo) {
            u();
        }
        WindowTest::TearDown();
    }
};

TEST_F(GlfwInput, WhatIsDeliveredAsHeldIsReleasedByItsKeyOrTheLossOfFocus) {
    using V = std::vector<std::string>;
    const int c = 54; // X's key code of c on a US layout
    const struct {
        const char* name;
        std::function<void(GlfwSeam&)> events;
        V expected;
    } cases[] = {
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
    for (const auto& t : cases) {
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

} // namespace
