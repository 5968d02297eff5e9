// The loop on the null backend's window: frame order, the app's lifetime, the pacer, signals,
// Escape, the close control, a minimised framebuffer.
#include "core/context.h"
#include "draw/draw_hooks.h"
#include "platform/null/null_platform.h"
#include "stage/events.h"
#include "stage/frame_rate.h"
#include "stage/graphics.h"
#include "stage/input.h"
#include "stage/log.h"
#include "stage/text.h"
#include "window_fixture.h"

#include <EGL/egl.h>
#include <GL/gl.h>
#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <sys/time.h>
#include <thread>
#include <vector>

namespace {

using namespace stage;

// Writes down every call; optionally raises a signal in setup or in the update of a frame.
class LoopApp : public BaseApp {
public:
    std::vector<std::string>& calls;
    int signalInSetup = 0;
    int signalInUpdate = 0;
    int signalFrame = 0; // the update (counted from 1) that raises it
    bool* destroyedWithContext = nullptr;

    explicit LoopApp(std::vector<std::string>& log) : calls(log) {}
    ~LoopApp() override {
        calls.push_back("destroyed");
        if (destroyedWithContext) {
            *destroyedWithContext = hasWindow() && eglGetCurrentContext() != EGL_NO_CONTEXT;
        }
    }

    void setup() override {
        calls.push_back("setup");
        if (signalInSetup) {
            std::raise(signalInSetup);
        }
    }
    void update() override {
        calls.push_back("update");
        ++updates;
        visibleInUpdate.push_back(null::window().open && null::window().shown);
        if (signalInUpdate && updates == signalFrame) {
            std::raise(signalInUpdate);
            calls.push_back("update after the signal");
        }
    }
    void draw() override {
        calls.push_back("draw");
        visibleInDraw.push_back(null::window().open && null::window().shown);
        rateInDraw.push_back(getFrameRate());
    }
    void exit() override { calls.push_back("exit"); }
    void keyPressed(int key) override {
        calls.push_back("key " + std::to_string(key));
        exitRequestedInKeyHandler = isExitRequested();
    }

    int updates = 0;
    std::vector<bool> visibleInUpdate, visibleInDraw;
    std::vector<float> rateInDraw;
    bool exitRequestedInKeyHandler = false;
};

using Calls = std::vector<std::string>;

class LoopTest : public WindowTest {
protected:
    Calls calls;
    std::vector<std::string> logged;

    void SetUp() override {
        WindowTest::SetUp();
        setLogLevel(LogLevel::Verbose);
        setLogSink([this](LogLevel, const std::string&, const std::string& message) {
            logged.push_back(message);
        });
    }
    void TearDown() override {
        WindowTest::TearDown();
        setLogSink(nullptr);
        setLogLevel(LogLevel::Notice);
    }

    // Starts an app this test keeps only a weak reference to.
    std::weak_ptr<LoopApp> start(const std::function<void(LoopApp&)>& configure = {}) {
        auto app = std::make_shared<LoopApp>(calls);
        if (configure) {
            configure(*app);
        }
        startApp(app);
        return app;
    }
};

bool handlerIsDefault(int signal) {
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    return current.sa_handler == SIG_DFL;
}

TEST_F(LoopTest, SetupOnceThenUpdateBeforeDrawEveryFrameThenExitOnceAndRelease) {
    const std::weak_ptr<LoopApp> app = start();
    EXPECT_EQ(calls, (Calls{"setup"}));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(stepApp());
    }
    EXPECT_EQ(calls, (Calls{"setup", "update", "draw", "update", "draw", "update", "draw"}));
    EXPECT_EQ(getFrameNum(), 3u);
    EXPECT_FALSE(app.expired()); // the platform holds it

    calls.clear();
    finishApp();
    finishApp();
    EXPECT_EQ(calls, (Calls{"exit", "destroyed"}));
    EXPECT_TRUE(app.expired());
    EXPECT_EQ(getApp(), nullptr);
    EXPECT_EQ(events().update.size(), 0u);
    EXPECT_EQ(events().keyPressed.size(), 0u); // the Escape listener too
}

TEST_F(LoopTest, TheAppIsDestroyedWhileItsGlContextStillExists) {
    bool withContext = false;
    start([&](LoopApp& a) { a.destroyedWithContext = &withContext; });
    stepApp();
    finishApp();
    EXPECT_TRUE(withContext);
}

