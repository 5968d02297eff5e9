// The real swarm program, watched and driven from outside like a person at the screen would:
// a private X server, xdotool for the pointer and keys, the window's pixels for everything
// the program shows. The overlay's numbers are read from the picture, glyph by glyph.
#include "other_window.h"
#include "ring.h"
#include "x_session.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <thread>

namespace {

const std::string worldCreated = "[notice ] PhysicsWorld:: - world created -";

int countLines(const std::string& text, const std::string& wanted) {
    std::istringstream lines(text);
    int n = 0;
    for (std::string line; std::getline(lines, line);) {
        n += line == wanted;
    }
    return n;
}

class SwarmE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.running()) << server.failure();
        // Off where the window will be: the program must see no pointer until a test moves it.
        server.run("xdotool mousemove --sync " + std::to_string(XServer::screenWidth - 5) + " " +
                   std::to_string(XServer::screenHeight - 5));
        run = std::make_unique<SwarmRun>(server, std::vector<std::string>{SWARM_BINARY});
        ASSERT_FALSE(run->waitForWindow(Seconds(20)).empty()) << "no window; stderr:\n"
                                                              << run->standardError();
        // Running: the overlay has been drawn at least once.
        ASSERT_TRUE(waitUntil(
            [&] { return readOverlay().size() == 6 && lastOverlay[0] == "Press [c] for circles"; },
            Seconds(20)))
            << "overlay never readable; last read:\n"
            << join(lastOverlay);
    }

    std::vector<std::string> readOverlay() {
        lastPicture = run->capture();
        lastOverlay = run->overlay(lastPicture);
        return lastOverlay;
    }

    // Polls the picture until the bodies' median distance from (x, y) lies in [low, high].
    bool ringSettles(float x, float y, float low, float high, Seconds timeout) {
        const bool settled = ring.settles(x, y, low, high, timeout);
        lastPicture = ring.lastPicture;
        lastMedian = ring.lastMedian;
        return settled;
    }

    XServer server;
    std::unique_ptr<SwarmRun> run;
    RingWatch ring{[this] { return run->capture(); }};
    Picture lastPicture;
    std::vector<std::string> lastOverlay;
    float lastMedian = 0.0f;
};

TEST_F(SwarmE2E, StartsWith200BodiesNoJointsAPlausibleRateAndOneCreationNotice) {
    const std::vector<std::string> first = lastOverlay;
    EXPECT_EQ(first[1], "Press [b] for blocks");
    EXPECT_EQ(first[2], "Total Bodies: 200");
    EXPECT_EQ(first[3], "Total Joints: 0");
    EXPECT_EQ(first[4], "");

    // The meter settles on the rate of the last two seconds. Paced (by vertical sync, or
    // where the swap does not wait, as under Xvfb, by the loop at the screen's 60 Hz), frames
    // start at most 60 / 0.9 = 66.7 times a second: after a frame that ends within a tenth of
    // its period the loop starts the next at once. Unpaced, this scene runs at over 100. A
    // busy machine only slows frames down, so the lower bound stays low.
    std::smatch m;
    const std::regex fps("FPS: (\\d+\\.\\d)");
    std::this_thread::sleep_for(Seconds(2.5));
    const std::vector<std::string> later = readOverlay();
    ASSERT_TRUE(std::regex_match(later[5], m, fps)) << join(later);
    const double rate = std::stod(m[1]);
    EXPECT_GE(rate, 5.0);
    EXPECT_LE(rate, 70.0);
    EXPECT_EQ(later[2], "Total Bodies: 200");
    EXPECT_EQ(later[3], "Total Joints: 0");

    EXPECT_EQ(countLines(run->standardOutput(), worldCreated), 1) << run->standardOutput();
}

TEST_F(SwarmE2E, BodiesRingThePointerAt200AndAt300WhileAButtonIsHeld) {
    const auto g = run->geometry();
    ASSERT_TRUE(g);
    const int px = g->width / 2, py = g->height / 2;
    run->movePointer(px, py);
    EXPECT_TRUE(ringFollowsTheButton(
        ring, px, py, [&](bool held) { held ? run->pressButton(1) : run->releaseButton(1); },
        Seconds(20)));
}

TEST_F(SwarmE2E, BeforeAnyMouseEventTheSwarmGathersRoundTheTopLeftCorner) {
    // The bodies start at the centre, 734 pixels from the corner; they settle round it, with
    // hardly any left far out.
    double farShare = 1.0;
    EXPECT_TRUE(waitUntil(
        [&] {
            lastPicture = run->capture();
            const std::vector<float> d = distancesFrom(lastPicture, bodyColors, 0, 0);
            lastMedian = median(d);
            const auto far = std::count_if(d.begin(), d.end(), [](float v) { return v > 450.0f; });
            farShare = d.empty() ? 1.0 : static_cast<double>(far) / static_cast<double>(d.size());
            return lastMedian >= 140 && lastMedian <= 260 && farShare < 0.1;
        },
        Seconds(20), Seconds(0.2)))
        << "median distance " << lastMedian << ", share beyond 450 pixels " << farShare;
}

