#include "stage/log.h"

#include <algorithm>
#include <cstdarg>
#include <vector>

namespace stage {

namespace {

// The threshold and the sink. Made on first use and never destroyed, so that exit handlers
// and static destructors can still log.
struct LogState {
    LogLevel threshold = LogLevel::Notice;
    LogSink sink; // empty: the console
};

LogState& state() {
    static LogState* instance = new LogState();
    return *instance;
}

// The lowest level whose console lines go to standard error. A browser's console shows only
// console.error's lines (standard error) as problems, and warnings are problems.
#ifdef __EMSCRIPTEN__
constexpr LogLevel consoleErrorLevel = LogLevel::Warning;
#else
constexpr LogLevel consoleErrorLevel = LogLevel::Error;
#endif

bool passes(LogLevel level) {
    return level != LogLevel::Silent && level >= state().threshold;
}

// Only ever given the caller's own literal formats (see log.h).
std::string formatArgs(const char* format, std::va_list args) {
    std::va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0) {
        return {};
    }
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

void deliver(LogLevel level, const std::string& module, const std::string& message) {
    const LogSink& sink = state().sink;
    if (sink) {
        sink(level, module, message);
    } else {
        std::FILE* out = level >= consoleErrorLevel ? stderr : stdout;
        writeLogLine(level, module, message, out, stderr);
    }
}

void logFormatted(LogLevel level, const char* module, const char* format, std::va_list args) {
    if (!passes(level) || format == nullptr) {
        return;
    }
    deliver(level, module, formatArgs(format, args));
}

} // namespace

void setLogLevel(LogLevel level) {
    state().threshold = level;
}

void setLogLevel(int level) {
    const int clamped =
        std::clamp(level, static_cast<int>(LogLevel::Verbose), static_cast<int>(LogLevel::Silent));
    setLogLevel(static_cast<LogLevel>(clamped));
}

LogLevel getLogLevel() {
    return state().threshold;
}

const char* getLogLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Verbose:
        return "verbose";
    case LogLevel::Notice:
        return "notice ";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Error:
        return " error ";
    case LogLevel::Fatal:
        return " fatal ";
    case LogLevel::Silent:
        return "silent ";
    }
    return "unknown";
}

void log(LogLevel level, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    logFormatted(level, "", format, args);
    va_end(args);
}

void logModule(LogLevel level, const char* module, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    logFormatted(level, module ? module : "", format, args);
    va_end(args);
}

LogSink setLogSink(LogSink sink) {
    LogSink previous = std::move(state().sink);
    state().sink = std::move(sink);
    return previous;
}

std::string formatLogLine(LogLevel level, const std::string& module, const std::string& message) {
    std::string line;
    line.reserve(message.size() + module.size() + 16);
    line += '[';
    line += getLogLevelName(level);
    line += "] ";
    if (!module.empty()) {
        line += module;
        line += ": ";
    }
    line += message;
    if (line.back() != '\n') {
        line += '\n';
    }
    return line;
}

void writeLogLine(LogLevel level, const std::string& module, const std::string& message,
                  std::FILE* out, std::FILE* err) {
    std::FILE* stream = level >= LogLevel::Error ? err : out;
    if (stream == nullptr) {
        return;
    }
    const std::string line = formatLogLine(level, module, message);
    std::fwrite(line.data(), 1, line.size(), stream);
    // Keeps the two streams in order with each other and with a crash that may follow.
    std::fflush(stream);
}

} // namespace stage
