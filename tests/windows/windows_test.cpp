// The Windows program (scripts/windows.sh) under Wine on a private Xvfb, watched and driven
// from outside as the desktop's end-to-end tests watch the Linux one: xdotool for the pointer
// and keys, the window's pixels for everything it shows. Where Wine differs from a real
// Windows desktop the test says so.
#include "compare.h"
#include "wine_slot.h"
#include "x_session.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

#ifndef SWARM_WINDOWS_BUILD_DIR
#error "SWARM_WINDOWS_BUILD_DIR must name the Windows build"
#endif
#ifndef SWARM_SCENE_PICTURE
#error "SWARM_SCENE_PICTURE must name the program that draws the saved scene natively"
#endif
#ifndef SWARM_WINE_SLOTS_DIR
#error "SWARM_WINE_SLOTS_DIR must name the folder of the Wine prefixes"
#endif

namespace {

const std::string build = SWARM_WINDOWS_BUILD_DIR;
const std::string program = build + "/app/swarm.exe";
const std::string watched = build + "/tests/windows/swarm_watched.exe";
const std::string helper = build + "/tests/windows/desktop_helper.exe";
const std::string version = SWARM_VERSION;
// The window class of GLFW's windows on Windows.
const std::string glfwWindowClass = "GLFW30";
const std::string randomValues = build + "/tests/windows/random_values.exe";
const std::string consoleEvent = build + "/tests/windows/console_event.exe";

constexpr int circleColor = 0xF6C738;
constexpr int rectColor = 0xBF2545;
const std::vector<int> bodyColors = {circleColor, rectColor};
const std::string worldCreated = "[notice ] PhysicsWorld:: - world created -";

// Windows' C library ends its text lines with CRLF; the lines read the same without it.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

bool fileExists(const std::string& path) {
    return std::ifstream(path).good();
}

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

    bool ringSettles(float x, float y, float low, float high, Seconds timeout) {
        return waitUntil(
            [&] {
                lastPicture = capture();
                lastMedian = median(distancesFrom(lastPicture, bodyColors, x, y));
                return lastMedian >= low && lastMedian <= high;
            },
            timeout, Seconds(0.2));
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
    float lastMedian = 0.0f;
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
    EXPECT_TRUE(ringSettles(px, py, 170, 230, Seconds(30))) << "median distance " << lastMedian;
    run->pressButton(1);
    EXPECT_TRUE(ringSettles(px, py, 260, 330, Seconds(30)))
        << "median distance with the button held " << lastMedian;
    run->releaseButton(1);
    EXPECT_TRUE(ringSettles(px, py, 170, 230, Seconds(30)))
        << "median distance after the release " << lastMedian;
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

// Windows ends the process as soon as the console's handler returns from closing the console,
// logging off or shutting down (console_event.exe delivers each and then does as Windows
// does): the handler must hold the process until the loop has released everything.
class WindowsConsoleEvent : public WindowsProgram,
                            public ::testing::WithParamInterface<const char*> {};

TEST_P(WindowsConsoleEvent, EndsWithStatus0AfterEveryBodyIsReleased) {
    ASSERT_TRUE(fileExists(consoleEvent)) << consoleEvent << " is missing: run scripts/windows.sh";
    start(watched);
    watchExit("swarm_watched.exe");
    EXPECT_EQ(slot->wine("'" + consoleEvent + "' swarm_watched.exe " + GetParam()), 0)
        << "the program was still running when its handler returned";
    expectEndedAfterEveryBodyIsReleased();
}

INSTANTIATE_TEST_SUITE_P(Events, WindowsConsoleEvent,
                         ::testing::Values("close", "logoff", "shutdown"));

// The first Ctrl+C asks the loop to end; one more while it is ending is the system's again,
// which ends the process at once (the ending here held up for a minute).
TEST_F(WindowsProgram, ASecondCtrlCWhileTheProgramIsEndingEndsItAtOnce) {
    start(watched, {"--slow-ending"});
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

// --- What is shipped ------------------------------------------------------------------------

std::string commandOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            out.append(buffer, n);
        }
        ::pclose(pipe);
    }
    return out;
}

