/*
 * Runs an X server and a program under test as child processes, and drives and watches that
 * program from outside through command-line X tools. One object gives shell commands their
 * DISPLAY; the other owns the program's process, its window id and a temporary directory for its
 * output. Waiting for the window comes first, since it stores the id that pictures, geometry,
 * properties and input depend on. Pictures come from ImageMagick as raw pixels and are then read
 * as text or compared. Child processes are collected with waitpid, which gives an exit status just
 * once, so the code keeps track of who has already collected it.
 */
#include "x_session.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

// The condition is tested before the clock, so it runs at least once even with a zero timeout, and
// once more after the last sleep. The wait can therefore overrun the timeout by an interval plus
// the time the condition itself takes.
bool waitUntil(const std::function<bool()>& condition, Seconds timeout, Seconds interval) {
    const auto deadline = Clock::now() + timeout;
    while (true) {
        if (condition()) {
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(interval);
    }
}

// The bars make blank lines and trailing spaces visible in a failure message.
std::string join(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) {
        out += "  |" + line + "|\n";
    }
    return out;
}

// The count stands on the third overlay line, and the whole line must match: "Total Bodies: 240"
// gives 240, while one misread glyph gives -1, which equals no real count, so pollers simply try
// again.
int bodiesShown(const std::vector<std::string>& overlay) {
    std::smatch m;
    if (overlay.size() > 2 && std::regex_match(overlay[2], m, std::regex("Total Bodies: (\\d+)"))) {
        return std::stoi(m[1]);
    }
    return -1;
}

namespace {

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Forks a child that dies with the test (so a crashed test leaves no server or program
// behind), leading a process group of its own, with its standard output and error sent to the
// given files, and runs argv there, in `directory` when one is given.
pid_t spawn(const std::vector<std::string>& argv, const std::string& display,
            const std::string& out, const std::string& err, const std::string& directory = "") {
    // Taken before the fork so that the child can compare it with getppid() below. If the test
    // dies before prctl takes effect, no death signal follows, and the changed parent is the only
    // sign of it.
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child != 0) {
        return child;
    }
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) {
        ::_exit(127);
    }
    ::setpgid(0, 0);
    // The files are opened before chdir, so relative output paths refer to the caller's directory,
    // whereas a relative program path in argv is looked up from the new one.
    const int in = ::open("/dev/null", O_RDONLY);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || e < 0 || (!directory.empty() && ::chdir(directory.c_str()) != 0)) {
        ::_exit(127);
    }
    ::dup2(in, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    // With an empty display the child keeps the DISPLAY it inherited; Xvfb gets its number as an
    // argument instead.
    if (!display.empty()) {
        ::setenv("DISPLAY", display.c_str(), 1);
    }
    // execvp wants an array of mutable pointers ending in null. They point into argv's strings,
    // which stay in place until the new program replaces this process.
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

// With WNOHANG, waitpid returns 0 only while the child is still running. A child that has ended is
// collected by this very call and its status dropped; later calls get -1, which also reads as not
// alive.
bool alive(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == 0;
}

// Signals the child's process group (what a build it runs has started, too), or the child
// alone before it has made its group.
void signalGroup(pid_t pid, int number) {
    if (::kill(-pid, number) != 0) {
        ::kill(pid, number);
    }
}

// Asks with SIGTERM, allows five seconds, then uses SIGKILL and blocks until the child is
// collected. The wait also ends on -1, so a child collected earlier costs no delay.
void stop(pid_t pid) {
    signalGroup(pid, SIGTERM);
    int status = 0;
    if (!waitUntil([&] { return ::waitpid(pid, &status, WNOHANG) != 0; }, Seconds(5))) {
        signalGroup(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
}

// What a command writes on its standard output, bytes as they come.
std::string commandOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[1 << 16];
        // Appending by count keeps zero bytes, which pixel data is full of.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            out.append(buffer, n);
        }
        ::pclose(pipe);
    }
    return out;
}

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A binary PPM (P6, maxval 255) as ImageMagick writes it.
Picture parsePpm(const std::string& data) {
    Picture picture;
    std::istringstream in(data);
    std::string magic;
    int maxval = 0;
    in >> magic >> picture.width >> picture.height >> maxval;
    // Exactly one whitespace byte separates the header from the pixels. Skipping more could
    // swallow a first pixel whose value happens to be a whitespace code, and shift the whole
    // picture.
    in.get();
    // Three bytes a pixel: 1280 x 720 needs 2764800. Fewer bytes than that give an empty picture;
    // extra ones are ignored.
    const std::size_t size = static_cast<std::size_t>(picture.width) * picture.height * 3;
    if (magic != "P6" || maxval != 255 || !in || data.size() - in.tellg() < size) {
        return {};
    }
    picture.rgb.assign(data.begin() + in.tellg(), data.begin() + in.tellg() + size);
    return picture;
}

} // namespace

