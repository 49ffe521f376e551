/*
 * Checks what reaches a replaceable log sink in debug and release builds, and how errors and
 * entries become text. The fixture installs a sink that appends each entry to a vector and puts
 * the earlier sink back afterwards, because the sink is shared by the whole process. Expectations
 * about recorded entries depend on debugLogEnabled(), while the formatting checks hold in both
 * builds.
 */
#include "core/log/debug_log.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace kestrova {
namespace {

class DebugLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The sink captures this, so it must not stay installed once the fixture is gone; TearDown
        // swaps it out first.
        previous_ = setDebugLogSink([this](const DebugLogEntry& entry) { lines.push_back(entry); });
    }
    void TearDown() override { setDebugLogSink(std::move(previous_)); }

    std::vector<DebugLogEntry> lines;

  private:
    DebugLogSink previous_;
};

TEST_F(DebugLogTest, WritesOnlyInDebugBuilds) {
    EXPECT_EQ(debugLogEnabled(), KESTROVA_DEBUG_BUILD != 0);
    debugLog("Opened database", "DB_STARTUP");
    debugLog("Skipping database migration: ", "DB_COPY",
             std::make_exception_ptr(std::runtime_error("no documents folder")), "#0 frame\n");
    debugLog("plain");

    if constexpr (!debugLogEnabled()) {
        EXPECT_TRUE(lines.empty());  // release builds write nothing anywhere
        return;
    }
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].message, "Opened database");
    EXPECT_EQ(lines[0].tag, "DB_STARTUP");
    EXPECT_EQ(lines[1].error, "no documents folder");
    EXPECT_EQ(lines[1].stackTrace, "#0 frame\n");
    EXPECT_TRUE(lines[2].tag.empty());
}

TEST_F(DebugLogTest, SinkThatThrowsOrLogsAgainIsHarmless) {
    int calls = 0;
    setDebugLogSink([&](const DebugLogEntry& entry) {
        ++calls;
        // The tag check ends the recursion: "outer" makes the sink log "nested", whose INNER tag
        // logs nothing more, so calls reaches 2. Both calls then throw, and neither exception may
        // leave debugLog.
        if (entry.tag != "INNER") {
            debugLog("nested", "INNER");  // would deadlock if the sink ran under the lock
        }
        throw std::runtime_error("sink broke");
    });
    debugLog("outer");
    EXPECT_EQ(calls, debugLogEnabled() ? 2 : 0);
}

TEST(DebugLogFormatTest, DescribeErrorAndLineForm) {
    EXPECT_EQ(describeError(std::make_exception_ptr(std::logic_error("bad state"))), "bad state");
    EXPECT_EQ(describeError(std::make_exception_ptr(std::string("text error"))), "text error");
    EXPECT_EQ(describeError(std::make_exception_ptr(17)), "unknown error");
    EXPECT_EQ(describeError(nullptr), "no error");

    struct Case {
        DebugLogEntry entry;
        std::string text;
    };
    // In the last case the message already ends in ": ", so no second separator is added before
    // "boom", and the stack trace gets the final newline it lacks.
    const std::vector<Case> cases = {
        {{"Opened", "", "", ""}, "Opened\n"},
        {{"Copy failed", "DB_COPY", "disk full", ""}, "[DB_COPY] Copy failed: disk full\n"},
        {{"Uncaught error: ", "", "boom", "#0 main"}, "Uncaught error: boom\n#0 main\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatDebugLogEntry(c.entry), c.text);
    }
}

}  // namespace
}  // namespace kestrova
