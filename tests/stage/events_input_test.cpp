// Events and the input path: listener order, the input state, and what the app sees. No
// window is needed: input enters through the same notify* entry points the window uses.
#include "stage/app.h"
#include "stage/events.h"
#include "stage/input.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace stage;

// Registration runs app 1, after, early, app 2, so calling in plain insertion order would fail.
// The two app listeners use the default priority, which has to sort between PriorityEarly and
// PriorityAfterApp.
TEST(Event, CallsListenersByPriorityThenInTheOrderAdded) {
    Event<int> event;
    std::vector<std::string> calls;
    event.add([&](int&) { calls.push_back("app 1"); });
    event.add([&](int&) { calls.push_back("after"); }, PriorityAfterApp);
    event.add([&](int&) { calls.push_back("early"); }, PriorityEarly);
    event.add([&](int&) { calls.push_back("app 2"); });
    int args = 0;
    event.notify(args);
    EXPECT_EQ(calls, (std::vector<std::string>{"early", "app 1", "app 2", "after"}));
}

TEST(Event, ListenersMayRemoveThemselvesAndAddOthersWhileNotified) {
    Event<int> event;
    int selfCalls = 0, addedCalls = 0, laterCalls = 0;
    // Declared ahead of the listener because the lambda captures it by reference and reads it only
    // when notified, by which time add() has returned the id.
    int selfId = 0;
    selfId = event.add([&](int&) {
        ++selfCalls;
        // The lambda still uses its captured event on the next line, so the callable that is
        // running has to outlive its own removal.
        event.remove(selfId);
        event.add([&](int&) { ++addedCalls; });
    });
    event.add([&](int&) { ++laterCalls; });
    int args = 0;
    event.notify(args);
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(addedCalls, 0); // added during the notification: first called by the next one
    EXPECT_EQ(laterCalls, 1);
    event.notify(args);
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(addedCalls, 1);
    EXPECT_EQ(laterCalls, 2);
    // Two listeners at the start, less the one that removed itself, plus the one it added.
    EXPECT_EQ(event.size(), 2u);
}

// The fault: an earlier-priority listener added during a notification was inserted in front
// of the running one, which then ran again while the last listener was skipped.
TEST(Event, AListenerAddedDuringANotificationWithAnEarlierPriorityWaitsForTheNextOne) {
    Event<int> event;
    std::vector<std::string> calls;
    // Lets only the first notification register the early listener; without it every round would
    // add another.
    bool added = false;
    event.add([&](int&) {
        calls.push_back("a");
        if (!added) {
            added = true;
            event.add([&](int&) { calls.push_back("early"); }, PriorityEarly);
        }
    });
    event.add([&](int&) { calls.push_back("b"); });
    int args = 0;
    event.notify(args);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
    calls.clear();
    event.notify(args);
    // The waiting listener now takes the place its priority gives it, ahead of "a", although it
    // was registered last.
    EXPECT_EQ(calls, (std::vector<std::string>{"early", "a", "b"}));
}

TEST(Event, AListenerRemovedDuringANotificationIsCalledByItButNotByTheNext) {
    Event<int> event;
    std::vector<std::string> calls;
    // Assigned only after the first listener exists, which works because that listener reads it by
    // reference during the notification.
    int laterId = 0;
    event.add([&](int&) {
        calls.push_back("a");
        event.remove(laterId);
    });
    laterId = event.add([&](int&) { calls.push_back("later"); });
    int args = 0;
    event.notify(args);
    // "later" is already removed when its turn comes but still runs, because a notification goes
    // through the listeners it began with. Whatever a listener captures must therefore stay valid
    // until the running notification ends.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "later"}));
    EXPECT_EQ(event.size(), 1u);
    calls.clear();
    event.notify(args);
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
}

TEST(Event, ListenersAddedInANestedNotificationWaitForTheOutermostToEnd) {
    Event<int> event;
    std::vector<std::string> calls;
    // The argument doubles as the nesting level. Only level 0 adds a listener and notifies again;
    // the nested call passes 1, skips the branch and so ends the recursion.
    event.add([&](int& level) {
        calls.push_back("outer " + std::to_string(level));
        if (level == 0) {
            event.add([&](int& l) { calls.push_back("added " + std::to_string(l)); },
                      PriorityEarly);
            int nested = 1;
            event.notify(nested);
        }
    });
    int args = 0;
    event.notify(args);
    // No "added 1" here: the early listener was registered before the nested notification started,
    // yet that one must not call it either, since the outer one is still running.
    EXPECT_EQ(calls, (std::vector<std::string>{"outer 0", "outer 1"}));
    calls.clear();
    // The assignment passes args itself, now 2, so the outer listener skips its branch and
    // registers nothing further.
    event.notify(args = 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"added 2", "outer 2"}));
}