XServer::XServer() {
    // Display numbers from 200 up, starting at a place that depends on the process so that
    // tests run side by side rarely try the same one; a number in use makes Xvfb exit at
    // once, and the next one is tried.
    const int start = 200 + static_cast<int>(::getpid() % 200);
    for (int i = 0; i < 200 && pid < 0; ++i) {
        // Wraps round within 200 to 399. Process 1350 starts at 350, reaches 399 at i = 49 and
        // goes on with 200 at i = 50.
        const int n = 200 + (start - 200 + i) % 200;
        if (exists("/tmp/.X" + std::to_string(n) + "-lock") ||
            exists("/tmp/.X11-unix/X" + std::to_string(n))) {
            continue;
        }
        const std::string candidate = ":" + std::to_string(n);
        const std::string log = "/tmp/swarm-e2e-xvfb-" + std::to_string(n) + ".log";
        const pid_t server =
            spawn({"Xvfb", candidate, "-screen", "0",
                   std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + "x24",
                   "+extension", "GLX", "-nolisten", "tcp", "-noreset"},
                  "", "/dev/null", log);
        const bool up = waitUntil(
            [&] {
                // A server that has quit ends the wait at once. The socket is looked for first, so
                // that xdpyinfo runs only when there is something to connect to.
                return !alive(server) ||
                       (exists("/tmp/.X11-unix/X" + std::to_string(n)) &&
                        std::system(
                            ("xdpyinfo -display " + candidate + " >/dev/null 2>&1").c_str()) == 0);
            },
            Seconds(10));
        // The wait also succeeds when the server has died, so its being alive has to be checked
        // again.
        if (up && alive(server)) {
            pid = server;
            name = candidate;
            ::unlink(log.c_str());
        } else {
            // A server that runs but does not answer is stopped before the next number is tried,
            // so that no spare one is left running.
            if (alive(server)) {
                stop(server);
            }
            error = "Xvfb did not start on " + candidate + ": " + readFile(log);
        }
    }
}

// Uses a display that somebody else started: pid is not set here, so the destructor leaves that
// server running. On failure the name is empty and the error says why.
XServer::XServer(std::string display) : name(std::move(display)) {
    if (name.empty()) {
        error = "no display given";
    } else if (std::system(("xdpyinfo -display " + name + " >/dev/null 2>&1").c_str()) != 0) {
        error = "no X server answers on " + name;
        name.clear();
    }
}

XServer::~XServer() {
    if (pid > 0) {
        stop(pid);
    }
}

std::string XServer::run(const std::string& command, int* status) const {
    // The shell applies the DISPLAY prefix to the first command of a pipeline or list and the
    // redirection to the last, so pass a single simple command.
    const std::string line = "DISPLAY=" + name + " " + command + " 2>/dev/null";
    FILE* pipe = ::popen(line.c_str(), "r");
    if (pipe == nullptr) {
        if (status) {
            *status = -1;
        }
        return {};
    }
    std::string out;
    char buffer[1 << 16];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, n);
    }
    // This is a wait status, not an exit code: on Linux, a command that exits with 1 gives 256.
    const int result = ::pclose(pipe);
    if (status) {
        *status = result;
    }
    return out;
}

SwarmRun::SwarmRun(const XServer& server, const std::vector<std::string>& command,
                   const std::string& workingDirectory)
    : server(server) {
    // mkdtemp writes the chosen name over the X's, so this has to be a modifiable array.
    char pattern[] = "/tmp/swarm-e2e-XXXXXX";
    if (::mkdtemp(pattern) != nullptr) {
        directory = pattern;
    }
    pid = spawn(command, server.display(), directory + "/stdout", directory + "/stderr",
                workingDirectory);
}

