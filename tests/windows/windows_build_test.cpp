// The Windows build as shipped (scripts/windows.sh), read without running it: what the program
// imports, which sine and cosine it carries, its subsystem, its resources and the archive.
// The program's runs under Wine are windows_test.cpp's.
#include "windows_build.h"
#include "x_session.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string& build = windowsBuild;
const std::string& program = windowsProgram;
const std::string version = SWARM_VERSION;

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

// The application manifest Windows reads before the program runs: aware of each monitor's
// scale (so that at 125 or 150 % Windows does not stretch a blurred window), and the
// systems it was written for. Wine cannot show its effect: GLFW asks for the same awareness
// when it starts, and Wine scales nothing. A manifest that is not well-formed XML stops a
// program from starting on Windows.
TEST(WindowsBuild, ItsManifestMakesItAwareOfEachMonitorsScale) {
    ASSERT_TRUE(fileExists(program)) << program << " is missing: run scripts/windows.sh";
    const std::string listed = commandOutput("wrestool -l '" + program + "'");
    ASSERT_TRUE(std::regex_search(listed, std::regex("--type=24 --name=1 "))) << "no manifest:\n"
                                                                              << listed;
    const std::string manifest =
        commandOutput("wrestool -x --raw --type=24 --name=1 '" + program + "'");
    for (const char* wanted :
         {"<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
          "PerMonitorV2, PerMonitor</dpiAwareness>",
          "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm"
          "</dpiAware>",
          "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>", // 10 and 11
          "<supportedOS Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"/>", // 8.1
          "<supportedOS Id=\"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}\"/>", // 8
          "<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>", // 7
          // uiAccess="true" would need a signed program in Program Files: it would not start.
          "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"}) {
        EXPECT_NE(manifest.find(wanted), std::string::npos) << "no " << wanted << " in:\n"
                                                            << manifest;
    }
    char path[] = "/tmp/swarm-manifest-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, manifest.data(), manifest.size()), static_cast<ssize_t>(manifest.size()));
    ::close(fd);
    const std::string parsed =
        commandOutput("xmllint --noout " + std::string(path) + " 2>&1; echo $?");
    ::unlink(path);
    EXPECT_EQ(parsed, "0\n") << "not well-formed:\n" << parsed << manifest;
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
         {"swarm/swarm.exe", "swarm/README.txt", "swarm/licences/swarm.txt",
          "swarm/licences/GLFW.txt", "swarm/licences/GLEW.txt", "swarm/licences/Box2D.txt",
          "swarm/licences/MinGW-w64-runtime.txt", "swarm/licences/GCC-runtime-libstdc++.txt"}) {
        EXPECT_TRUE(entries.count(wanted)) << wanted << " not in the archive:\n" << join(listed);
    }
}

} // namespace
