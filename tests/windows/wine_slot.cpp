#include "wine_slot.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Wine's settings for tests: a crash ends the program with a status instead of opening a
// dialog that waits for someone; and without a window manager Wine's X11 driver manages its
// windows itself (destroying a managed one takes 2 s of waiting for the manager there).
const char* const settings = "Windows Registry Editor Version 5.00\n\n"
                             "[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]\n"
                             "\"ShowCrashDialog\"=dword:00000000\n\n"
                             "[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\n"
                             "\"Managed\"=\"N\"\n";

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// A command of the prefix's, with no stdio of the test's: Wine's helpers (wineserver, the
// services and desktop processes) outlive the command that starts them and would hold the
// test's pipes open.
int quiet(const std::string& display, const std::string& prefix, const std::string& command) {
    const std::string line = "env DISPLAY=" + display + " WINEPREFIX=" + prefix +
                             " WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' " + command +
                             " </dev/null >/dev/null 2>&1";
    return std::system(line.c_str());
}

int slotCount() {
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cores, 1u, 4u));
}

} // namespace

WineSlot::WineSlot(const XServer& server, const std::string& slotsDirectory) : server(server) {
    ::mkdir(slotsDirectory.c_str(), 0755);
    const int slots = slotCount();
    int taken = -1;
    for (int i = 0; i < slots && taken < 0; ++i) {
        const std::string path = slotsDirectory + "/slot" + std::to_string(i) + ".lock";
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            lock = fd;
            taken = i;
        } else if (fd >= 0) {
            ::close(fd);
        }
    }
    if (taken < 0) {
        taken = static_cast<int>(::getpid() % slots);
        const std::string path = slotsDirectory + "/slot" + std::to_string(taken) + ".lock";
        lock = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
            failure_ = "cannot lock " + path;
            return;
        }
    }
    const std::string slot = slotsDirectory + "/slot" + std::to_string(taken);
    prefix_ = slot + "/prefix";
    const std::string display = server.display();

    // A stale server of an earlier test that crashed goes first.
    quiet(display, prefix_, "wineserver -k");
    if (!exists(slot + "/ready")) {
        ::mkdir(slot.c_str(), 0755);
        std::system(("rm -rf '" + prefix_ + "'").c_str());
        const std::string reg = slot + "/settings.reg";
        std::ofstream(reg) << settings;
        if (quiet(display, prefix_, "wine wineboot -i") != 0 ||
            quiet(display, prefix_, "wine regedit /S '" + reg + "'") != 0 ||
            quiet(display, prefix_, "wineserver -w") != 0) {
            failure_ = "could not prepare the Wine prefix " + prefix_;
            return;
        }
        std::ofstream(slot + "/ready") << "prepared\n";
    }
    if (!startWine()) {
        return;
    }
    ::setenv("WINEPREFIX", prefix_.c_str(), 1);
    ::setenv("WINEDEBUG", "-all", 1);
}

bool WineSlot::startWine() {
    if (quiet(server.display(), prefix_, "wineserver -p") != 0 ||
        quiet(server.display(), prefix_, "wine wineboot") != 0) {
        failure_ = "could not start Wine in " + prefix_;
        return false;
    }
    return true;
}

bool WineSlot::restart() {
    quiet(server.display(), prefix_, "wineserver -k");
    quiet(server.display(), prefix_, "wineserver -w");
    return startWine();
}

WineSlot::~WineSlot() {
    if (!prefix_.empty()) {
        quiet(server.display(), prefix_, "wineserver -k");
        quiet(server.display(), prefix_, "wineserver -w");
    }
    if (lock >= 0) {
        ::close(lock);
    }
}

int WineSlot::wine(const std::string& arguments) const {
    const int status = quiet(server.display(), prefix_, "wine " + arguments);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::optional<ClientArea> clientArea(const XServer& server, const std::string& window) {
    // xwininfo's lines for children: "     0x800034 (has no name): ()  1280x720+4+23  +4+23"
    std::istringstream lines(server.run("xwininfo -children -id " + window));
    const std::regex child(
        R"(^\s+0x[0-9a-f]+ .*\s(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+[-+]\d+[-+]\d+$)");
    std::optional<ClientArea> best;
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, child)) {
            continue;
        }
        const ClientArea area{std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[1]), std::stoi(m[2])};
        if (!best || area.width * area.height > best->width * best->height) {
            best = area;
        }
    }
    return best;
}