SwarmRun::~SwarmRun() {
    // Once collected, the process id may belong to a stranger, so it must not be signalled. The
    // files go after the program has stopped, and rmdir needs the directory empty.
    if (pid > 0 && !reaped) {
        stop(pid);
    }
    std::remove((directory + "/stdout").c_str());
    std::remove((directory + "/stderr").c_str());
    ::rmdir(directory.c_str());
}

std::string SwarmRun::waitForWindow(Seconds timeout) {
    waitUntil(
        [&] {
            std::istringstream ids(
                server.run("xdotool search --onlyvisible --pid " + std::to_string(pid)));
            // Takes the first id listed. When the search finds nothing, the extraction leaves
            // windowId as it was, so an id found earlier survives. The search is by the child's
            // own process id, so a window of one of its children is not found.
            ids >> windowId;
            return !windowId.empty() || ended();
        },
        timeout, Seconds(0.1));
    return windowId;
}

std::optional<WindowGeometry> SwarmRun::geometry() const {
    if (windowId.empty()) {
        return std::nullopt;
    }
    std::istringstream lines(server.run("xwininfo -id " + windowId));
    WindowGeometry g;
    int found = 0;
    std::string line;
    // Reads the number after a label on the current line: "  Width: 1280" gives 1280. The match is
    // case-sensitive, which keeps "Border width:" out.
    auto field = [&](const std::string& label, int& value) {
        const auto at = line.find(label);
        if (at != std::string::npos) {
            value = std::atoi(line.c_str() + at + label.size());
            ++found;
        }
    };
    while (std::getline(lines, line)) {
        field("Absolute upper-left X:", g.x);
        field("Absolute upper-left Y:", g.y);
        field("Width:", g.width);
        field("Height:", g.height);
        if (line.find("Override Redirect State:") != std::string::npos) {
            g.overrideRedirect = line.find("yes") != std::string::npos;
            ++found;
        }
    }
    // Four numbers and the override-redirect state must all have been seen; output from a window
    // that has gone gives nothing rather than a half-filled geometry.
    if (found < 5) {
        return std::nullopt;
    }
    return g;
}

std::optional<std::string> SwarmRun::property(const std::string& name) const {
    if (windowId.empty()) {
        return std::nullopt;
    }
    // "WM_CLASS(STRING) = ..." when set, "WM_CLASS:  not found." when not.
    const std::string out = server.run("xprop -id " + windowId + " " + name);
    // The name goes into the pattern unescaped, so it should hold plain letters, digits and
    // underscores. The value comes back as xprop prints it, with quotes round strings, and a value
    // that spans lines does not match.
    const std::regex set("^" + name + "\\([A-Z_0-9]+\\) = (.*)\n?$");
    std::smatch m;
    if (!std::regex_match(out, m, set)) {
        return std::nullopt;
    }
    return m[1].str();
}

// _NET_WM_ICON is one list of CARDINALs: each image's width and height, then its pixels.
std::vector<IconPicture> SwarmRun::icon() const {
    std::vector<IconPicture> images;
    if (windowId.empty()) {
        return images;
    }
    std::string out = server.run("xprop -id " + windowId + " -notype 32c _NET_WM_ICON");
    const auto equals = out.find(" = ");
    if (equals == std::string::npos) {
        return images;
    }
    // With the commas gone, >> can split the list. "2, 1, 5, 6" becomes one image 2 wide and 1
    // high with the pixels 5 and 6.
    std::replace(out.begin(), out.end(), ',', ' ');
    std::istringstream numbers(out.substr(equals + 3));
    std::uint32_t width = 0, height = 0;
    while (numbers >> width >> height) {
        IconPicture image;
        image.width = static_cast<int>(width);
        image.height = static_cast<int>(height);
        image.argb.resize(std::size_t(width) * height);
        for (std::uint32_t& pixel : image.argb) {
            if (!(numbers >> pixel)) {
                return images; // cut short: not an image
            }
        }
        images.push_back(std::move(image));
    }
    return images;
}