// One handler call as RecordingApp saw it. Comparing the three positions shows whether the app's
// and the platform's pointers were already up to date when the handler ran. A button of -1 means
// the handler has none, and for "resized" x and y hold the width and height.
struct Seen {
    std::string handler;
    int x, y, button; // the handler's arguments
    int appX, appY;   // the app's recorded pointer while the handler ran
    int platformX, platformY;
};

// Records every handler call with what the app and the platform knew at the time.
class RecordingApp : public BaseApp {
public:
    std::vector<Seen> seen;
    std::vector<int> pressed, released;
    // Sampled inside keyPressed, so a test can tell an exit requested before the handler from one
    // requested after it. Each press overwrites the last value.
    bool exitRequestedInKeyHandler = false;

    void keyPressed(int key) override {
        pressed.push_back(key);
        exitRequestedInKeyHandler = isExitRequested();
    }
    void keyReleased(int key) override { released.push_back(key); }
    void mouseMoved(int x, int y) override { record("moved", x, y, -1); }
    void mouseDragged(int x, int y, int b) override { record("dragged", x, y, b); }
    void mousePressed(int x, int y, int b) override { record("pressed", x, y, b); }
    void mouseReleased(int x, int y, int b) override { record("released", x, y, b); }
    void mouseScrolled(int x, int y, float, float) override { record("scrolled", x, y, -1); }
    void mouseEntered(int x, int y) override { record("entered", x, y, -1); }
    void mouseExited(int x, int y) override { record("exited", x, y, -1); }
    void windowResized(int w, int h) override { record("resized", w, h, -1); }

private:
    // Reads both pointers at the moment of the call; reading them after the notification would not
    // show the order of the updates. The initialiser follows the order of Seen's fields, so the
    // two must change together.
    void record(const char* handler, int x, int y, int button) {
        seen.push_back({handler, x, y, button, mouseX, mouseY, getMouseX(), getMouseY()});
    }
};

class InputTest : public ::testing::Test {
protected:
    // The fixture holds its own reference, so a test can still read the recordings after
    // finishApp() has ended the app.
    std::shared_ptr<RecordingApp> app = std::make_shared<RecordingApp>();
    void SetUp() override {
        // The input state sits behind free functions and not in the app, so it is cleared before
        // the app starts and again after it ends, to keep held keys or a pointer from reaching the
        // next test.
        resetInput();
        startApp(app);
    }
    void TearDown() override {
        // Some tests have already finished the app themselves, so finishApp() must also accept a
        // call with no app running.
        finishApp();
        resetInput();
    }
};

TEST_F(InputTest, PointerIsZeroUntilTheFirstMouseEvent) {
    EXPECT_EQ(getMouseX(), 0);
    EXPECT_EQ(getMouseY(), 0);
    EXPECT_EQ(app->mouseX, 0);
    // A key event carries no position, so it must leave the pointer at zero.
    notifyKeyPressed('c');
    EXPECT_EQ(getMouseX(), 0);
    notifyMouseMoved(12.0f, 34.0f);
    EXPECT_EQ(getMouseX(), 12);
    EXPECT_EQ(getMouseY(), 34);
}

TEST_F(InputTest, TheAppRecordsThePointerBeforeEachHandlerRuns) {
    notifyMouseMoved(10.0f, 20.0f);
    notifyMousePressed(30.0f, 40.0f, MouseButtonLeft);
    notifyMouseDragged(50.0f, 60.0f, MouseButtonLeft);
    notifyMouseReleased(70.0f, 80.0f, MouseButtonLeft);
    ASSERT_EQ(app->seen.size(), 4u);
    const char* names[] = {"moved", "pressed", "dragged", "released"};
    for (int i = 0; i < 4; ++i) {
        const Seen& s = app->seen[i];
        EXPECT_EQ(s.handler, names[i]);
        // The positions above follow this formula: for i = 2, the drag, x is 10 + 40 = 50 and y is
        // 20 + 40 = 60.
        EXPECT_EQ(s.x, 10 + 20 * i);
        EXPECT_EQ(s.y, 20 + 20 * i);
        EXPECT_EQ(s.appX, s.x) << s.handler;
        EXPECT_EQ(s.appY, s.y) << s.handler;
        EXPECT_EQ(s.platformX, s.x) << s.handler;
        EXPECT_EQ(s.platformY, s.y) << s.handler;
    }
}