TEST_F(SwarmE2E, KeysCAndBAddBodiesAtThePointer) {
    const int px = 900, py = 400;
    run->movePointer(px, py);
    // Once the swarm has formed it keeps the pointer's surroundings clear.
    auto near = [&](int hex, int reach) {
        return lastPicture.countColor(hex, px - reach, py - reach, px + reach, py + reach);
    };
    ASSERT_TRUE(ringSettles(px, py, 150, 250, Seconds(20))) << "median distance " << lastMedian;
    ASSERT_TRUE(waitUntil(
        [&] {
            lastPicture = run->capture();
            return near(circleColor, 60) + near(rectColor, 60) == 0;
        },
        Seconds(20)));

    run->key("c", 20);
    lastPicture = run->capture();
    const int circlesNear = near(circleColor, 60);
    run->key("b", 20);
    lastPicture = run->capture();
    const int rectsNear = near(rectColor, 60);
    EXPECT_GT(circlesNear, 0) << "no circle near the pointer right after the c presses";
    EXPECT_GT(rectsNear, 0) << "no rectangle near the pointer right after the b presses";

    EXPECT_TRUE(waitUntil([&] { return bodiesShown(readOverlay()) == 240; }, Seconds(10)))
        << join(lastOverlay);
    EXPECT_EQ(lastOverlay[3], "Total Joints: 0");
}

// Keys held as another window takes the focus were let go then, as on the page: held on once
// the focus is back, their repeats add nothing (the window system repeats the last pressed).
// Let go and pressed again, a key adds a body, even when it was let go while the focus was away.
TEST_F(SwarmE2E, KeysHeldThroughALossOfFocusAddNothingMoreOnceTheFocusIsBack) {
    // Off the program's window, which stays under the pointer.
    OtherWindow other(server.display().c_str(), XServer::screenWidth - 100,
                      XServer::screenHeight - 100);
    ASSERT_TRUE(waitUntil([&] { return other.viewable(); }, Seconds(10)));
    const auto focusBack = [&] { server.run("xdotool windowfocus --sync " + run->window()); };
    // The count once the bodies pressed for have all come.
    const auto steadyBodies = [&] {
        int bodies = -1;
        waitUntil(
            [&] {
                const int before = bodies;
                bodies = bodiesShown(readOverlay());
                return bodies == before;
            },
            Seconds(10), Seconds(0.5));
        return bodies;
    };
    run->movePointer(640, 360);
    focusBack();
    server.run("xdotool keydown c keydown b");
    ASSERT_TRUE(waitUntil([&] { return bodiesShown(readOverlay()) > 210; }, Seconds(10)))
        << "c and b held add no bodies:\n"
        << join(lastOverlay);
    other.takeFocus();
    const int atLoss = steadyBodies();
    focusBack();
    std::this_thread::sleep_for(Seconds(2));
    EXPECT_EQ(bodiesShown(readOverlay()), atLoss) << "c and b held through the loss of focus:\n"
                                                  << join(lastOverlay);

    server.run("xdotool keyup b keyup c");
    // The program asks the window system once a frame whether such a key is still down, so a
    // key let go and pressed again within one frame reads as held on. A person's fingers take
    // many frames; xdotool's, with the program's frames slowed by a loaded machine, may not.
    std::this_thread::sleep_for(Seconds(1));
    run->key("c");
    std::vector<std::string> seen;
    EXPECT_TRUE(run->waitForBodies(atLoss + 1, Seconds(10), seen))
        << "c let go and pressed again:\n"
        << join(seen);

    const int before = steadyBodies();
    server.run("xdotool keydown c");
    other.takeFocus();
    server.run("xdotool keyup c");
    const int away = steadyBodies();
    EXPECT_GE(away, before + 1);
    focusBack();
    run->key("c");
    EXPECT_TRUE(run->waitForBodies(away + 1, Seconds(10), seen))
        << "c let go while the focus was away, then pressed:\n"
        << join(seen);
}

