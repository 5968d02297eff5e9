// The input rules every backend shares: which button a click is, which characters are no
// characters, and what a release delivers, fed through the reports a backend makes
// (platform/backend_events.h), as the desktop's and the browser's input both do. No window.
#include "core/input_rules.h"
#include "core/input_state.h"
#include "platform/backend_events.h"
#include "stage/events.h"
#include "stage/input.h"

#include <gtest/gtest.h>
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
// loss of the focus, or resetInput() from the program.
struct Step {
    enum Kind { Press, Release, FocusLost, Reset } kind;
    int button = MouseButtonLeft;
    ClickModifiers modifiers = none;
};

Step press(int button, ClickModifiers modifiers = none) {
    return {Step::Press, button, modifiers};
}
Step release(int button) {
    return {Step::Release, button, none};
}

class ButtonReports : public ::testing::Test {
protected:
    std::vector<std::string> delivered;
    int pressedId = 0, releasedId = 0;

    void SetUp() override {
        resetInput();
        detail::forgetDeliveredButtons();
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
        detail::forgetDeliveredButtons();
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
            case Step::Reset:
                resetInput();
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
        // resetInput() forgets what is held, not what the press was delivered as.
        {"resetInput() between press and release",
         {press(0, control), Step{Step::Reset}, release(0)},
         V{"pressed 1", "released 1"},
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetInput();
        detail::forgetDeliveredButtons();
        delivered.clear();
        run(c.steps);
        EXPECT_EQ(delivered, c.expected);
        EXPECT_EQ(getMousePressed(AnyMouseButton), c.heldAfter >= 0);
        if (c.heldAfter >= 0) {
            EXPECT_TRUE(getMousePressed(c.heldAfter));
        }
    }
}

} // namespace
