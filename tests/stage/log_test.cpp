// Logging: the line format, the routing to the two streams, the threshold and the sink.
#include "stage/log.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using stage::LogLevel;

// One message as the sink was handed it. The strings are copies because the sink gets them by
// reference and the tests look at them after the log call has returned.
struct Captured {
    LogLevel level;
    std::string module;
    std::string message;
};

// Captures what passes the threshold; puts the threshold and the console back afterwards.
class LogTest : public ::testing::Test {
protected:
    std::vector<Captured> seen;
    // Read while the fixture is constructed, so before SetUp() and the test body: it holds the
    // level the test found, which TearDown() puts back.
    LogLevel savedLevel = stage::getLogLevel();

    void SetUp() override {
        // The lambda holds this fixture's address, so TearDown() has to take the sink out again,
        // or a later message would be pushed into a destroyed vector.
        stage::setLogSink(
            [this](LogLevel level, const std::string& module, const std::string& message) {
                seen.push_back({level, module, message});
            });
    }
    void TearDown() override {
        stage::setLogSink(nullptr);
        stage::setLogLevel(savedLevel);
    }
};

// Reads back all that was written to the file. The rewind comes first because writing leaves the
// position at the end, and C wants a repositioning between a write and a read on one stream. The
// file stays open; the caller closes it.
std::string contents(std::FILE* file) {
    std::rewind(file);
    std::string text;
    char buffer[256];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, n);
    }
    return text;
}

TEST(LogFormat, PadsTheLevelNameAndAddsTheModuleAndOneNewline) {
    struct Case {
        LogLevel level;
        const char* module;
        const char* message;
        const char* line;
    };
    // The level name fills seven columns, the width of "verbose": "notice" gets one space after
    // it, "error" and "fatal" one on each side. An empty module drops its colon too, a message
    // that already ends in a newline gets no second one, and a newline inside the message stays.
    const Case cases[] = {
        {LogLevel::Verbose, "", "hello", "[verbose] hello\n"},
        {LogLevel::Notice, "", "PhysicsWorld:: - world created -",
         "[notice ] PhysicsWorld:: - world created -\n"},
        {LogLevel::Warning, "mesh", "empty", "[warning] mesh: empty\n"},
        {LogLevel::Error, "", "ends in a newline\n", "[ error ] ends in a newline\n"},
        {LogLevel::Fatal, "gl", "", "[ fatal ] gl: \n"},
        {LogLevel::Notice, "", "two\nlines", "[notice ] two\nlines\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stage::formatLogLine(c.level, c.module, c.message), c.line) << c.message;
    }
}

TEST(LogFormat, LevelsBelowErrorGoToOutTheOthersToErr) {
    const struct {
        LogLevel level;
        bool toErr;
    } cases[] = {{LogLevel::Verbose, false},
                 {LogLevel::Notice, false},
                 {LogLevel::Warning, false},
                 {LogLevel::Error, true},
                 {LogLevel::Fatal, true}};
    for (const auto& c : cases) {
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        ASSERT_TRUE(out && err);
        // Both files are passed each time, so the checks below also show that the stream not
        // chosen stays empty.
        stage::writeLogLine(c.level, "", "message", out, err);
        const std::string line = stage::formatLogLine(c.level, "", "message");
        EXPECT_EQ(contents(out), c.toErr ? "" : line) << stage::getLogLevelName(c.level);
        EXPECT_EQ(contents(err), c.toErr ? line : "") << stage::getLogLevelName(c.level);
        std::fclose(out);
        std::fclose(err);
    }
}

TEST(LogFormat, PrintsFormatDirectivesInTheMessageLiterally) {
    std::FILE* out = std::tmpfile();
    ASSERT_TRUE(out);
    // One file serves as both streams, so the line lands in it whichever is chosen. Were the text
    // used as a format, %s, %n and %d would look for arguments that are not there.
    stage::writeLogLine(LogLevel::Notice, "%s", "100%s %n %d", out, out);
    EXPECT_EQ(contents(out), "[notice ] %s: 100%s %n %d\n");
    std::fclose(out);
}

TEST_F(LogTest, ThresholdStartsAtNoticeAndDropsWhatIsBelowIt) {
    EXPECT_EQ(savedLevel, LogLevel::Notice);
    stage::log(LogLevel::Verbose, "dropped");
    stage::log(LogLevel::Notice, "kept");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, "kept");

    seen.clear();
    stage::setLogLevel(LogLevel::Error);
    for (LogLevel level : {LogLevel::Verbose, LogLevel::Notice, LogLevel::Warning, LogLevel::Error,
                           LogLevel::Fatal}) {
        stage::log(level, "x");
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].level, LogLevel::Error);
    EXPECT_EQ(seen[1].level, LogLevel::Fatal);

    seen.clear();
    // Silent lies above Fatal and lets nothing through, not even a message logged at Silent
    // itself, which a plain "not below the threshold" test would pass.
    stage::setLogLevel(LogLevel::Silent);
    stage::log(LogLevel::Fatal, "x");
    stage::log(LogLevel::Silent, "x");
    EXPECT_TRUE(seen.empty());
}

