// The Windows program (scripts/windows.sh) under Wine on a private Xvfb, watched and driven
// from outside as the desktop's end-to-end tests watch the Linux one: xdotool for the pointer
// and keys, the window's pixels for everything it shows. Where Wine differs from a real
// Windows desktop the test says so.
#include "compare.h"
#include "ring.h"
#include "windows_build.h"
#include "wine_slot.h"
#include "x_session.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

#ifndef SWARM_SCENE_PICTURE
#error "SWARM_SCENE_PICTURE must name the program that draws the saved scene natively"
#endif
#ifndef SWARM_WINE_SLOTS_DIR
#error "SWARM_WINE_SLOTS_DIR must name the folder of the Wine prefixes"
#endif

namespace {

const std::string& build = windowsBuild;
const std::string& program = windowsProgram;
const std::string watched = build + "/tests/windows/swarm_watched.exe";
const std::string helper = build + "/tests/windows/desktop_helper.exe";
// The window class of GLFW's windows on Windows.
const std::string glfwWindowClass = "GLFW30";
const std::string randomValues = build + "/tests/windows/random_values.exe";
const std::string consoleEvent = build + "/tests/windows/console_event.exe";

const std::string worldCreated = "[notice ] PhysicsWorld:: - world created -";

// A file of this machine as a Windows program under Wine names it.
std::string windowsPath(const std::string& path) {
    std::string windows = "Z:" + path;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    return windows;
}

// What GLFW says when Wine gives it no window at all, before anything of the program's own
// has run: its hidden helper window is the first that a GLFW program makes.
const std::string wineMadeNoWindow = "Failed to create helper window";

class WindowsProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fileExists(program)) << program << " is missing: run scripts/windows.sh";
        ASSERT_TRUE(server.running()) << server.failure();
        slot = std::make_unique<WineSlot>(server, SWARM_WINE_SLOTS_DIR);
        ASSERT_TRUE(slot->ready()) << slot->failure();
        // Off where the window will be, so that the program sees no pointer until a test
        // moves it (and so that no later move is to where the pointer already is, which
        // xdotool's --sync waits on for long).
        server.run("xdotool mousemove --sync " + std::to_string(XServer::screenWidth - 5) + " " +
                   std::to_string(XServer::screenHeight - 5));
    }

    // Starts `binary` under Wine with `arguments` and waits until its overlay reads. Wine's
    // start on a busy machine has been seen to give the program no window at all (GLFW's
    // first, its hidden helper window, failing): the outside world's failure, not the
    // program's, so Wine is started again and the program with it, said on standard error,
    // twice at most. Any other failure to show a window is the program's.
    void start(const std::string& binary = program,
               const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> command = {"wine", binary};
        command.insert(command.end(), arguments.begin(), arguments.end());
        for (int attempt = 1;; ++attempt) {
            run = std::make_unique<SwarmRun>(server, command);
            // A program that cannot start says so on standard error, and may then take long
            // to leave Wine.
            waitUntil(
                [&] {
                    return !run->waitForWindow(Seconds(0)).empty() || run->ended() ||
                           run->standardError().find("stage: ") != std::string::npos;
                },
                Seconds(30), Seconds(0.1));
            const std::string said = run->standardError();
            if (!run->window().empty() || attempt == 3 ||
                said.find(wineMadeNoWindow) == std::string::npos) {
                break;
            }
            std::fprintf(stderr,
                         "windows_test: Wine gave the program no window (%s); Wine is "
                         "started again and the program with it\n",
                         said.substr(0, said.find('\n')).c_str());
            run.reset();
            ASSERT_TRUE(slot->restart()) << slot->failure();
        }
        ASSERT_FALSE(run->window().empty()) << "no window; stderr:\n" << run->standardError();
        ASSERT_TRUE(waitUntil(
            [&] { return readOverlay().size() == 6 && lastOverlay[0] == "Press [c] for circles"; },
            Seconds(30)))
            << "overlay never readable; last read:\n"
            << join(lastOverlay);
    }

    // Wine draws the window's frame itself: the program's pixels are the client area's, found
    // again each time since full screen moves it.
    Picture capture() {
        const auto area = clientArea(server, run->window());
        if (!area) {
            return {};
        }
        client = *area;
        const Picture whole = run->capture();
        if (whole.width < client.x + client.width || whole.height < client.y + client.height) {
            return {};
        }
        return whole.crop(client.x, client.y, client.width, client.height);
    }

    // Follows the running program whose executable is `name` from inside Wine, for its exit
    // code (exitCode).
    void watchExit(const std::string& name) {
        exitWatch = std::make_unique<SwarmRun>(
            server, std::vector<std::string>{"wine", helper, "watch", name});
        ASSERT_TRUE(waitUntil(
            [&] {
                return exitWatch->standardOutput().find("watching") != std::string::npos ||
                       exitWatch->ended();
            },
            Seconds(30)));
        ASSERT_NE(exitWatch->standardOutput().find("watching"), std::string::npos)
            << exitWatch->standardError();
    }

    // The watched program's exit code as Windows gives it, once it has ended; nothing within
    // the timeout. The status that Wine's process leaves on Linux is not it: see
    // desktop_helper.cpp.
    std::optional<unsigned long> exitCode(Seconds timeout) {
        std::optional<unsigned long> code;
        waitUntil(
            [&] {
                std::smatch m;
                const std::string out = exitWatch->standardOutput();
                if (std::regex_search(out, m, std::regex("exit (\\d+)"))) {
                    code = std::stoul(m[1]);
                }
                return code.has_value();
            },
            timeout);
        return code;
    }

    std::vector<std::string> readOverlay() {
        lastPicture = capture();
        lastOverlay = run->overlay(lastPicture);
        return lastOverlay;
    }

    // The pointer to client pixel (x, y).
    void movePointer(int x, int y) {
        const auto area = clientArea(server, run->window());
        ASSERT_TRUE(area);
        run->movePointer(area->x + x, area->y + y);
    }

    // What the desktop helper prints (its standard output and error), run in the slot's
    // prefix. Through a file: Wine's own processes would hold a pipe open.
    std::string helperSays(const std::string& arguments) {
        const std::string file =
            std::string(SWARM_WINE_SLOTS_DIR) + "/helper-" + std::to_string(::getpid()) + ".out";
        server.run("wine '" + helper + "' " + arguments + " </dev/null >'" + file + "' 2>&1");
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        std::remove(file.c_str());
        std::string said = text.str();
        said.erase(std::remove(said.begin(), said.end(), '\r'), said.end());
        return said;
    }

    // The watched program ended with status 0 once the loop had stopped, after every body and
    // then the world were released.
    void expectEndedAfterEveryBodyIsReleased() {
        ASSERT_TRUE(run->waitForExit(Seconds(20))) << "still running";
        const std::optional<unsigned long> code = exitCode(Seconds(20));
        ASSERT_TRUE(code) << "no exit code";
        EXPECT_EQ(*code, 0u) << run->standardError();

        const std::string out = run->standardOutput();
        const std::vector<std::string> lines = linesOf(out);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(out, m,
                                      std::regex("watched: frames (\\d+), bodies at exit (\\d+), "
                                                 "sketch released (yes|no)")))
            << out;
        EXPECT_EQ(m[2], "200") << out;
        EXPECT_EQ(m[3], "yes") << out;
        const std::regex released("\\[verbose\\] ~PhysicsShape\\(0x[0-9a-f]+\\)");
        std::set<std::string> addresses;
        for (const std::string& line : lines) {
            if (std::regex_match(line, released)) {
                addresses.insert(line);
            }
        }
        EXPECT_EQ(addresses.size(), 200u) << out;
        EXPECT_EQ(out.find("middle of a step"), std::string::npos) << out;
    }

    // Members end in reverse: the program, then the slot's Wine processes, then the server.
    XServer server;
    std::unique_ptr<WineSlot> slot;
    std::unique_ptr<SwarmRun> run;
    std::unique_ptr<SwarmRun> exitWatch;
    ClientArea client;
    Picture lastPicture;
    std::vector<std::string> lastOverlay;
    RingWatch ring{[this] { return capture(); }};
};