TEST_F(LoopTest, TheWindowIsShownAfterTheFirstUpdateBeforeTheFirstDraw) {
    destroyWindow();
    WindowSettings visible;
    openWindow(visible);
    const std::weak_ptr<LoopApp> weak = start();
    stepApp();
    stepApp();
    const auto app = weak.lock();
    ASSERT_TRUE(app);
    EXPECT_EQ(app->visibleInUpdate, (std::vector<bool>{false, true}));
    EXPECT_EQ(app->visibleInDraw, (std::vector<bool>{true, true}));
}

TEST_F(LoopTest, AHiddenWindowStaysHidden) {
    const std::weak_ptr<LoopApp> weak = start();
    stepApp();
    stepApp();
    EXPECT_EQ(weak.lock()->visibleInDraw, (std::vector<bool>{false, false}));
}

TEST_F(LoopTest, TheFrameRateReadsSixtyInTheFirstFrameAndNeverZero) {
    const std::weak_ptr<LoopApp> weak = start();
    for (int i = 0; i < 5; ++i) {
        stepApp();
    }
    const std::vector<float> rates = weak.lock()->rateInDraw;
    ASSERT_EQ(rates.size(), 5u);
    EXPECT_EQ(rates[0], 60.0f);
    for (float rate : rates) {
        EXPECT_GT(rate, 0.0f);
    }
}

TEST_F(LoopTest, ASecondAppInTheSameProcessStartsWithAFreshFrameRateMeter) {
    // The first app's frames are 40 ms apart, so its meter reads about 25, not 60.
    start();
    for (int i = 0; i < 4; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        stepApp();
    }
    ASSERT_LT(getFrameRate(), 50.0f);
    finishApp();

    const std::weak_ptr<LoopApp> second = start();
    stepApp();
    const std::vector<float> rates = second.lock()->rateInDraw;
    ASSERT_EQ(rates.size(), 1u);
    EXPECT_EQ(rates[0], 60.0f) << "the first frame showed the earlier app's rate";
}

// Notes when each update starts and ends the run after `frames` of them.
class TimedApp : public BaseApp {
public:
    TimedApp(std::vector<double>& starts, std::size_t frames) : starts(starts), frames(frames) {}
    void update() override {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        starts.push_back(std::chrono::duration<double>(now).count());
        if (starts.size() == frames) {
            requestExit();
        }
    }

private:
    std::vector<double>& starts;
    std::size_t frames;
};

TEST_F(LoopTest, WithVerticalSyncOnRunAppHoldsFramesToTheRefreshRate) {
    // A pbuffer's swap waits for no refresh, so what holds the frames is the loop's own pacing
    // at the monitor's rate. A frame may start up to a tenth of a period early; a busy machine
    // only makes frames longer.
    const double rate = null::monitorRefreshRate;
    ASSERT_TRUE(getVerticalSync());
    std::vector<double> starts;
    runApp(new TimedApp(starts, 13));
    ASSERT_EQ(starts.size(), 13u);
    EXPECT_GE(starts.back() - starts.front(), 12 * 0.9 / rate);
}

TEST_F(LoopTest, ThePacersPeriodIsOneRefreshOfTheMonitor) {
    // Where the swap does not wait, as a pbuffer's, the pacer alone holds frames to the
    // refresh: a longer period slows every frame, a shorter one lets them run ahead. The
    // pacer is read where the loop keeps it, since timing frames on a busy machine bounds
    // their period from below only.
    const double period = 1.0 / null::monitorRefreshRate;
    FramePacer& pacer = detail::context().loop.pacer;
    pacer.setRate(1000); // as another monitor might have left it
    start();
    EXPECT_DOUBLE_EQ(1.0 / pacer.getRate(), period) << "after startApp";
    toggleFullscreen();
    EXPECT_DOUBLE_EQ(1.0 / pacer.getRate(), period) << "in full screen";
    toggleFullscreen();
    EXPECT_DOUBLE_EQ(1.0 / pacer.getRate(), period) << "back in a window";
}

TEST_F(LoopTest, EscapeEndsTheLoopAfterTheAppsKeyHandler) {
    const std::weak_ptr<LoopApp> weak = start();
    ASSERT_TRUE(stepApp());
    notifyKeyPressed('e');
    ASSERT_TRUE(stepApp());
    notifyKeyPressed(KeyEscape);
    EXPECT_FALSE(weak.lock()->exitRequestedInKeyHandler);
    EXPECT_FALSE(stepApp());
    finishApp();
    EXPECT_EQ(calls, (Calls{"setup", "update", "draw", "key 101", "update", "draw", "key 27",
                            "exit", "destroyed"}));
}