TEST_F(SwarmE2E, TTogglesFullScreenAndBack) {
    // Away from the corner, where a position reset to (0, 0) would look restored.
    run->moveWindow(137, 91);
    const auto windowed = run->geometry();
    ASSERT_TRUE(windowed);
    EXPECT_EQ(windowed->x, 137);
    EXPECT_EQ(windowed->y, 91);
    EXPECT_EQ(windowed->width, 1280);
    EXPECT_EQ(windowed->height, 720);
    EXPECT_FALSE(windowed->overrideRedirect);

    run->key("t");
    std::optional<WindowGeometry> g;
    EXPECT_TRUE(waitUntil(
        [&] {
            g = run->geometry();
            return g && g->width == XServer::screenWidth && g->height == XServer::screenHeight;
        },
        Seconds(10)));
    // Without a window manager, a full-screen window leaves the manager out altogether.
    ASSERT_TRUE(g);
    EXPECT_EQ(g->x, 0);
    EXPECT_EQ(g->y, 0);
    EXPECT_TRUE(g->overrideRedirect);
    // The program draws on at the new size: the overlay still reads.
    EXPECT_TRUE(waitUntil([&] { return bodiesShown(readOverlay()) == 200; }, Seconds(10)))
        << join(lastOverlay);

    // Back to windowed where it was before: the earlier size and position come back, since
    // a window stuck at the screen's size after leaving full screen reads as broken.
    run->key("t");
    EXPECT_TRUE(waitUntil(
        [&] {
            g = run->geometry();
            return g && !g->overrideRedirect && g->width == windowed->width &&
                   g->height == windowed->height;
        },
        Seconds(10)));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->width, 1280);
    EXPECT_EQ(g->height, 720);
    EXPECT_EQ(g->x, windowed->x);
    EXPECT_EQ(g->y, windowed->y);
    EXPECT_TRUE(waitUntil([&] { return bodiesShown(readOverlay()) == 200; }, Seconds(10)))
        << join(lastOverlay);
}

// --- What the desktop shows of it -----------------------------------------------------------

// The StartupWMClass of the desktop entry that the build writes (cmake/Package.cmake).
std::string startupWmClass() {
    std::ifstream entry(SWARM_DESKTOP_ENTRY);
    for (std::string line; std::getline(entry, line);) {
        if (line.rfind("StartupWMClass=", 0) == 0) {
            return line.substr(line.find('=') + 1);
        }
    }
    return {};
}

// A dock groups the window with its launcher when the window's class is the one the desktop
// entry names, and shows the window's icon: the program's own, as rendered for the icon theme,
// pixel for pixel at each size the program carries. The title stays empty.
TEST_F(SwarmE2E, TheWindowHasTheDesktopEntrysClassTheIconAndNoTitle) {
    const std::string wmClass = startupWmClass();
    ASSERT_FALSE(wmClass.empty()) << SWARM_DESKTOP_ENTRY << " names no StartupWMClass";
    EXPECT_EQ(run->property("WM_CLASS"), "\"" + wmClass + "\", \"" + wmClass + "\"");
    EXPECT_EQ(run->property("WM_NAME"), "");
    EXPECT_EQ(run->property("_NET_WM_NAME"), "");

    const std::vector<IconPicture> icon = run->icon();
    std::vector<int> sizes;
    for (const IconPicture& image : icon) {
        sizes.push_back(image.width);
        ASSERT_EQ(image.height, image.width);
        const std::string png =
            std::string(SWARM_ICON_DIR) + "/swarm-" + std::to_string(image.width) + ".png";
        const IconPicture rendered = readPng(png);
        ASSERT_EQ(rendered.width, image.width) << png;
        EXPECT_TRUE(rendered.argb == image.argb)
            << "the " << image.width << " px image differs from " << png;
    }
    EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64}));
}

// --- Ending -------------------------------------------------------------------------------

struct Ending {
    const char* name;
    int signal; // 0: the Escape key
};

void PrintTo(const Ending& e, std::ostream* os) {
    *os << e.name;
}

class SwarmEnding : public SwarmE2E, public ::testing::WithParamInterface<Ending> {};

TEST_P(SwarmEnding, EndsWithStatus0AfterExactlyOneCreationNotice) {
    if (GetParam().signal == 0) {
        run->key("Escape");
    } else {
        run->signal(GetParam().signal);
    }
    const std::optional<int> status = run->waitForExit(Seconds(15));
    ASSERT_TRUE(status) << "still running";
    ASSERT_TRUE(WIFEXITED(*status)) << "killed by signal " << WTERMSIG(*status) << "; stderr:\n"
                                    << run->standardError();
    EXPECT_EQ(WEXITSTATUS(*status), 0) << run->standardError();
    EXPECT_EQ(run->standardOutput(), worldCreated + "\n");
}

INSTANTIATE_TEST_SUITE_P(Ways, SwarmEnding,
                         ::testing::Values(Ending{"Escape", 0}, Ending{"SIGTERM", SIGTERM},
                                           Ending{"SIGINT", SIGINT}, Ending{"SIGHUP", SIGHUP},
                                           Ending{"SIGQUIT", SIGQUIT}, Ending{"SIGABRT", SIGABRT}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
