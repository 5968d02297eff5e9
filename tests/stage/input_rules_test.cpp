// The input rules every backend shares: which button a click is, what Control makes of a
// character and which characters are no characters, and what a release delivers, fed through
// the reports a backend makes (core/seam/backend_events.h), as the desktop's and the browser's
// input both do. No window.
#include "core/input_rules.h"
#include "core/input_state.h"
#include "core/seam/backend_events.h"
#include "stage/app.h"
#include "stage/events.h"
#include "stage/input.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace stage;
using detail::ClickModifiers;

constexpr ClickModifiers none{};
constexpr ClickModifiers control{true, false};
constexpr ClickModifiers alt{false, true};
constexpr ClickModifiers both{true, true};

TEST(InputRules, AClickIsItsButtonSaveALeftClickWithControlOrAlt) {
    const struct {
        int button;
        ClickModifiers modifiers;
        int expected;
    } cases[] = {
        {MouseButtonLeft, none, MouseButtonLeft},
        {MouseButtonLeft, control, MouseButtonRight},
        {MouseButtonLeft, alt, MouseButtonMiddle},
        {MouseButtonLeft, both, MouseButtonRight}, // Control wins
        {MouseButtonRight, control, MouseButtonRight},
        {MouseButtonRight, alt, MouseButtonRight},
        {MouseButtonMiddle, control, MouseButtonMiddle},
        {3, both, 3},
        {7, none, 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detail::clickedButton(c.button, c.modifiers), c.expected)
            << "button " << c.button << " control " << c.modifiers.control << " alt "
            << c.modifiers.alt;
    }
}

// Xlib's rule, which the Windows build and the browser follow to give what X11 gives.
TEST(InputRules, ControlMakesControlCodesOfWhatXlibDoesAndLeavesTheRest) {
    const struct {
        unsigned int typed;
        unsigned int withControl;
    } cases[] = {
        {'c', 3},   {'C', 3},   {'@', 0},   {'[', 27},  {'_', 31},  {'~', 30},
        {' ', 0},   {'2', 0},   {'3', 27},  {'7', 31},  {'8', 127}, {'/', 31},
        {'1', '1'}, {'9', '9'}, {'?', '?'}, {'.', '.'}, {127, 127}, {0xE9, 0xE9},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detail::withControl(c.typed), c.withControl) << c.typed;
    }
}

TEST(InputRules, TheC0AndC1ControlCodesAreNoCharacters) {
    const struct {
        unsigned int codepoint;
        bool control;
    } cases[] = {
        {0, true},     {3, true},       {31, true},       {32, false}, {'c', false},
        {126, false},  {127, true},     {0x80, true},     {159, true}, {160, false},
        {0xE9, false}, {0x20AC, false}, {0x1F600, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detail::isControlCharacter(c.codepoint), c.control) << c.codepoint;
    }
}

// A backend's report: a press (with its modifiers) or a release of a physical button, the
// loss of the focus; or the program's own press through stage/input.h, its resetInput(), or a
// new window.
struct Step {
    enum Kind { Press, Release, FocusLost, ProgramPress, Reset, NewWindow } kind;
    int button = MouseButtonLeft;
    ClickModifiers modifiers = none;
};

Step press(int button, ClickModifiers modifiers = none) {
    return {Step::Press, button, modifiers};
}
Step release(int button) {
    return {Step::Release, button, none};
}
Step programPress(int button) {
    return {Step::ProgramPress, button, none};
}

class ButtonReports : public ::testing::Test {
protected:
    std::vector<std::string> delivered;
    int pressedId = 0, releasedId = 0;

    void SetUp() override {
        resetInput();
        detail::forgetDeliveredInput();
        pressedId = events().mousePressed.add([this](MouseEventArgs& a) {
            delivered.push_back("pressed " + std::to_string(a.button));
        });
        releasedId = events().mouseReleased.add([this](MouseEventArgs& a) {
            delivered.push_back("released " + std::to_string(a.button));
        });
    }
    void TearDown() override {
        events().mousePressed.remove(pressedId);
        events().mouseReleased.remove(releasedId);
        resetInput();
        detail::forgetDeliveredInput();
    }