TEST_F(LoopTest, TheWindowsCloseControlEndsTheLoop) {
    start();
    ASSERT_TRUE(stepApp());
    null::Event close;
    close.kind = null::Event::Kind::Closed;
    null::post(close);
    null::deliverPosted(); // between two frames, as a window system may set it
    EXPECT_FALSE(stepApp());
    EXPECT_TRUE(isExitRequested());
    finishApp();
    EXPECT_EQ(calls, (Calls{"setup", "update", "draw", "exit", "destroyed"}));
}

class SignalTest : public LoopTest, public ::testing::WithParamInterface<int> {};

TEST_P(SignalTest, ASignalDuringAFrameEndsTheLoopAfterThatFrame) {
    const int signal = GetParam();
    start([&](LoopApp& a) {
        a.signalInUpdate = signal;
        a.signalFrame = 2;
    });
    EXPECT_TRUE(stepApp());
    EXPECT_FALSE(stepApp());
    EXPECT_FALSE(stepApp());
    finishApp();
    EXPECT_EQ(calls, (Calls{"setup", "update", "draw", "update", "update after the signal", "draw",
                            "exit", "destroyed"}));
    for (int s : {SIGTERM, SIGQUIT, SIGINT, SIGHUP, SIGABRT}) {
        EXPECT_TRUE(handlerIsDefault(s)) << s;
    }
    const std::string name = signal == SIGTERM   ? "SIGTERM"
                             : signal == SIGQUIT ? "SIGQUIT"
                             : signal == SIGINT  ? "SIGINT"
                             : signal == SIGHUP  ? "SIGHUP"
                                                 : "SIGABRT";
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find(name), std::string::npos) << logged[0];
}

INSTANTIATE_TEST_SUITE_P(TerminationSignals, SignalTest,
                         ::testing::Values(SIGTERM, SIGQUIT, SIGINT, SIGHUP, SIGABRT));

TEST_F(LoopTest, ASignalDuringSetupEndsTheLoopBeforeTheFirstFrame) {
    start([](LoopApp& a) { a.signalInSetup = SIGTERM; });
    EXPECT_TRUE(isExitRequested());
    EXPECT_FALSE(stepApp());
    finishApp();
    EXPECT_EQ(calls, (Calls{"setup", "exit", "destroyed"}));
    EXPECT_TRUE(handlerIsDefault(SIGTERM));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("SIGTERM"), std::string::npos);
}

// The defaults that a handled signal left are for the shutdown that follows; the next app of
// the process gets the handlers back, and its own signal ends its run the same way.
TEST_F(LoopTest, AnAppStartedAfterASignalEndsOnItsOwnSignalToo) {
    start([](LoopApp& a) { a.signalInSetup = SIGTERM; });
    EXPECT_FALSE(stepApp());
    finishApp();
    calls.clear();
    logged.clear();
    start([](LoopApp& a) { a.signalInSetup = SIGHUP; }); // the system's default would end us
    EXPECT_TRUE(isExitRequested());
    EXPECT_FALSE(stepApp());
    finishApp();
    EXPECT_EQ(calls, (Calls{"setup", "exit", "destroyed"}));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("SIGHUP"), std::string::npos) << logged[0];
}

// A program with a SIGALRM handler of its own (libFuzzer's time-out, say) keeps its timer: the
// loop's wait for the display does not take it over.
volatile std::sig_atomic_t ownAlarms = 0;

TEST_F(LoopTest, AProgramsOwnAlarmStillRingsWhileTheLoopRuns) {
    struct sigaction own {
    }, before{};
    own.sa_handler = [](int) { ownAlarms = ownAlarms + 1; };
    sigemptyset(&own.sa_mask);
    sigaction(SIGALRM, &own, &before);
    itimerval timer{};
    timer.it_value.tv_usec = 100000; // once, in 0.1 s
    setitimer(ITIMER_REAL, &timer, nullptr);
    start();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < until) {
        ASSERT_TRUE(stepApp());
    }
    finishApp();
    sigaction(SIGALRM, &before, nullptr);
    EXPECT_EQ(ownAlarms, 1);
}