TEST_F(LogTest, NumericLevelsClampToTheKnownRange) {
    const struct {
        int number;
        LogLevel level;
    } cases[] = {{-3, LogLevel::Verbose}, {0, LogLevel::Verbose}, {1, LogLevel::Notice},
                 {4, LogLevel::Fatal},    {5, LogLevel::Silent},  {99, LogLevel::Silent}};
    for (const auto& c : cases) {
        // The numbers run from 0 for Verbose to 5 for Silent; -3 ends up at the lower end and 99
        // at the upper.
        stage::setLogLevel(c.number);
        EXPECT_EQ(stage::getLogLevel(), c.level) << c.number;
    }
}

TEST_F(LogTest, FormatsLikePrintfAndKeepsArgumentsLiteral) {
    stage::log(LogLevel::Notice, "%d bodies, %s", 200, "%s%n%d");
    stage::logModule(LogLevel::Warning, "PhysicsWorld", "%s", "50% done");
    // Long enough to show a fixed-size buffer cutting the text: all 5001 characters, the closing
    // "!" included, must arrive.
    const std::string longText(5000, 'x');
    stage::log(LogLevel::Notice, "%s!", longText.c_str());
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].message, "200 bodies, %s%n%d");
    EXPECT_EQ(seen[0].module, "");
    EXPECT_EQ(seen[1].module, "PhysicsWorld");
    EXPECT_EQ(seen[1].message, "50% done");
    EXPECT_EQ(seen[2].message, longText + "!");
}

TEST_F(LogTest, SetLogSinkHandsBackThePreviousOne) {
    int calls = 0;
    stage::LogSink mine =
        stage::setLogSink([&calls](LogLevel, const std::string&, const std::string&) { ++calls; });
    ASSERT_TRUE(mine); // the fixture's sink
    stage::log(LogLevel::Notice, "to the counter");
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(seen.empty());

    stage::LogSink counter = stage::setLogSink(nullptr);
    ASSERT_TRUE(counter);
    // This also puts the fixture's sink back.
    EXPECT_FALSE(stage::setLogSink(mine)); // the console is the empty sink
    // Called directly, not through log(): the sink handed back still works after it was taken out,
    // which brings the count to 2.
    counter(LogLevel::Notice, "", "");
    EXPECT_EQ(calls, 2);
}

TEST_F(LogTest, TheConsoleWritesNoticesToStdoutAndErrorsToStderr) {
    stage::setLogSink(nullptr);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    stage::log(LogLevel::Notice, "PhysicsWorld:: - world created -");
    stage::logModule(LogLevel::Error, "gl", "lost %d", 3);
    // Both captures end before the first check, so that a failure report is not swallowed by them.
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "[notice ] PhysicsWorld:: - world created -\n");
    EXPECT_EQ(err, "[ error ] gl: lost 3\n");
}

} // namespace