    void run(const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            switch (s.kind) {
            case Step::Press:
                detail::buttonPressed(10.0f, 20.0f, s.button, s.modifiers);
                break;
            case Step::Release:
                detail::buttonReleased(10.0f, 20.0f, s.button);
                break;
            case Step::FocusLost:
                detail::focusLost();
                break;
            case Step::ProgramPress:
                notifyMousePressed(10.0f, 20.0f, s.button);
                break;
            case Step::Reset:
                resetInput();
                break;
            case Step::NewWindow:
                detail::forgetDeliveredInput();
                break;
            }
        }
    }
};

TEST_F(ButtonReports, AReleaseDeliversWhatItsPressWasDeliveredAsAndNothingWithoutOne) {
    using V = std::vector<std::string>;
    const struct {
        const char* name;
        std::vector<Step> steps;
        V expected;
        int heldAfter; // the button held at the end, -1 for none
    } cases[] = {
        {"a plain click", {press(0), release(0)}, V{"pressed 0", "released 0"}, -1},
        // The modifier is let go before the button: the release is still the right button.
        {"Control-click", {press(0, control), release(0)}, V{"pressed 1", "released 1"}, -1},
        {"Alt-click", {press(0, alt), release(0)}, V{"pressed 2", "released 2"}, -1},
        {"a release without a press", {release(0)}, V{}, -1},
        {"a release of another button than the one held",
         {press(0, control), release(2)},
         V{"pressed 1"},
         MouseButtonRight},
        {"a second release", {press(1), release(1), release(1)}, V{"pressed 1", "released 1"}, -1},
        {"two buttons held, one let go",
         {press(0), press(1), release(1)},
         V{"pressed 0", "pressed 1", "released 1"},
         MouseButtonLeft},
        {"buttons outside 0 to 7", {press(8), release(8), press(-1), release(-1)}, V{}, -1},
        {"the focus lost with buttons held",
         {press(0, alt), press(1), Step{Step::FocusLost}, release(0), release(1)},
         V{"pressed 2", "pressed 1", "released 2", "released 1"},
         -1},
        // A second press of a button still held (a finger and the mouse on a page share the
        // left button) ends the first: the one release to come must let go of both.
        {"the left button pressed with Control, then with Alt, then let go",
         {press(0, control), press(0, alt), release(0)},
         V{"pressed 1", "released 1", "pressed 2", "released 2"},
         -1},
        {"the left button pressed twice, then the focus lost",
         {press(0), press(0, control), Step{Step::FocusLost}},
         V{"pressed 0", "released 0", "pressed 1", "released 1"},
         -1},
        {"the same press twice",
         {press(2), press(2)},
         V{"pressed 2", "released 2", "pressed 2"},
         2},
        // resetInput() forgets what is held: the release to come has nothing to let go.
        {"resetInput() between press and release",
         {press(0, control), Step{Step::Reset}, release(0)},
         V{"pressed 1"},
         -1},
        // Two physical buttons delivered as one: the one button is held while either is.
        {"the right button held, a Control-click, the right button let go",
         {press(1), press(0, control), release(1)},
         V{"pressed 1"},
         MouseButtonRight},
        {"a Control-click held, the right button pressed and let go",
         {press(0, control), press(1), release(1)},
         V{"pressed 1"},
         MouseButtonRight},
        {"the right button and a Control-click, both let go",
         {press(1), press(0, control), release(1), release(0)},
         V{"pressed 1", "released 1"},
         -1},
        {"the right button held, the left pressed twice with Control",
         {press(1), press(0, control), press(0, control), release(0)},
         V{"pressed 1"},
         MouseButtonRight},
        {"the right button and a Control-click held as the focus goes",
         {press(1), press(0, control), Step{Step::FocusLost}, release(0), release(1)},
         V{"pressed 1", "released 1"},
         -1},
        // What the program pressed itself goes with the focus too.
        {"the program's press, then the focus lost",
         {programPress(2), Step{Step::FocusLost}},
         V{"pressed 2", "released 2"},
         -1},
        {"a new window: the program's press stays held, the mouse's is forgotten",
         {programPress(2), press(0, control), Step{Step::NewWindow}, release(0)},
         V{"pressed 2", "pressed 1"},
         MouseButtonMiddle},
        {"the program's press of the right button, a Control-click and its release",
         {programPress(1), press(0, control), release(0)},
         V{"pressed 1"},
         MouseButtonRight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetInput();
        detail::forgetDeliveredInput();
        delivered.clear();
        run(c.steps);
        EXPECT_EQ(delivered, c.expected);
        EXPECT_EQ(getMousePressed(AnyMouseButton), c.heldAfter >= 0);
        if (c.heldAfter >= 0) {
            EXPECT_TRUE(getMousePressed(c.heldAfter));
        }
    }
}

// Alt+Tab with a button held: the button is let go where the pointer last was, which the
// swarm goes on ringing, not at the window's corner.
TEST_F(ButtonReports, ALossOfFocusLetsGoOfTheButtonsWhereThePointerLastWas) {
    std::vector<MouseEventArgs> releases;
    const int id = events().mouseReleased.add([&](MouseEventArgs& a) { releases.push_back(a); });
    detail::buttonPressed(300.0, 200.0, MouseButtonLeft, none);
    detail::buttonPressed(300.0, 200.0, MouseButtonRight, none);
    detail::pointerMoved(640.5, 360.25);
    detail::focusLost();
    events().mouseReleased.remove(id);
    ASSERT_EQ(releases.size(), 2u);
    for (const MouseEventArgs& r : releases) {
        EXPECT_EQ(r.x, 640.0f);
        EXPECT_EQ(r.y, 360.0f);
    }
    EXPECT_EQ(getMouseX(), 640);
    EXPECT_EQ(getMouseY(), 360);
}

// What the sketch receives of a backend's reports of keys, buttons and the focus, whichever
// backend makes them: the core keeps what each physical key and button was delivered as.
// And what the program does itself: its own key presses and releases through stage/input.h,
// resetInput(), and a new window (which forgets what an earlier one held).
struct Report {
    enum Kind {
        KeyDown,
        KeyRepeat,
        KeyUp,
        ButtonDown,
        ButtonUp,
        FocusGone,
        ProgramKeyDown,
        ProgramKeyUp,
        Reset,
        NewWindow
    } kind;
    int physical = 0; // the backend's number for a key, or a button
    int value = 0;    // what a key's press is delivered as
    ClickModifiers modifiers = none;
};

Report keyDown(int key, int value) {
    return {Report::KeyDown, key, value, none};
}
Report keyRepeat(int key, int value) {
    return {Report::KeyRepeat, key, value, none};
}
Report keyUp(int key) {
    return {Report::KeyUp, key, 0, none};
}
Report buttonDown(int button, ClickModifiers modifiers = none) {
    return {Report::ButtonDown, button, 0, modifiers};
}
Report buttonUp(int button) {
    return {Report::ButtonUp, button, 0, none};
}
const Report focusGone{Report::FocusGone};
Report programKeyDown(int value) {
    return {Report::ProgramKeyDown, 0, value, none};
}
Report programKeyUp(int value) {
    return {Report::ProgramKeyUp, 0, value, none};
}
const Report reset{Report::Reset};
const Report newWindow{Report::NewWindow};

class Sketch : public BaseApp {
public:
    std::vector<std::string> received;
    void keyPressed(int key) override { received.push_back("key " + std::to_string(key)); }
    void keyReleased(int key) override { received.push_back("key up " + std::to_string(key)); }
    void mousePressed(int, int, int button) override {
        received.push_back("button " + std::to_string(button));
    }
    void mouseReleased(int, int, int button) override {
        received.push_back("button up " + std::to_string(button));
    }
};

void report(const Report& r) {
    switch (r.kind) {
    case Report::KeyDown:
    case Report::KeyRepeat:
        detail::keyPressed(r.physical, r.value, r.kind == Report::KeyRepeat);
        break;
    case Report::KeyUp:
        detail::keyReleased(r.physical);
        break;
    case Report::ButtonDown:
        detail::buttonPressed(10, 20, r.physical, r.modifiers);
        break;
    case Report::ButtonUp:
        detail::buttonReleased(10, 20, r.physical);
        break;
    case Report::FocusGone:
        detail::focusLost();
        break;
    case Report::ProgramKeyDown:
        notifyKeyPressed(r.value);
        break;
    case Report::ProgramKeyUp:
        notifyKeyReleased(r.value);
        break;
    case Report::Reset:
        resetInput();
        break;
    case Report::NewWindow:
        detail::forgetDeliveredInput();
        break;
    }
}

TEST(BackendInput, TheSketchReceivesWhatEachPressWasDeliveredAsAndLetsGoOfItOnce) {
    using V = std::vector<std::string>;
    // Physical keys, as a backend numbers them.
    constexpr int keyC = 54, keyB = 56, keyEnter = 36, keyPadEnter = 104;
    const struct {
        const char* name;
        std::vector<Report> reports;
        V received;
        std::vector<int> heldKeys;
        int heldButton; // -1: none
    } cases[] = {
        {"a key pressed and let go",
         {keyDown(keyC, 'c'), keyUp(keyC)},
         V{"key 99", "key up 99"},
         {},
         -1},
        // Shift was let go first: the backend reports the physical key only.
        {"Shift+b, Shift let go first",
         {keyDown(keyB, 'B'), keyUp(keyB)},
         V{"key 66", "key up 66"},
         {},
         -1},
        {"a key held: every repeat is one more press",
         {keyDown(keyC, 'c'), keyRepeat(keyC, 'c'), keyRepeat(keyC, 'c'), keyUp(keyC)},
         V{"key 99", "key 99", "key 99", "key up 99"},
         {},
         -1},
        {"a key held down",
         {keyDown(keyC, 'c'), keyRepeat(keyC, 'c')},
         V{"key 99", "key 99"},
         {'c'},
         -1},
        // Held already when the window came, or when a shortcut's press delivered nothing.
        {"repeats of a key whose press was not delivered",
         {keyRepeat(keyC, 'c'), keyRepeat(keyC, 'c'), keyUp(keyC)},
         V{},
         {},
         -1},
        {"a key pressed again as another value while held (Shift pressed meanwhile)",
         {keyDown(keyC, 'c'), keyRepeat(keyC, 'C'), keyUp(keyC)},
         V{"key 99", "key up 99", "key 67", "key up 67"},
         {},
         -1},
        // Control pressed during the repeats: Control+c delivers nothing.
        {"a press that delivers nothing leaves what the key holds",
         {keyDown(keyC, 'c'), keyRepeat(keyC, 0)},
         V{"key 99"},
         {'c'},
         -1},
        {"two keys, let go in the other order",
         {keyDown(keyC, 'c'), keyDown(keyB, 'b'), keyUp(keyC), keyUp(keyB)},
         V{"key 99", "key 98", "key up 99", "key up 98"},
         {},
         -1},
        {"a release without a press", {keyUp(keyC), buttonUp(MouseButtonLeft)}, V{}, {}, -1},
        {"a character with no key behind it",
         {keyDown(detail::noPhysicalKey, 0xE9)},
         V{"key 233", "key up 233"},
         {},
         -1},
        {"a Control-click, Control let go first",
         {buttonDown(MouseButtonLeft, control), buttonUp(MouseButtonLeft)},
         V{"button 1", "button up 1"},
         {},
         -1},
        {"the focus lost with keys and a button held, then their releases and repeats",
         {keyDown(keyB, 'b'), buttonDown(MouseButtonLeft, alt), keyDown(keyC, 'c'), focusGone,
          keyRepeat(keyC, 'c'), keyUp(keyC), keyUp(keyB), buttonUp(MouseButtonLeft)},
         V{"key 98", "button 2", "key 99", "key up 98", "key up 99", "button up 2"},
         {},
         -1},
        {"a key pressed again after the focus came back",
         {keyDown(keyC, 'c'), focusGone, keyDown(keyC, 'c'), keyUp(keyC)},
         V{"key 99", "key up 99", "key 99", "key up 99"},
         {},
         -1},
        {"a button and a key held",
         {buttonDown(MouseButtonRight), keyDown(keyB, 'b')},
         V{"button 1", "key 98"},
         {'b'},
         MouseButtonRight},
        // Two keys deliver Return (Enter and the keypad's): it is held while either is.
        {"two keys of one value, one let go",
         {keyDown(keyEnter, KeyReturn), keyDown(keyPadEnter, KeyReturn), keyUp(keyEnter)},
         V{"key 13", "key 13"},
         {KeyReturn},
         -1},
        {"two keys of one value, both let go",
         {keyDown(keyEnter, KeyReturn), keyDown(keyPadEnter, KeyReturn), keyUp(keyPadEnter),
          keyUp(keyEnter)},
         V{"key 13", "key 13", "key up 13"},
         {},
         -1},
        {"two keys of one value held as the focus goes",
         {keyDown(keyEnter, KeyReturn), keyDown(keyPadEnter, KeyReturn), focusGone},
         V{"key 13", "key 13", "key up 13"},
         {},
         -1},
        {"a character with no key behind it, of a key held",
         {keyDown(keyC, 'c'), keyDown(detail::noPhysicalKey, 'c')},
         V{"key 99", "key 99"},
         {'c'},
         -1},
        {"a key held as 'C', then pressed as 'c' while another key holds 'C'",
         {keyDown(keyB, 'C'), keyDown(keyC, 'C'), keyRepeat(keyC, 'c')},
         V{"key 67", "key 67", "key 99"},
         {'C', 'c'},
         -1},
        // The program's own presses are held in the same record as the keyboard's.
        {"a key the program pressed, then the focus lost",
         {programKeyDown('x'), focusGone},
         V{"key 120", "key up 120"},
         {},
         -1},
        {"a key the program pressed, then its physical key pressed and let go",
         {programKeyDown('c'), keyDown(keyC, 'c'), keyUp(keyC)},
         V{"key 99", "key 99"},
         {'c'},
         -1},
        {"a key held, let go by the program, then its release",
         {keyDown(keyC, 'c'), programKeyUp('c'), keyUp(keyC)},
         V{"key 99", "key up 99"},
         {},
         -1},
        {"resetInput() while a key is held: its repeats and release deliver nothing",
         {keyDown(keyC, 'c'), reset, keyRepeat(keyC, 'c'), keyUp(keyC)},
         V{"key 99"},
         {},
         -1},
        {"a new window: the program's keys stay held, the keyboard's are forgotten",
         {programKeyDown('x'), keyDown(keyC, 'c'), newWindow, keyRepeat(keyC, 'c'), keyUp(keyC)},
         V{"key 120", "key 99"},
         {'x'},
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetInput();
        detail::forgetDeliveredInput();
        const auto sketch = std::make_shared<Sketch>();
        startApp(sketch);
        for (const Report& r : c.reports) {
            report(r);
        }
        EXPECT_EQ(sketch->received, c.received);
        EXPECT_EQ(getKeyPressed(AnyKey), !c.heldKeys.empty());
        for (const int key : c.heldKeys) {
            EXPECT_TRUE(getKeyPressed(key)) << key;
        }
        EXPECT_EQ(getMousePressed(AnyMouseButton), c.heldButton >= 0);
        if (c.heldButton >= 0) {
            EXPECT_TRUE(getMousePressed(c.heldButton));
        }
        finishApp();
    }
    resetInput();
    detail::forgetDeliveredInput();
}

} // namespace
