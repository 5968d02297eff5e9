// Records every log message while alive, at every level, and puts the sink and threshold
// back afterwards.
#pragma once

#include "stage/log.h"

#include <ostream>
#include <string>
#include <vector>

struct LoggedLine {
    stage::LogLevel level;
    std::string message;
    bool operator==(const LoggedLine& o) const { return level == o.level && message == o.message; }
};

inline std::ostream& operator<<(std::ostream& out, const LoggedLine& line) {
    return out << "[" << static_cast<int>(line.level) << "] " << line.message;
}

class LogCapture {
public:
    LogCapture() : previousLevel(stage::getLogLevel()) {
        stage::setLogLevel(stage::LogLevel::Verbose);
        previousSink = stage::setLogSink(
            [this](stage::LogLevel level, const std::string&, const std::string& message) {
                lines.push_back({level, message});
            });
    }
    ~LogCapture() {
        stage::setLogSink(previousSink);
        stage::setLogLevel(previousLevel);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    /// Returns what was logged since the last take and forgets it.
    std::vector<LoggedLine> take() {
        std::vector<LoggedLine> out;
        out.swap(lines);
        return out;
    }

private:
    std::vector<LoggedLine> lines;
    stage::LogSink previousSink;
    stage::LogLevel previousLevel;
};
