// The Debian package installed for real, as root (as CI runs): what its desktop entry's Exec
// names runs under a private Xvfb as the menu would start it, its window is the one the entry
// and the icon theme describe, and once purged the package leaves none of its files behind.
// A machine that already has the package is left alone (the test skips), so that the test
// leaves every machine as it found it; so is one where the test is not root.
#include "x_session.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef SWARM_DEB
#error "SWARM_DEB must name the package that scripts/package.sh builds"
#endif

namespace {

const std::string deb = SWARM_DEB;
const std::string name = SWARM_APP_ID;

// Runs a shell command; its standard output and error together, its exit status in *status.
std::string commandOutput(const std::string& command, int* status = nullptr) {
    std::string out;
    int result = -1;
    if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            out.append(buffer, n);
        }
        result = ::pclose(pipe);
    }
    if (status) {
        *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    }
    return out;
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Whether dpkg knows the package in any state (installed, or its configuration left).
bool known() {
    int status = 0;
    commandOutput("dpkg-query -W " + name, &status);
    return status == 0;
}

// The files (not the folders) that the package holds, as installed paths.
std::vector<std::string> packagedFiles() {
    std::vector<std::string> files;
    std::istringstream listing(commandOutput("dpkg-deb -c '" + deb + "'"));
    for (std::string line; std::getline(listing, line);) {
        const std::string path = line.substr(line.rfind(' ') + 1);
        if (!path.empty() && path.back() != '/' && path.rfind("./", 0) == 0) {
            files.push_back(path.substr(1));
        }
    }
    return files;
}

std::map<std::string, std::string> desktopEntry(const std::string& path) {
    std::map<std::string, std::string> keys;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const auto equals = line.find('=');
        if (equals != std::string::npos && line[0] != '#' && line[0] != '[') {
            keys[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return keys;
}

// Purges the package when the test ends, however it ends, once it has been installed.
struct Installation {
    bool installed = false;
    ~Installation() {
        if (installed) {
            commandOutput("dpkg --purge " + name);
        }
    }
};

TEST(DebianPackage, InstalledItRunsFromItsDesktopEntryAndPurgedLeavesNothing) {
    ASSERT_TRUE(exists(deb)) << deb << " is missing: scripts/package.sh builds it";
    if (::geteuid() != 0) {
        GTEST_SKIP() << "installing needs root";
    }
    if (known()) {
        GTEST_SKIP() << name << " is already on this machine, which the test would change";
    }
    const std::vector<std::string> files = packagedFiles();
    ASSERT_GT(files.size(), 5u) << commandOutput("dpkg-deb -c '" + deb + "'");

    // As the README installs it, apt would install this package alone: everything it depends
    // on is here already (the build needed it), so purging it restores the machine.
    int status = 0;
    const std::string plan = commandOutput("apt-get install -s '" + deb + "'", &status);
    ASSERT_EQ(status, 0) << plan;
    std::vector<std::string> installs;
    std::istringstream planned(plan);
    for (std::string line; std::getline(planned, line);) {
        if (line.rfind("Inst ", 0) == 0) {
            installs.push_back(line.substr(5, line.find(' ', 5) - 5));
        }
    }
    ASSERT_EQ(installs, std::vector<std::string>{name}) << plan;

    Installation installation;
    const std::string installing = commandOutput("dpkg -i '" + deb + "'", &status);
    installation.installed = true;
    ASSERT_EQ(status, 0) << installing;

    // The menu's launcher, as the desktop reads it.
    const std::string entryPath = "/usr/share/applications/" SWARM_DESKTOP_ID ".desktop";
    std::map<std::string, std::string> entry = desktopEntry(entryPath);
    ASSERT_FALSE(entry["Exec"].empty()) << entryPath << " has no Exec";
    ASSERT_FALSE(entry["StartupWMClass"].empty()) << entryPath << " has no StartupWMClass";
    EXPECT_EQ(commandOutput("dpkg -S '" + entry["Exec"] + "'"), name + ": " + entry["Exec"] + "\n");

    {
        XServer server;
        ASSERT_TRUE(server.running()) << server.failure();
        SwarmRun run(server, {entry["Exec"]}, "/");
        ASSERT_FALSE(run.waitForWindow(Seconds(20)).empty()) << "no window; stderr:\n"
                                                             << run.standardError();
        std::vector<std::string> overlay;
        EXPECT_TRUE(run.waitForBodies(200, Seconds(20), overlay)) << "the overlay reads:\n"
                                                                  << join(overlay);

        // A dock groups the window with the launcher, and shows the theme's icon.
        const std::string wmClass = entry["StartupWMClass"];
        EXPECT_EQ(run.property("WM_CLASS"), "\"" + wmClass + "\", \"" + wmClass + "\"");
        const std::vector<IconPicture> icon = run.icon();
        EXPECT_FALSE(icon.empty()) << "the window has no icon";
        for (const IconPicture& image : icon) {
            const std::string size = std::to_string(image.width);
            const std::string themed =
                "/usr/share/icons/hicolor/" + size + "x" + size + "/apps/" + entry["Icon"] + ".png";
            const IconPicture installed = readPng(themed);
            ASSERT_EQ(installed.width, image.width) << themed;
            EXPECT_TRUE(installed.argb == image.argb)
                << "the window's " << size << " px icon is not " << themed;
        }

        run.key("Escape");
        const std::optional<int> ended = run.waitForExit(Seconds(15));
        ASSERT_TRUE(ended) << "still running after Escape";
        ASSERT_TRUE(WIFEXITED(*ended)) << "killed by signal " << WTERMSIG(*ended);
        EXPECT_EQ(WEXITSTATUS(*ended), 0) << run.standardError();
    }

    const std::string purging = commandOutput("dpkg --purge " + name, &status);
    installation.installed = false;
    ASSERT_EQ(status, 0) << purging;
    EXPECT_FALSE(known()) << "dpkg still knows " << name;
    for (const std::string& file : files) {
        EXPECT_FALSE(exists(file)) << file << " is left after the purge";
    }
}

} // namespace
