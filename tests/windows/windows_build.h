// The Windows build (scripts/windows.sh) as the tests that read it or run it under Wine find
// it: where its program is, and its text line by line.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef SWARM_WINDOWS_BUILD_DIR
#error "SWARM_WINDOWS_BUILD_DIR must name the Windows build"
#endif

inline const std::string windowsBuild = SWARM_WINDOWS_BUILD_DIR;
inline const std::string windowsProgram = windowsBuild + "/app/swarm.exe";

inline bool fileExists(const std::string& path) {
    return std::ifstream(path).good();
}

/// The lines of `text`: Windows' C library ends its text lines with CRLF, and they read the
/// same without it.
inline std::vector<std::string> linesOf(const std::string& text) {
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
