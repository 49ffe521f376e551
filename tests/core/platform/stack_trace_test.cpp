/*
 * Checks that a captured stack trace begins at the calling function, leaves out the frames it is
 * asked to skip and works on other threads. Functions are recognised by parts of their names, so
 * renaming a test, the helper or this source file means changing the strings too. The source file
 * and line checks need debug information in the test binary.
 */
#include "core/platform/stack_trace.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace kestrova {
namespace {

bool mentions(const StackTrace& trace, const std::string& name) {
    for (const StackFrame& frame : trace.frames()) {
        if (frame.function.find(name) != std::string::npos) {
            return true;
        }
    }
    return false;
}

[[gnu::noinline]] StackTrace captureSkippingThisHelper() {
    // The 1 leaves out this helper's own frame. It must not be inlined, or there would be no such
    // frame and the skip would drop the test's instead.
    StackTrace trace = captureStackTrace(1);
    asm volatile("");  // keeps the call above from becoming a tail call
    return trace;
}

TEST(StackTraceTest, NamesTheCallingTestFunctionFirstWithItsSourceLine) {
    const StackTrace trace = captureStackTrace();
    ASSERT_FALSE(trace.empty());
    EXPECT_NE(
        trace.frames().front().function.find("NamesTheCallingTestFunctionFirstWithItsSourceLine"),
        std::string::npos)
        << trace.text();
    EXPECT_NE(
        trace.text().find(
            "StackTraceTest_NamesTheCallingTestFunctionFirstWithItsSourceLine_Test::TestBody"),
        std::string::npos);
    // Searching backwards from position 0 can match only at the very start of the text.
    EXPECT_EQ(trace.text().rfind("#0 ", 0), 0u);
    EXPECT_NE(trace.frames().front().sourceFile.find("stack_trace_test.cpp"), std::string::npos);
    EXPECT_GT(trace.frames().front().line, 0u);
    EXPECT_FALSE(mentions(trace, "captureStackTrace"));
}

TEST(StackTraceTest, SkipDropsFramesAboveTheCaller) {
    const StackTrace trace = captureSkippingThisHelper();
    ASSERT_FALSE(trace.empty());
    EXPECT_FALSE(mentions(trace, "captureSkippingThisHelper")) << trace.text();
    EXPECT_NE(trace.frames().front().function.find("SkipDropsFramesAboveTheCaller"),
              std::string::npos)
        << trace.text();
    // Skipping more frames than the stack holds gives an empty trace, not an error.
    EXPECT_TRUE(captureStackTrace(10000).empty());
}

TEST(StackTraceTest, WorksOnOtherThreads) {
    StackTrace fromThread;
    std::thread worker([&] { fromThread = captureStackTrace(); });
    // The join makes the worker's write to fromThread visible here before it is read.
    worker.join();
    ASSERT_FALSE(fromThread.empty());
    EXPECT_TRUE(mentions(fromThread, "WorksOnOtherThreads")) << fromThread.text();
    // The first frame may be the lambda inlined into the thread's start routine, so only ask
    // that debug information was found for it.
    EXPECT_FALSE(fromThread.frames().front().sourceFile.empty()) << fromThread.text();
    EXPECT_GT(fromThread.frames().front().line, 0u);
}

}  // namespace
}  // namespace kestrova