// The size from the PNG's header (its IHDR chunk, first after the signature), the pixels from
// ImageMagick's stream.
IconPicture readPng(const std::string& path) {
    IconPicture image;
    std::ifstream file(path, std::ios::binary);
    // Signature 8 bytes, chunk length 4, chunk type 4, width 4, height 4: the type is at 12, the
    // width at 16 and the height at 20.
    unsigned char header[24] = {};
    if (!file.read(reinterpret_cast<char*>(header), sizeof header) ||
        std::string(reinterpret_cast<char*>(header + 12), 4) != "IHDR") {
        return image;
    }
    auto bigEndian = [&](int at) {
        return int(header[at]) << 24 | int(header[at + 1]) << 16 | int(header[at + 2]) << 8 |
               int(header[at + 3]);
    };
    const int width = bigEndian(16), height = bigEndian(20);
    // Bounds what is read for a damaged header; a top byte of 128 or more makes the number
    // negative, which is refused too.
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) {
        return image;
    }
    const std::string rgba = commandOutput("stream -map rgba -storage-type char '" + path + "' -");
    // A failed or partial conversion shows up as a wrong length, as no exit status is looked at.
    if (rgba.size() != std::size_t(width) * height * 4) {
        return image;
    }
    image.width = width;
    image.height = height;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        // char may be signed: without the step through uint8_t, a byte of 0xF6 would widen to
        // 0xFFFFFFF6 and spoil the channels above it.
        const auto byte = [&](std::size_t at) { return std::uint32_t(std::uint8_t(rgba[at])); };
        // Moves alpha from last to first: the bytes 10 20 30 FF become 0xFF102030, the layout of
        // the window's icon property.
        image.argb.push_back(byte(i + 3) << 24 | byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2));
    }
    return image;
}

Picture SwarmRun::capture() const {
    if (windowId.empty()) {
        return {};
    }
    return parsePpm(server.run("import -window " + windowId + " -depth 8 ppm:-"));
}

std::vector<std::string> SwarmRun::overlay(const Picture& picture) const {
    return readBitmapText(picture, 30, 30, 6, 0x444342);
}

bool SwarmRun::waitForBodies(int bodies, Seconds timeout, std::vector<std::string>& seen) const {
    return waitUntil(
        [&] {
            // Overwritten at each poll, so after a time-out the caller still holds the last
            // reading for its message.
            seen = overlay(capture());
            return bodiesShown(seen) == bodies;
        },
        timeout);
}

void SwarmRun::key(const std::string& keys, int repeat) const {
    // Focus comes first because the key events go to whichever window has it.
    server.run("xdotool windowfocus --sync " + windowId + " key --delay 10 --repeat " +
               std::to_string(repeat) + " " + keys);
}

void SwarmRun::movePointer(int x, int y) const {
    // Callers give window coordinates, xdotool wants the screen's: with the window at (137, 91),
    // the point (640, 360) becomes (777, 451). Without a geometry the origin counts as (0, 0).
    const auto g = geometry();
    const int ox = g ? g->x : 0;
    const int oy = g ? g->y : 0;
    server.run("xdotool mousemove --sync " + std::to_string(ox + x) + " " + std::to_string(oy + y));
}

void SwarmRun::moveWindow(int x, int y) const {
    server.run("xdotool windowmove --sync " + windowId + " " + std::to_string(x) + " " +
               std::to_string(y));
}

void SwarmRun::pressButton(int button) const {
    server.run("xdotool mousedown " + std::to_string(button));
}

void SwarmRun::releaseButton(int button) const {
    server.run("xdotool mouseup " + std::to_string(button));
}

// Signals the program alone, not its group as stop() does, so that what follows is the program's
// own response.
void SwarmRun::signal(int number) const {
    if (pid > 0 && !reaped) {
        ::kill(pid, number);
    }
}

// Collects the exit status at most once and remembers it, since a second waitpid would fail. The
// other methods rely on this flag before they signal the process.
bool SwarmRun::ended() {
    int status = 0;
    if (!reaped && pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
        reaped = true;
        exitStatus = status;
    }
    return reaped;
}

// Returns the raw wait status, to be taken apart with WIFEXITED and its kin; nothing means the
// program was still running at the time-out.
std::optional<int> SwarmRun::waitForExit(Seconds timeout) {
    if (waitUntil([&] { return ended(); }, timeout)) {
        return exitStatus;
    }
    return std::nullopt;
}

// Read afresh from the file at each call, so it also works while the program is still writing.
std::string SwarmRun::standardOutput() const {
    return readFile(directory + "/stdout");
}

std::string SwarmRun::standardError() const {
    return readFile(directory + "/stderr");
}