TEST_F(WindowsProgram, StartsWith200BodiesNoJointsAndAFrameRate) {
    start();
    EXPECT_EQ(client.width, 1280);
    EXPECT_EQ(client.height, 720);
    EXPECT_EQ(lastOverlay[1], "Press [b] for blocks");
    EXPECT_EQ(lastOverlay[2], "Total Bodies: 200");
    EXPECT_EQ(lastOverlay[3], "Total Joints: 0");

    // The meter's rate of the last two seconds, paced at the screen's 60 Hz at most (see the
    // desktop's end-to-end test). A busy machine only slows it down, and Wine drawing through
    // Mesa's software rasteriser beside other tests on two cores may fall below 5: the
    // lower bound only asks for a rate a person would call moving.
    std::this_thread::sleep_for(Seconds(2.5));
    const std::vector<std::string> later = readOverlay();
    std::smatch m;
    ASSERT_TRUE(std::regex_match(later[5], m, std::regex("FPS: (\\d+\\.\\d)"))) << join(later);
    EXPECT_GE(std::stod(m[1]), 1.0);
    EXPECT_LE(std::stod(m[1]), 70.0);
    EXPECT_EQ(later[2], "Total Bodies: 200");
    EXPECT_EQ(later[3], "Total Joints: 0");
    const std::vector<std::string> out = linesOf(run->standardOutput());
    EXPECT_EQ(std::count(out.begin(), out.end(), worldCreated), 1) << run->standardOutput();
}

