// Logging: printf-style messages with a level, filtered by one threshold and written by a
// replaceable sink (the console by default).
//
// Console format, one line per message: "[level  ] module: message". The level name is
// padded to seven characters ("verbose", "notice ", "warning", " error ", " fatal "); the
// "module: " part appears only when there is a module. Levels below error go to standard
// output, error and fatal to standard error; in a browser, whose console shows only
// console.error's lines as problems, warnings go to standard error too (console.error), the
// rest to standard output (console.log). Main thread only.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#if defined(__GNUC__) || defined(__clang__)
#define STAGE_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define STAGE_PRINTF_FORMAT(fmt, args)
#endif

namespace stage {

enum class LogLevel { Verbose = 0, Notice = 1, Warning = 2, Error = 3, Fatal = 4, Silent = 5 };

/// Messages below this level are dropped. Starts at Notice. Silent drops everything.
void setLogLevel(LogLevel level);
/// The same from the level's number (0 verbose ... 5 silent); out-of-range values clamp.
void setLogLevel(int level);
LogLevel getLogLevel();

/// The padded seven-character name of a level ("notice ", " error ", ...).
const char* getLogLevelName(LogLevel level);

/// Formats like printf. The format must be the caller's own literal: never pass outside text
/// as the format; log it through "%s".
void log(LogLevel level, const char* format, ...) STAGE_PRINTF_FORMAT(2, 3);
/// The same with a module name, shown as "module: " before the message.
void logModule(LogLevel level, const char* module, const char* format, ...)
    STAGE_PRINTF_FORMAT(3, 4);

/// Receives every message that passes the threshold, already formatted. Module is empty
/// when there is none.
using LogSink =
    std::function<void(LogLevel level, const std::string& module, const std::string& message)>;

/// Replaces the sink; an empty function restores the console. Returns the previous sink
/// (empty when it was the console).
LogSink setLogSink(LogSink sink);

/// The console line for a message, with the trailing newline (one is added unless the
/// message already ends with one).
std::string formatLogLine(LogLevel level, const std::string& module, const std::string& message);

/// What the console sink does, with the two streams given: lines below Error go to `out`,
/// the rest to `err`.
void writeLogLine(LogLevel level, const std::string& module, const std::string& message,
                  std::FILE* out, std::FILE* err);

} // namespace stage
