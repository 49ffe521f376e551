/*
 * Checks the routes by which an uncaught error reaches one process-wide handler: a direct report,
 * a guarded callback, a GLib log message and std::terminate. The fixture's handler stores each
 * report as text, and its log sink catches what falls back to the debug log when the handler
 * throws or is missing. Tests may replace the handler freely, because TearDown puts back the one
 * found at the start. The GLib routing has no such undo here once installed, and the terminate
 * test does its work in a child process.
 */
#include "core/platform/error_hooks.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/log/debug_log.h"

namespace kestrova {
namespace {

// Holds the error already described as text, so no exception object is kept alive for the later
// comparisons.
struct Reported {
    std::string context;
    std::string error;
};

// Collects reports for one test and restores the previous handler and log sink afterwards.
class ErrorHooksTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // This handler and the sink below capture this, so both must be swapped out in TearDown
        // before the fixture is destroyed.
        previousHandler_ =
            setUncaughtErrorHandler([this](std::exception_ptr error, std::string_view context) {
                reports.push_back({std::string(context), describeError(error)});
            });
        previousSink_ =
            setDebugLogSink([this](const DebugLogEntry& entry) { logged.push_back(entry); });
    }
    void TearDown() override {
        setUncaughtErrorHandler(std::move(previousHandler_));
        setDebugLogSink(std::move(previousSink_));
    }

    std::vector<Reported> reports;
    std::vector<DebugLogEntry> logged;

  private:
    UncaughtErrorHandler previousHandler_;
    DebugLogSink previousSink_;
};

TEST_F(ErrorHooksTest, HandlerReceivesErrorAndContextAndSetReturnsPrevious) {
    reportUncaughtError(std::make_exception_ptr(std::runtime_error("disk full")), "timer:autosave");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].context, "timer:autosave");
    EXPECT_EQ(reports[0].error, "disk full");

    int secondCalls = 0;
    // The returned handler stays callable after being replaced: "direct" goes through it and makes
    // the second entry in reports, while "second" reaches only the new handler and its counter.
    UncaughtErrorHandler mine =
        setUncaughtErrorHandler([&](std::exception_ptr, std::string_view) { ++secondCalls; });
    ASSERT_TRUE(mine);
    mine(std::make_exception_ptr(std::logic_error("via the returned handler")), "direct");
    reportUncaughtError(std::make_exception_ptr(std::logic_error("x")), "second");
    EXPECT_EQ(secondCalls, 1);
    EXPECT_EQ(reports.size(), 2u);  // the returned handler is the first one
    // The replaced lambda refers to the local secondCalls, so it is taken out before that variable
    // goes out of scope.
    setUncaughtErrorHandler(std::move(mine));
}

TEST_F(ErrorHooksTest, ThrowingOrMissingHandlerFallsBackToDebugLog) {
    setUncaughtErrorHandler(
        [](std::exception_ptr, std::string_view) { throw std::runtime_error("handler broke"); });
    reportUncaughtError(std::make_exception_ptr(std::runtime_error("original")), "ctx-a");
    // A null handler means nobody listens, so the next two errors go straight to the debug log.
    setUncaughtErrorHandler(nullptr);
    reportUncaughtError(std::make_exception_ptr(std::runtime_error("nobody listens")), "ctx-b");
    reportUncaughtError(nullptr, "ctx-c");  // an empty error must not crash either

    // Four entries are expected: two for ctx-a, whose handler threw, and one each for ctx-b and
    // ctx-c. Release builds log nothing, so there only the absence of a crash or an escaping
    // exception is tested.
    if constexpr (debugLogEnabled()) {
        // The handler's own failure and then the original error: neither is lost.
        ASSERT_EQ(logged.size(), 4u);
        EXPECT_NE(logged[0].message.find("ctx-a"), std::string::npos);
        EXPECT_EQ(logged[0].error, "handler broke");
        EXPECT_NE(logged[1].message.find("ctx-a"), std::string::npos);
        EXPECT_EQ(logged[1].error, "original");
        EXPECT_NE(logged[2].message.find("ctx-b"), std::string::npos);
        EXPECT_EQ(logged[2].error, "nobody listens");
        EXPECT_NE(logged[3].message.find("ctx-c"), std::string::npos);
    } else {
        EXPECT_TRUE(logged.empty());
    }
}