TEST_F(WindowsProgram, BodiesRingThePointerAt200AndAt300WhileAButtonIsHeld) {
    start();
    const int px = client.width / 2, py = client.height / 2;
    movePointer(px, py);
    EXPECT_TRUE(ringFollowsTheButton(
        ring, px, py, [&](bool held) { held ? run->pressButton(1) : run->releaseButton(1); },
        Seconds(30)));
}

// One saved scene drawn by swarm.exe and by the native program (tests/picture), each told of
// it by SWARM_TEST_SCENE: Wine draws through the machine's own Mesa, so the pictures may
// differ only where the same rasteriser was handed other vertices, at an edge.
TEST_F(WindowsProgram, DrawsASavedSceneAsTheNativeProgramDoes) {
    const std::string folder = SWARM_PICTURE_DIR;
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "' && " + SWARM_SCENE_PICTURE + " '" + folder +
                           "' >/dev/null")
                              .c_str()),
              0);
    ::setenv("SWARM_TEST_SCENE", windowsPath(folder + "/scene.bin").c_str(), 1);
    ::setenv("SWARM_TEST_POINTER", "640,360", 1);
    start();
    const Picture native = readPicture(folder + "/native.png");
    const PictureComparison c = comparePictures(native, capture(), swarmPictureRules());
    std::printf("swarm.exe against the native program: %s", c.report.c_str());
    if (!c.passed && writePicture(c.difference, folder + "/windows-difference.png")) {
        std::printf("the difference picture: %s/windows-difference.png\n", folder.c_str());
    }
    EXPECT_TRUE(c.passed) << c.report;
}

TEST_F(WindowsProgram, TwentyCAndTwentyBGive240Bodies) {
    start();
    movePointer(900, 400);
    run->key("c", 20);
    run->key("b", 20);
    EXPECT_TRUE(waitUntil([&] { return bodiesShown(readOverlay()) == 240; }, Seconds(15)))
        << join(lastOverlay);
    EXPECT_EQ(lastOverlay[3], "Total Joints: 0");
}