// The program must run on a Windows machine with nothing installed: every DLL it imports is
// one that Windows ships (no libstdc++-6.dll, libgcc_s_seh-1.dll, libwinpthread-1.dll, nor a
// GLFW or GLEW DLL).
TEST(WindowsBuild, ImportsOnlyDllsThatWindowsShips) {
    ASSERT_TRUE(fileExists(program)) << program << " is missing: run scripts/windows.sh";
    const std::set<std::string> system = {"advapi32.dll", "gdi32.dll",  "glu32.dll", "imm32.dll",
                                          "kernel32.dll", "msvcrt.dll", "ole32.dll", "opengl32.dll",
                                          "shell32.dll",  "user32.dll", "winmm.dll"};
    const std::string dump = commandOutput("x86_64-w64-mingw32-objdump -p '" + program + "'");
    const std::regex dll(R"(DLL Name: (\S+))");
    std::vector<std::string> imports;
    for (auto it = std::sregex_iterator(dump.begin(), dump.end(), dll);
         it != std::sregex_iterator(); ++it) {
        std::string name = (*it)[1];
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        imports.push_back(name);
    }
    ASSERT_FALSE(imports.empty()) << dump;
    for (const std::string& name : imports) {
        EXPECT_TRUE(system.count(name)) << name << " is not a DLL that Windows ships";
    }
    // The GL and the window system come from Windows.
    EXPECT_TRUE(std::count(imports.begin(), imports.end(), "opengl32.dll"));
}

// MinGW-w64's float sine and cosine run on the x87 unit and made Box2D's steps a third slower
// than on Linux; the program takes the Windows build's own (cmake/mingw-w64/float_trig.cpp).
// Theirs hold fsincos, fsin or fcos.
TEST(WindowsBuild, Box2DsFloatSineAndCosineAreNotTheX87s) {
    ASSERT_TRUE(fileExists(program)) << program << " is missing: run scripts/windows.sh";
    for (const char* function : {"sincosf", "sinf", "cosf"}) {
        const std::string code =
            commandOutput("x86_64-w64-mingw32-objdump -d --disassemble=" + std::string(function) +
                          " '" + program + "'");
        const std::regex start("<" + std::string(function) + ">:");
        ASSERT_TRUE(std::regex_search(code, start)) << function << " not found:\n" << code;
        EXPECT_FALSE(std::regex_search(code, std::regex("\\bf(sincos|sin|cos)\\b")))
            << function << " is the x87's:\n"
            << code;
    }
}

// A program of the GUI subsystem: Explorer starts it with no console window beside it.
TEST(WindowsBuild, TheProgramIsOfTheGuiSubsystem) {
    ASSERT_TRUE(fileExists(program)) << program << " is missing: run scripts/windows.sh";
    const std::string dump = commandOutput("x86_64-w64-mingw32-objdump -p '" + program + "'");
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(dump, m, std::regex("\\nSubsystem\\s+[0-9a-f]+\\s+\\(([^)]*)\\)")))
        << dump;
    EXPECT_EQ(m[1], "Windows GUI");
}