TEST_F(InputTest, ScrollEnterAndExitLeaveTheRecordedPointerAlone) {
    notifyMouseMoved(5.0f, 6.0f);
    notifyMouseScrolled(100.0f, 200.0f, 0.0f, 1.0f);
    notifyMouseEntered(300.0f, 400.0f);
    notifyMouseExited(500.0f, 600.0f);
    ASSERT_EQ(app->seen.size(), 4u);
    for (int i = 1; i < 4; ++i) {
        // The handler still gets the event's own position, 100, 300 and 500 for scroll, enter and
        // exit, while both recorded pointers keep the 5 from the move.
        EXPECT_EQ(app->seen[i].x, 100 + 200 * (i - 1)) << app->seen[i].handler;
        EXPECT_EQ(app->seen[i].appX, 5) << app->seen[i].handler;
        EXPECT_EQ(app->seen[i].platformX, 5) << app->seen[i].handler;
    }
    EXPECT_EQ(app->mouseY, 6);
}

TEST_F(InputTest, FractionsAreTruncatedTowardsZero) {
    // Values that are not finite become 0, while finite ones too large for int are clamped. The
    // bound 2147483520 is 2^31 - 128, the largest float below 2^31; 2^31 - 1 has no exact float.
    const struct {
        float x, y;
        int wholeX, wholeY;
    } cases[] = {
        {10.9f, 20.2f, 10, 20},
        {-3.7f, -0.5f, -3, 0},
        {639.999f, 359.5f, 639, 359},
        {NAN, 1e20f, 0, 2147483520}, // no undefined conversion for what int cannot hold
        {-INFINITY, -1e20f, 0, -2147483520},
    };
    for (const auto& c : cases) {
        notifyMouseMoved(c.x, c.y);
        EXPECT_EQ(getMouseX(), c.wholeX) << c.x;
        EXPECT_EQ(getMouseY(), c.wholeY) << c.y;
        EXPECT_EQ(app->mouseX, c.wholeX) << c.x;
        EXPECT_EQ(app->mouseY, c.wholeY) << c.y;
        // The release pairs with the press so that no button stays held; otherwise the next case's
        // move would arrive as a drag.
        notifyMousePressed(c.x, c.y, MouseButtonLeft);
        notifyMouseReleased(c.x, c.y, MouseButtonLeft);
        EXPECT_EQ(app->seen.back().appX, c.wholeX) << "released at " << c.x;
    }
}

TEST_F(InputTest, AMoveWithAButtonHeldIsADragWithThatButton) {
    notifyMouseMoved(1.0f, 1.0f);
    notifyMousePressed(1.0f, 1.0f, MouseButtonRight);
    notifyMouseMoved(2.0f, 3.0f);
    notifyMouseReleased(2.0f, 3.0f, MouseButtonRight);
    notifyMouseMoved(4.0f, 5.0f);
    std::vector<std::string> handlers;
    for (const Seen& s : app->seen) {
        handlers.push_back(s.handler);
    }
    EXPECT_EQ(handlers,
              (std::vector<std::string>{"moved", "pressed", "dragged", "released", "moved"}));
    EXPECT_EQ(app->seen[2].button, MouseButtonRight);
    // The last move went from (2, 3) to (4, 5), so the previous position is the one the drag and
    // the release shared.
    EXPECT_EQ(getPreviousMouseX(), 2);
    EXPECT_EQ(getPreviousMouseY(), 3);
}

TEST_F(InputTest, MinusOneAsksWhetherAnyButtonIsHeld) {
    EXPECT_FALSE(getMousePressed(-1));
    notifyMousePressed(0, 0, MouseButtonLeft);
    notifyMousePressed(0, 0, MouseButtonMiddle);
    EXPECT_TRUE(getMousePressed(-1));
    EXPECT_TRUE(getMousePressed(MouseButtonLeft));
    EXPECT_FALSE(getMousePressed(MouseButtonRight));
    EXPECT_TRUE(getMousePressed(MouseButtonMiddle));
    // The drag reports the latest button pressed.
    notifyMouseMoved(1, 1);
    EXPECT_EQ(app->seen.back().button, MouseButtonMiddle);
    notifyMouseReleased(0, 0, MouseButtonMiddle);
    EXPECT_TRUE(getMousePressed(-1));
    notifyMouseMoved(2, 2);
    // With the middle button up, the drag falls back to the left one, which was pressed earlier
    // and is still held.
    EXPECT_EQ(app->seen.back().button, MouseButtonLeft);
    notifyMouseReleased(0, 0, MouseButtonLeft);
    EXPECT_FALSE(getMousePressed(-1));
    // Buttons outside the eight known ones are never held.
    notifyMousePressed(0, 0, 8);
    notifyMousePressed(0, 0, 9);
    // -2 must not be mistaken for the -1 that asks about any button.
    notifyMousePressed(0, 0, -2);
    EXPECT_FALSE(getMousePressed(-1));
    EXPECT_FALSE(getMousePressed(8));
    EXPECT_FALSE(getMousePressed(9));
}