// Windows gives no text for keys pressed with Control or Alt; the program takes their
// characters from the keyboard layout as its X11 build does: Alt+c is c, Control+c the
// control character 3, which adds nothing.
TEST_F(WindowsProgram, AltCAddsACircleAndControlCNone) {
    start();
    movePointer(900, 400);
    run->key("ctrl+c", 5);
    run->key("alt+c", 3);
    EXPECT_TRUE(waitUntil([&] { return bodiesShown(readOverlay()) == 203; }, Seconds(15)))
        << join(lastOverlay);
    // Nothing more arrives later.
    std::this_thread::sleep_for(Seconds(0.5));
    EXPECT_EQ(bodiesShown(readOverlay()), 203) << join(lastOverlay);
}

TEST_F(WindowsProgram, TFillsTheScreenAndTAgainRestoresTheWindow) {
    start();
    // Away from the corner, where a position reset to (0, 0) would look restored. Moved by
    // dragging Wine's own title bar, as a user would: Wine does not learn of a move made
    // behind its back on the X server (xdotool windowmove), which Windows could not do.
    const auto start = run->geometry();
    ASSERT_TRUE(start);
    const int grabX = start->x + 300, grabY = start->y + client.y / 2;
    server.run("xdotool mousemove --sync " + std::to_string(grabX) + " " + std::to_string(grabY) +
               " mousedown 1");
    server.run("xdotool mousemove --sync " + std::to_string(grabX + 50) + " " +
               std::to_string(grabY + 40));
    server.run("xdotool mousemove --sync " + std::to_string(grabX + 137) + " " +
               std::to_string(grabY + 91) + " mouseup 1");
    std::optional<WindowGeometry> windowed;
    ASSERT_TRUE(waitUntil(
        [&] {
            windowed = run->geometry();
            return windowed && windowed->x == start->x + 137 && windowed->y == start->y + 91;
        },
        Seconds(10)));
    readOverlay();
    const ClientArea windowedClient = client;

    run->key("t");
    EXPECT_TRUE(waitUntil(
        [&] {
            return bodiesShown(readOverlay()) == 200 && client.width == XServer::screenWidth &&
                   client.height == XServer::screenHeight;
        },
        Seconds(15)))
        << client.width << "x" << client.height << "\n"
        << join(lastOverlay);
    const auto full = run->geometry();
    ASSERT_TRUE(full);
    EXPECT_EQ(full->x + client.x, 0);
    EXPECT_EQ(full->y + client.y, 0);

    run->key("t");
    EXPECT_TRUE(waitUntil(
        [&] {
            return bodiesShown(readOverlay()) == 200 && client.width == 1280 &&
                   client.height == 720;
        },
        Seconds(15)))
        << client.width << "x" << client.height << "\n"
        << join(lastOverlay);
    const auto restored = run->geometry();
    ASSERT_TRUE(restored);
    // Wine's own frame comes back round it, where it was.
    EXPECT_EQ(restored->x, windowed->x);
    EXPECT_EQ(restored->y, windowed->y);
    EXPECT_EQ(client.x, windowedClient.x);
    EXPECT_EQ(client.y, windowedClient.y);
}

// --- Ending ---------------------------------------------------------------------------------

TEST_F(WindowsProgram, EscapeEndsWithStatus0) {
    start();
    watchExit("swarm.exe");
    run->key("Escape");
    ASSERT_TRUE(run->waitForExit(Seconds(20))) << "still running";
    const std::optional<unsigned long> code = exitCode(Seconds(20));
    ASSERT_TRUE(code) << "no exit code";
    EXPECT_EQ(*code, 0u) << run->standardError();
    EXPECT_EQ(linesOf(run->standardOutput()), std::vector<std::string>{worldCreated})
        << run->standardOutput();
}

// Windows has no signals. A close request (taskkill without /f sends the window WM_CLOSE,
// as a user closing it does) goes through the close control; Ctrl+C in the console through
// the console's control handler, which Wine calls when its process gets SIGINT; log-off and
// shut-down through the window's WM_QUERYENDSESSION and WM_ENDSESSION, which the desktop
// helper sends as Windows would. Each must let the loop end and release every body before
// the world. Wine ends its process at once on SIGTERM (status 143), which Windows programs
// never receive, so that is not a case here.
enum class Way { Taskkill, ControlC, EndSession };