TEST_F(LoopTest, RunAppOwnsARawAppRunsItToTheSignalAndReturnsZero) {
    auto* app = new LoopApp(calls);
    app->signalInUpdate = SIGTERM;
    app->signalFrame = 3;
    EXPECT_EQ(runApp(app), 0);
    EXPECT_EQ(calls.back(), "destroyed");
    EXPECT_EQ(calls[calls.size() - 2], "exit");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "update"), 3);
    EXPECT_EQ(getApp(), nullptr);
}

// The whole life of a program, in a child process: its exit runs stage's shutdown.
TEST(RunDeathTest, AProgramEndedByASignalExitsNormallyWithNothingOnStderr) {
    EXPECT_EXIT(
        {
            WindowSettings settings;
            settings.visible = false;
            setupOpenGL(settings);
            Calls calls;
            auto* app = new LoopApp(calls);
            app->signalInUpdate = SIGTERM;
            app->signalFrame = 2;
            const int result = runApp(app);
            std::exit(result == 0 && calls.back() == "destroyed" ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "^$");
}

TEST_F(LoopTest, AMinimisedWindowKeepsUpdatingWithoutDrawing) {
    start();
    iconifyWindow();
    notifyWindowResized(0, 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(stepApp());
    }
    restoreWindow();
    notifyWindowResized(1280, 720);
    ASSERT_TRUE(stepApp());
    EXPECT_EQ(calls, (Calls{"setup", "update", "update", "update", "update", "draw"}));
    EXPECT_EQ(getFrameNum(), 4u);
}

TEST_F(LoopTest, StepAppWithoutAnAppOrAWindowDoesNothing) {
    EXPECT_FALSE(stepApp());
    start();
    destroyWindow();
    EXPECT_FALSE(stepApp());
    finishApp();
    EXPECT_EQ(calls, (Calls{"setup", "exit", "destroyed"}));
}

TEST_F(LoopTest, StartingAnotherAppFinishesTheFirst) {
    const std::weak_ptr<LoopApp> first = start();
    const std::weak_ptr<LoopApp> second = start();
    EXPECT_TRUE(first.expired());
    EXPECT_FALSE(second.expired());
    EXPECT_EQ(calls, (Calls{"setup", "exit", "destroyed", "setup"}));
    EXPECT_EQ(events().update.size(), 1u);
}

// What one frame's drawing looks like from the app: the picture starts cleared to the
// background and in the default view, the frame's shapes reach GL before the swap, a push left
// without its pop is reported and undone, and the text the page may show is that frame's.
class FrameApp : public BaseApp {
public:
    int frame = 0;
    std::vector<int> backgroundAtDraw; // the top-left pixel as draw() found it, 0xRRGGBB
    std::vector<float> offsetAtDraw;   // the current matrix's x offset as draw() found it
    std::uint64_t drawCallsBeforeSwap = 0;

    void update() override { drawCallsBeforeSwap = getDrawCallCount(); }
    void draw() override {
        ++frame;
        unsigned char pixel[3] = {};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, getHeight() - 1, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, pixel);
        backgroundAtDraw.push_back(pixel[0] << 16 | pixel[1] << 8 | pixel[2]);
        offsetAtDraw.push_back(getCurrentMatrix()[12]);
        if (frame == 1) {
            pushStyle(); // and no pop
            setHexColor(0xff0000);
            drawCircle(0.0f, 0.0f, 30.0f); // over the top-left pixel
        } else {
            drawBitmapString("frame " + std::to_string(frame), 10.0f, 20.0f);
            drawBitmapString("and more", 10.0f, 40.0f);
        }
        translate(40.0f, 0.0f);
    }
};

TEST_F(LoopTest, AFrameDrawsFromACleanStartAndLeavesNothingForTheNext) {
    auto app = std::make_shared<FrameApp>();
    startApp(app);
    backgroundHex(0x336699);
    ASSERT_TRUE(stepApp());
    EXPECT_GT(getDrawCallCount(), app->drawCallsBeforeSwap) << "the frame's circle was not drawn";
    EXPECT_EQ(getStyleDepth(), 0);
    EXPECT_EQ(logged,
              (std::vector<std::string>{
                  "1 pushStyle without popStyle at the end of the frame: the stack is reset"}));
    ASSERT_TRUE(stepApp());
    ASSERT_TRUE(stepApp());
    EXPECT_EQ(app->backgroundAtDraw, (std::vector<int>{0x336699, 0x336699, 0x336699}));
    EXPECT_EQ(app->offsetAtDraw, (std::vector<float>{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(detail::bitmapTextDrawn(), "frame 3\nand more");
}

} // namespace