TEST_F(InputTest, KeysArriveAsTheirValuesAndAreHeldUntilReleased) {
    const int keys[] = {'c', 'C', ' ', KeyF1 + 11, KeyLeft};
    for (int key : keys) {
        notifyKeyPressed(key);
    }
    notifyKeyPressed('c'); // an auto-repeat is one more press
    EXPECT_EQ(app->pressed, (std::vector<int>{99, 67, 32, KeyF1 + 11, KeyLeft, 99}));
    EXPECT_TRUE(getKeyPressed('c'));
    EXPECT_TRUE(getKeyPressed('C'));
    EXPECT_FALSE(getKeyPressed('b'));
    // Each key is released once although 'c' was pressed twice. That must be enough to clear it,
    // so being held is a state and not a count of presses.
    for (int key : keys) {
        notifyKeyReleased(key);
    }
    EXPECT_EQ(app->released, (std::vector<int>{99, 67, 32, KeyF1 + 11, KeyLeft}));
    EXPECT_FALSE(getKeyPressed(AnyKey));
}

TEST_F(InputTest, EscapeClosesAfterTheAppsHandlerRan) {
    notifyKeyPressed('q');
    EXPECT_FALSE(isExitRequested());
    notifyKeyPressed(KeyEscape);
    EXPECT_EQ(app->pressed.back(), 27);
    // The handler saw the Escape before the exit was requested, so an app can still react to that
    // key while running normally.
    EXPECT_FALSE(app->exitRequestedInKeyHandler);
    EXPECT_TRUE(isExitRequested());
}

TEST_F(InputTest, ResizeReachesTheAppAndTheSize) {
    notifyWindowResized(800, 600);
    ASSERT_EQ(app->seen.size(), 1u);
    EXPECT_EQ(app->seen[0].handler, "resized");
    EXPECT_EQ(app->seen[0].x, 800);
    EXPECT_EQ(getWidth(), 800);
    EXPECT_EQ(getHeight(), 600);
    // A zero size is passed on as it is, so code that divides by the width or height has to expect
    // it.
    notifyWindowResized(0, 0); // minimised
    EXPECT_EQ(getWidth(), 0);
}

TEST_F(InputTest, FinishingTheAppUnregistersItsHandlers) {
    finishApp();
    // Zero holds only if nothing else listens to these events, so a test that adds its own
    // listener has to remove it.
    EXPECT_EQ(events().keyPressed.size(), 0u);
    EXPECT_EQ(events().mouseMoved.size(), 0u);
    notifyKeyPressed(KeyEscape);
    notifyMouseMoved(3, 3);
    EXPECT_TRUE(app->pressed.empty());
    EXPECT_TRUE(app->seen.empty());
    EXPECT_EQ(getMouseX(), 3); // the platform's state still follows
}

TEST_F(InputTest, AnAppFinishedDuringANotificationIsNotCalledByItAnyMore) {
    // An earlier listener ends the app; the notification still runs the listeners it began
    // with, but the app's own must not reach an app that is no longer running.
    const int id = events().keyPressed.add([](KeyEventArgs&) { finishApp(); }, PriorityEarly);
    notifyKeyPressed('q');
    // The test registered this listener, not the app, so it is removed by its id. Left behind, it
    // would finish the app at the next key press of a later test in the same process.
    events().keyPressed.remove(id);
    EXPECT_EQ(getApp(), nullptr);
    EXPECT_TRUE(app->pressed.empty());
}

TEST_F(InputTest, ResetInputForgetsHeldKeysButtonsAndThePointer) {
    // Both coordinates differ from zero, so the checks below can tell a pointer that was reset
    // from one that was never set.
    notifyMousePressed(7, 8, MouseButtonLeft);
    notifyKeyPressed('x');
    resetInput();
    EXPECT_FALSE(getMousePressed(AnyMouseButton));
    EXPECT_FALSE(getKeyPressed(AnyKey));
    EXPECT_EQ(getMouseX(), 0);
    EXPECT_EQ(getMouseY(), 0);
}

} // namespace