// Explorer shows the file's first icon and, in Properties, the version resource's product
// name and version: the icon's sizes for every view, and the project's version.
TEST(WindowsBuild, ItsResourcesHoldTheIconAtEverySizeAndTheVersion) {
    ASSERT_TRUE(fileExists(program)) << program << " is missing: run scripts/windows.sh";
    const std::string listed = commandOutput("wrestool -l '" + program + "'");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(listed, m, std::regex("--type=14 --name=('[^']*'|\\d+)")))
        << "no icon:\n"
        << listed;
    // The group's directory: a 6-byte header with the count, then 14 bytes an image, whose
    // first is its width (0 for 256) and second its height.
    const std::string group = commandOutput(
        "wrestool -x --raw --type=14 --name=" + std::string(m[1]) + " '" + program + "'");
    ASSERT_GE(group.size(), 6u);
    const std::size_t count = static_cast<unsigned char>(group[4]);
    ASSERT_EQ(group.size(), 6 + 14 * count);
    std::vector<int> sizes;
    for (std::size_t i = 0; i < count; ++i) {
        const int width = static_cast<unsigned char>(group[6 + 14 * i]);
        const int height = static_cast<unsigned char>(group[7 + 14 * i]);
        EXPECT_EQ(width, height);
        sizes.push_back(width == 0 ? 256 : width);
    }
    EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 256}));

    // The version resource holds UTF-16 strings, each name followed by its value.
    std::string raw = commandOutput("wrestool -x --raw --type=16 '" + program + "'");
    std::string text;
    for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
        text += raw[i + 1] == 0 && raw[i] >= 32 && raw[i] < 127 ? raw[i] : '\n';
    }
    auto value = [&](const std::string& key) {
        std::smatch v;
        return std::regex_search(text, v, std::regex(key + "\\n+([^\\n]+)")) ? v[1].str()
                                                                             : std::string();
    };
    EXPECT_EQ(value("ProductName"), "swarm") << text;
    EXPECT_EQ(value("ProductVersion"), version) << text;
    EXPECT_EQ(value("FileVersion"), version) << text;
    EXPECT_EQ(value("OriginalFilename"), "swarm.exe") << text;
    // The numbers Explorer shows as the file version: VS_FIXEDFILEINFO after its signature.
    const auto signature = raw.find("\xBD\x04\xEF\xFE");
    ASSERT_NE(signature, std::string::npos);
    ASSERT_GE(raw.size(), signature + 16);
    auto word = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(raw[at])) |
               static_cast<unsigned>(static_cast<unsigned char>(raw[at + 1])) << 8;
    };
    const std::string fixed = std::to_string(word(signature + 10)) + "." +
                              std::to_string(word(signature + 8)) + "." +
                              std::to_string(word(signature + 14));
    EXPECT_EQ(fixed, version);
}

// Notepad before Windows 10 (1809) shows a text whose lines end in a bare LF as one line.
TEST(WindowsBuild, EveryTextInTheArchiveEndsItsLinesWithCrlf) {
    const std::string zip = build + "/swarm-" + version + "-windows.zip";
    ASSERT_TRUE(fileExists(zip)) << zip << " is missing: run scripts/windows.sh";
    char folder[] = "/tmp/swarm-zip-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string unpacked = folder;
    commandOutput("cd '" + unpacked + "' && cmake -E tar xf '" + zip + "'");
    std::vector<std::string> texts;
    for (const std::string& entry : linesOf(commandOutput("cmake -E tar tf '" + zip + "'"))) {
        if (entry.size() > 4 && entry.compare(entry.size() - 4, 4, ".txt") == 0) {
            texts.push_back(entry);
        }
    }
    EXPECT_TRUE(std::count(texts.begin(), texts.end(), "swarm/README.txt")) << join(texts);
    for (const std::string& text : texts) {
        std::ifstream in(unpacked + "/" + text, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        ASSERT_GE(bytes.size(), 2u) << text;
        std::size_t bare = 0, lines = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\n') {
                ++lines;
                bare += i == 0 || bytes[i - 1] != '\r';
            }
        }
        EXPECT_EQ(bare, 0u) << text << ": " << bare << " of its " << lines
                            << " lines end in a bare LF";
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << text << " does not end with CRLF";
        EXPECT_EQ(bytes.find("\r\r"), std::string::npos) << text << " has a doubled CR";
    }
    commandOutput("rm -rf '" + unpacked + "'");
}

TEST(WindowsBuild, TheArchiveHoldsTheProgramItsReadmeAndTheLicences) {
    const std::string zip = build + "/swarm-" + version + "-windows.zip";
    ASSERT_TRUE(fileExists(zip)) << zip << " is missing: run scripts/windows.sh";
    const std::vector<std::string> listed = linesOf(commandOutput("cmake -E tar tf '" + zip + "'"));
    const std::set<std::string> entries(listed.begin(), listed.end());
    for (const char* wanted :
         {"swarm/swarm.exe", "swarm/README.txt", "swarm/licences/GLFW.txt",
          "swarm/licences/GLEW.txt", "swarm/licences/Box2D.txt",
          "swarm/licences/MinGW-w64-runtime.txt", "swarm/licences/GCC-runtime-libstdc++.txt"}) {
        EXPECT_TRUE(entries.count(wanted)) << wanted << " not in the archive:\n" << join(listed);
    }
}

} // namespace