TEST_F(ErrorHooksTest, GuardCallbackReportsWithContextAndReturnsDefault) {
    auto ok = guardCallback("idle:ok", [](int a, int b) { return a + b; });
    EXPECT_EQ(ok(2, 3), 5);

    auto failing = guardCallback(
        "idle:refresh", [](int) -> gboolean { throw std::runtime_error("refresh failed"); });
    // The default gboolean is FALSE, which equals G_SOURCE_REMOVE, so a failing idle callback is
    // dropped and not run again and again.
    EXPECT_EQ(failing(1), G_SOURCE_REMOVE);

    int ran = 0;
    auto voidFailing = guardCallback("signal:clicked", [&ran] {
        ++ran;
        throw 42;  // not even a std::exception
    });
    voidFailing();
    EXPECT_EQ(ran, 1);

    // The default result is a null pointer, which also shows that move-only return types work. A
    // thrown string literal is reported by its text, unlike the int above, which becomes "unknown
    // error".
    auto pointerFailing = guardCallback("make", []() -> std::unique_ptr<int> { throw "text"; });
    EXPECT_EQ(pointerFailing(), nullptr);

    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].context, "idle:refresh");
    EXPECT_EQ(reports[0].error, "refresh failed");
    EXPECT_EQ(reports[1].context, "signal:clicked");
    EXPECT_EQ(reports[1].error, "unknown error");
    EXPECT_EQ(reports[2].error, "text");
}

// The usual shape: a guarded C++ callable behind a GLib source on a real main loop.
TEST_F(ErrorHooksTest, GuardedGlibSourceDoesNotUnwindIntoGlib) {
    // GLib is C code, so the exception has to be stopped inside the callback before it reaches
    // GLib's frames.
    auto guarded = guardCallback(
        "idle:test", []() -> gboolean { throw std::runtime_error("inside the main loop"); });
    using Guarded = decltype(guarded);
    // GLib keeps only a raw pointer to the callable, so it needs a fixed address that outlasts the
    // source. With no destroy function given below, holder remains the owner.
    auto holder = std::make_unique<Guarded>(std::move(guarded));
    // A context of its own keeps sources on the default context from running in this test.
    GMainContext* context = g_main_context_new();
    GSource* source = g_idle_source_new();
    g_source_set_callback(
        source, [](gpointer data) -> gboolean { return (*static_cast<Guarded*>(data))(); },
        holder.get(), nullptr);
    g_source_attach(source, context);
    // Attaching gave the context its own reference, so the one from creation can be dropped here.
    g_source_unref(source);
    // Each pass runs without blocking and returns FALSE once nothing was dispatched. The loop ends
    // because the guard's FALSE removes the source after one run; a source that stayed would keep
    // it spinning.
    while (g_main_context_iteration(context, FALSE)) {
    }
    g_main_context_unref(context);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].context, "idle:test");
}

TEST_F(ErrorHooksTest, OwnGlibWarningsAndCriticalsAreRoutedOthersAreNot) {
    installGlobalErrorHandlers();
    installGlobalErrorHandlers();  // a second call changes nothing
    g_log(kKestrovaLogDomain, G_LOG_LEVEL_WARNING, "our warning %d", 7);
    g_log(kKestrovaLogDomain, G_LOG_LEVEL_CRITICAL, "our critical");
    // This message has the right level but another domain, and the next has the right domain but a
    // level below warning; neither may add to the two reports.
    g_log("SomeLibrary", G_LOG_LEVEL_WARNING, "a library's warning");
    g_log(kKestrovaLogDomain, G_LOG_LEVEL_MESSAGE, "just a message");
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].context, "glib-warning");
    EXPECT_EQ(reports[0].error, "our warning 7");
    EXPECT_EQ(reports[1].context, "glib-critical");
    EXPECT_EQ(reports[1].error, "our critical");
}

TEST(ErrorHooksDeathTest, TerminateReportsTheActiveExceptionThenAborts) {
    // The threadsafe style runs the test binary again for the child instead of only forking, so
    // the handlers set in the statement never affect this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            installGlobalErrorHandlers();
            setUncaughtErrorHandler([](std::exception_ptr error, std::string_view context) {
                // A string_view need not end in a nul, so its length is passed along with the
                // pointer.
                std::fprintf(stderr, "reported[%.*s]: %s\n", static_cast<int>(context.size()),
                             context.data(), describeError(error).c_str());
            });
            try {
                throw std::runtime_error("fatal in callback");
            } catch (...) {
                // Called inside the catch block so that the exception is still the current one
                // when the terminate handler looks for it.
                std::terminate();
            }
        },
        "reported\\[terminate\\]: fatal in callback");
}

}  // namespace
}  // namespace kestrova