struct Ending {
    const char* name;
    Way way;
    const char* logged; // the line that names the request, or nothing
};

void PrintTo(const Ending& e, std::ostream* os) {
    *os << e.name;
}

class WindowsEnding : public WindowsProgram, public ::testing::WithParamInterface<Ending> {};

TEST_P(WindowsEnding, EndsWithStatus0AfterEveryBodyIsReleased) {
    start(watched);
    watchExit("swarm_watched.exe");
    switch (GetParam().way) {
    case Way::Taskkill:
        EXPECT_EQ(slot->wine("taskkill /im swarm_watched.exe"), 0);
        break;
    case Way::ControlC:
        run->signal(SIGINT);
        break;
    case Way::EndSession:
        // The window lets the session end, then ends with it.
        EXPECT_EQ(helperSays("end-session " + glfwWindowClass), "query answered 1\n");
        break;
    }
    expectEndedAfterEveryBodyIsReleased();
    if (GetParam().logged) {
        const std::vector<std::string> lines = linesOf(run->standardOutput());
        EXPECT_EQ(std::count(lines.begin(), lines.end(), GetParam().logged), 1)
            << run->standardOutput();
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, WindowsEnding,
                         ::testing::Values(Ending{"taskkill", Way::Taskkill, nullptr},
                                           Ending{"CtrlC", Way::ControlC,
                                                  "[verbose] received CTRL_C_EVENT, closing"},
                                           Ending{"EndSession", Way::EndSession,
                                                  "[verbose] received WM_ENDSESSION, closing"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Ctrl+Break, delivered as Windows delivers it, ends the program as Ctrl+C does. Windows ends
// the process as soon as the console's handler returns from closing the console, logging off
// or shutting down (console_event.exe delivers each and then does as Windows does): the handler
// holds the process until the loop has released everything, for some 4.5 s at most, so that an
// ending that never finishes cannot hold up a log-off. An ending of 2 s is let finish; one of 8 s
// is cut once the handler has waited.
struct ConsoleEvent {
    const char* event;
    const char* ending; // swarm_watched's --slow-ending, seconds; nothing: none
    bool finishes;      // the ending runs to its end within the handler's wait
};

void PrintTo(const ConsoleEvent& e, std::ostream* os) {
    *os << e.event << (e.ending ? std::string(", ending of ") + e.ending + " s" : "");
}

class WindowsConsoleEvent : public WindowsProgram,
                            public ::testing::WithParamInterface<ConsoleEvent> {};

TEST_P(WindowsConsoleEvent, EndsAfterEveryBodyIsReleasedOrOnceTheHandlerHasWaited) {
    const ConsoleEvent e = GetParam();
    ASSERT_TRUE(fileExists(consoleEvent)) << consoleEvent << " is missing: run scripts/windows.sh";
    start(watched, e.ending ? std::vector<std::string>{"--slow-ending", e.ending}
                            : std::vector<std::string>{});
    watchExit("swarm_watched.exe");
    const int delivered =
        slot->wine("'" + consoleEvent + "' swarm_watched.exe " + std::string(e.event));
    if (e.finishes) {
        EXPECT_EQ(delivered, 0) << "the program was still running when its handler returned";
        expectEndedAfterEveryBodyIsReleased();
    } else {
        EXPECT_EQ(delivered, 1) << "the handler held the process for the whole ending";
        ASSERT_TRUE(run->waitForExit(Seconds(20))) << "still running";
        EXPECT_NE(run->standardOutput().find("watched: ending"), std::string::npos)
            << run->standardOutput();
        EXPECT_EQ(run->standardOutput().find("watched: frames"), std::string::npos)
            << "the ending was not cut:\n"
            << run->standardOutput();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Events, WindowsConsoleEvent,
    ::testing::Values(ConsoleEvent{"break", nullptr, true}, ConsoleEvent{"close", nullptr, true},
                      ConsoleEvent{"logoff", nullptr, true},
                      ConsoleEvent{"shutdown", nullptr, true}, ConsoleEvent{"close", "2", true},
                      ConsoleEvent{"close", "8", false}),
    [](const auto& info) {
        return std::string(info.param.event) +
               (info.param.ending ? std::string("_ending_") + info.param.ending + "s" : "");
    });

// The first Ctrl+C asks the loop to end; one more while it is ending is the system's again,
// which ends the process at once (the ending here held up for a minute).
TEST_F(WindowsProgram, ASecondCtrlCWhileTheProgramIsEndingEndsItAtOnce) {
    start(watched, {"--slow-ending", "60"});
    run->signal(SIGINT);
    ASSERT_TRUE(waitUntil(
        [&] { return run->standardOutput().find("watched: ending") != std::string::npos; },
        Seconds(20)))
        << run->standardOutput();
    run->signal(SIGINT);
    ASSERT_TRUE(run->waitForExit(Seconds(30))) << "still ending after the second Ctrl+C";
    EXPECT_EQ(run->standardOutput().find("watched: frames"), std::string::npos)
        << "it went on ending:\n"
        << run->standardOutput();
}

// --- What Windows' rand() gives -------------------------------------------------------------

// Windows' rand() gives 15 bits; stage::random makes its 31 bits from three of its values, so
// the bodies' sizes spread over their whole range as on Linux: a quarter of them in each
// quarter of it, and hardly two alike.
TEST_F(WindowsProgram, RandomValuesSpreadOverTheWholeRangeInFineSteps) {
    ASSERT_TRUE(fileExists(randomValues)) << randomValues << " is missing: run scripts/windows.sh";
    constexpr int count = 20000;
    // Through the helper, which gives its exit code after its values.
    run = std::make_unique<SwarmRun>(server, std::vector<std::string>{"wine", helper, "run",
                                                                      windowsPath(randomValues),
                                                                      std::to_string(count)});
    ASSERT_TRUE(run->waitForExit(Seconds(60))) << "still running";
    std::vector<std::string> lines = linesOf(run->standardOutput());
    ASSERT_FALSE(lines.empty()) << run->standardError();
    EXPECT_EQ(lines.back(), "exit 0") << run->standardError();
    lines.pop_back();
    std::vector<double> values;
    for (const std::string& line : lines) {
        values.push_back(std::stod(line));
    }
    ASSERT_EQ(values.size(), static_cast<std::size_t>(count));
    int quarters[4] = {};
    for (double v : values) {
        ASSERT_TRUE(v >= 0.0 && v < 1.0) << v;
        ++quarters[static_cast<int>(v * 4)];
    }
    // 25 % each; the spread of a quarter's share over 20,000 values is 0.3 %.
    for (int q = 0; q < 4; ++q) {
        EXPECT_NEAR(quarters[q], count / 4, count / 50) << "quarter " << q;
    }
    // 15 bits give 32,768 values, of which 20,000 draws repeat some 5,000.
    const std::set<double> distinct(values.begin(), values.end());
    EXPECT_GT(distinct.size(), static_cast<std::size_t>(count - 100));
}

// --- The outside world ------------------------------------------------------------------------

TEST_F(WindowsProgram, WithoutOpenGL21ItEndsWithOneLineAndStatus1) {
    // Wine's opengl32 passes the context request on to Mesa, which honours the override.
    ::setenv("MESA_GL_VERSION_OVERRIDE", "1.5", 1);
    // Through the helper, which gives its exit code; with the helper's standard streams.
    run = std::make_unique<SwarmRun>(
        server, std::vector<std::string>{"wine", helper, "run", windowsPath(program)});
    ASSERT_TRUE(run->waitForExit(Seconds(30))) << "still running";
    EXPECT_EQ(linesOf(run->standardOutput()), std::vector<std::string>{"exit 1"});
    const std::vector<std::string> err = linesOf(run->standardError());
    const auto ours = std::count_if(err.begin(), err.end(), [](const std::string& line) {
        return line.rfind("stage:", 0) == 0;
    });
    EXPECT_EQ(ours, 1) << run->standardError();
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err[0].rfind("stage: no OpenGL 2.1 context: ", 0), 0u) << run->standardError();
}

// Started from Explorer, the program has no console and no standard streams: the same line
// goes into a message box, and once it is dismissed the program ends with 1. The desktop
// helper starts it so, as Explorer would, and reads the box's text.
TEST_F(WindowsProgram, WithoutOpenGL21AndNowhereToWriteItShowsTheLineInAMessageBox) {
    ::setenv("MESA_GL_VERSION_OVERRIDE", "1.5", 1);
    run = std::make_unique<SwarmRun>(
        server, std::vector<std::string>{"wine", helper, "start", windowsPath(program)});
    // The box's title is the program's name; Wine gives it to the box's X window.
    std::string box;
    ASSERT_TRUE(waitUntil(
        [&] {
            std::istringstream(server.run("xdotool search --name '^swarm$'")) >> box;
            return !box.empty() || run->ended();
        },
        Seconds(30)))
        << "no message box; the helper said:\n"
        << run->standardOutput();
    ASSERT_FALSE(box.empty()) << "no message box; the helper said:\n" << run->standardOutput();
    const std::string text = helperSays("message-box swarm");
    EXPECT_EQ(text.rfind("stage: no OpenGL 2.1 context: ", 0), 0u) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_TRUE(run->waitForExit(Seconds(0)) == std::nullopt) << "it ended before the box was read";

    // A person reads it and presses Enter.
    server.run("xdotool windowfocus --sync " + box + " key Return");
    const std::optional<int> status = run->waitForExit(Seconds(20));
    ASSERT_TRUE(status) << "still running after the box was dismissed";
    EXPECT_EQ(linesOf(run->standardOutput()), std::vector<std::string>{"exit 1"});
}

// Started from a console (Command Prompt, PowerShell), the program of the GUI subsystem has
// no standard handles of its own and writes to that console; with standard error redirected,
// its line goes where it was sent. The desktop helper starts it from a console of its own as
// Command Prompt does. Wine cannot show the console's side: its C library does not reopen a
// stream that started without a handle (freopen of CONOUT$ fails with EBADF), so the line and
// the log never reach the console under Wine (docs/windows.md). What it does show: no message
// box where there is a console, and the file that standard error was sent to.
struct FromConsole {
    const char* name;
    bool errorToFile;
};

void PrintTo(const FromConsole& c, std::ostream* os) {
    *os << c.name;
}

class WindowsFromConsole : public WindowsProgram,
                           public ::testing::WithParamInterface<FromConsole> {};

TEST_P(WindowsFromConsole, WithoutOpenGL21ItsLineGoesToTheConsoleOrTheFileNotABox) {
    ::setenv("MESA_GL_VERSION_OVERRIDE", "1.5", 1);
    const std::string file =
        std::string(SWARM_WINE_SLOTS_DIR) + "/stderr-" + std::to_string(::getpid()) + ".txt";
    std::remove(file.c_str());
    const std::string redirect =
        GetParam().errorToFile ? "--stderr '" + windowsPath(file) + "' " : std::string();
    const std::vector<std::string> said =
        linesOf(helperSays("console " + redirect + "'" + windowsPath(program) + "'"));
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said[0], "exit 1") << join(said);
    for (const std::string& line : said) {
        EXPECT_EQ(line.rfind("message box:", 0), std::string::npos) << join(said);
    }
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(file.c_str());
    const std::vector<std::string> errors = linesOf(text.str());
    if (GetParam().errorToFile) {
        ASSERT_EQ(errors.size(), 1u) << text.str();
        EXPECT_EQ(errors[0].rfind("stage: no OpenGL 2.1 context: ", 0), 0u) << text.str();
        for (const std::string& line : said) {
            EXPECT_EQ(line.find("stage:"), std::string::npos) << "in the console:\n" << join(said);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, WindowsFromConsole,
                         ::testing::Values(FromConsole{"no_standard_handles", false},
                                           FromConsole{"stderr_to_a_file", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
