/*
 * Drives MethodChannel and Messenger through GLib's default main context: a test sets a handler,
 * invokes a method and spins the loop until the response callback has stored an answer. Several
 * tests go through call(), which turns the asynchronous invoke into a blocking one; those that
 * check timing, threads or the number of answers use invokeMethod directly. Apart from the last
 * test, which shares the process-wide messenger and clears its handler afterwards, each test makes
 * its own Messenger, so its handlers cannot leak into another.
 */
#include "engine/method_channel.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

#include "engine/test_main_loop.h"

namespace kestrova::engine {
namespace {

using nlohmann::json;
using testing::runMainLoopFor;
using testing::runMainLoopUntil;

// Invokes one method and waits for its answer on the main loop.
std::optional<MethodResponse> call(MethodChannel& channel, const std::string& method,
                                   json arguments = nullptr) {
    // Stays empty when no answer comes within runMainLoopUntil's default ten seconds, so callers
    // check the optional before reading through it.
    std::optional<MethodResponse> response;
    channel.invokeMethod(method, std::move(arguments),
                         [&](MethodResponse r) { response = std::move(r); });
    runMainLoopUntil([&] { return response.has_value(); });
    return response;
}

TEST(MethodChannel, HandlerAndCallbackRunFromTheMainLoopNeverInsideInvoke) {
    Messenger messenger;
    MethodChannel channel("test/echo", messenger);
    std::optional<MethodCall> seen;
    channel.setMethodCallHandler([&](const MethodCall& c, std::shared_ptr<MethodReply> reply) {
        seen = c;
        reply->success(c.arguments);  // answered inside the handler
    });
    std::optional<MethodResponse> response;
    // The JSON library reads a brace list as an object when each element is a pair led by a
    // string. The outer list therefore becomes an object, while {true, "x"} becomes a two-element
    // array, and the echo covers nested values.
    channel.invokeMethod("echo", json{{"a", 1}, {"b", {true, "x"}}},
                         [&](MethodResponse r) { response = std::move(r); });
    // The loop has not run since the invoke, so anything seen here could only have come from
    // inside invokeMethod.
    EXPECT_FALSE(seen.has_value());
    EXPECT_FALSE(response.has_value());

    ASSERT_TRUE(runMainLoopUntil([&] { return response.has_value(); }));
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->method, "echo");
    EXPECT_TRUE(response->isSuccess());
    EXPECT_EQ(response->value, (json{{"a", 1}, {"b", {true, "x"}}}));
}

TEST(MethodChannel, ReplyKindsReachTheCaller) {
    Messenger messenger;
    MethodChannel channel("test/kinds", messenger);
    channel.setMethodCallHandler([](const MethodCall& c, std::shared_ptr<MethodReply> reply) {
        if (c.method == "ok")
            reply->success(42);
        if (c.method == "okNull")
            reply->success();
        if (c.method == "fail")
            reply->error("bad_input", "Input was bad", json{{"field", "x"}});
        if (c.method == "unknown")
            reply->notImplemented();
    });

    auto ok = call(channel, "ok");
    ASSERT_TRUE(ok && ok->isSuccess());
    EXPECT_EQ(ok->value, 42);

    auto okNull = call(channel, "okNull");
    ASSERT_TRUE(okNull && okNull->isSuccess());
    // success() without an argument is still a success; its value is JSON null rather than an
    // absent response.
    EXPECT_TRUE(okNull->value.is_null());

    auto fail = call(channel, "fail");
    ASSERT_TRUE(fail && fail->isError());
    EXPECT_EQ(fail->errorCode, "bad_input");
    EXPECT_EQ(fail->errorMessage, "Input was bad");
    EXPECT_EQ(fail->errorDetails, (json{{"field", "x"}}));

    auto unknown = call(channel, "unknown");
    ASSERT_TRUE(unknown);
    EXPECT_TRUE(unknown->isNotImplemented());
}

TEST(MethodChannel, ChannelWithoutHandlerAnswersMissingHandler) {
    Messenger messenger;
    MethodChannel channel("kestrova/power_state", messenger);
    auto before = call(channel, "isPowerSaving");
    ASSERT_TRUE(before && before->isError());
    EXPECT_EQ(before->errorCode, kMissingHandlerCode);
    // The literal pins the text itself; the comparison with the constant would pass whatever the
    // constant held.
    EXPECT_EQ(before->errorCode, "missing handler");

    // A handler that was set and then cleared leaves the channel unhandled again.
    channel.setMethodCallHandler([](const MethodCall&, auto reply) { reply->success(true); });
    // The handler was set through the channel but is looked up in the messenger under the
    // channel's name.
    EXPECT_TRUE(messenger.hasHandler("kestrova/power_state"));
    channel.setMethodCallHandler(nullptr);
    EXPECT_FALSE(messenger.hasHandler("kestrova/power_state"));
    auto after = call(channel, "isPowerSaving");
    ASSERT_TRUE(after && after->isError());
    EXPECT_EQ(after->errorCode, kMissingHandlerCode);
}

TEST(MethodChannel, ChannelsOnOneMessengerShareHandlersByName) {
    Messenger messenger;
    MethodChannel native("test/shared", messenger);
    native.setMethodCallHandler([](const MethodCall&, auto reply) { reply->success("native"); });
    // This channel never sets a handler of its own, so the answer must come from the one
    // registered through the other object of the same name.
    MethodChannel caller("test/shared", messenger);
    auto r = call(caller, "who");
    ASSERT_TRUE(r && r->isSuccess());
    EXPECT_EQ(r->value, "native");

    MethodChannel other("test/other", messenger);
    auto missing = call(other, "who");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->errorCode, kMissingHandlerCode);
}

TEST(MethodChannel, AnswerFromWorkerThreadArrivesOnMainThread) {
    Messenger messenger;
    MethodChannel channel("test/worker", messenger);
    // Declared after the channel, so it is destroyed first: the jthread joins while the channel
    // and messenger still exist.
    std::jthread worker;
    channel.setMethodCallHandler([&](const MethodCall& c, std::shared_ptr<MethodReply> reply) {
        // The captured shared_ptr keeps the reply alive after the handler returns. Were it the
        // handler's alone, the reply would be released unanswered, which the "drop" case below
        // expects to become a kNoReplyCode error.
        worker = std::jthread([reply, n = c.arguments.get<int>()] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            reply->success(n * 2);
        });
    });
    const auto mainThread = std::this_thread::get_id();
    std::optional<std::thread::id> callbackThread;
    std::optional<MethodResponse> response;
    channel.invokeMethod("double", 21, [&](MethodResponse r) {
        callbackThread = std::this_thread::get_id();
        response = std::move(r);
    });
    ASSERT_TRUE(runMainLoopUntil([&] { return response.has_value(); }));
    EXPECT_EQ(response->value, 42);
    // The handler's thread answers, yet the callback must run on the thread that iterates the
    // loop.
    EXPECT_EQ(*callbackThread, mainThread);
}

TEST(MethodChannel, UnansweredThrowingAndTwiceAnsweredCallsStillAnswerExactlyOnce) {
    Messenger messenger;
    MethodChannel channel("test/faulty", messenger);
    channel.setMethodCallHandler([](const MethodCall& c, std::shared_ptr<MethodReply> reply) {
        if (c.method == "drop")
            return;  // releases the reply without answering
        if (c.method == "throw")
            throw std::runtime_error("boom");
        if (c.method == "twice") {
            reply->success(1);
            reply->success(2);
        }
    });

    auto dropped = call(channel, "drop");
    ASSERT_TRUE(dropped && dropped->isError());
    EXPECT_EQ(dropped->errorCode, kNoReplyCode);

    auto thrown = call(channel, "throw");
    ASSERT_TRUE(thrown && thrown->isError());
    EXPECT_EQ(thrown->errorCode, kHandlerFailedCode);
    // The message is the exception's what() text.
    EXPECT_EQ(thrown->errorMessage, "boom");

    int answers = 0;
    json value;
    channel.invokeMethod("twice", nullptr, [&](MethodResponse r) {
        ++answers;
        value = r.value;
    });
    // Stops at the first answer. The further 50 ms below give a second one time to arrive and be
    // counted, and value would then hold 2 instead of 1.
    runMainLoopUntil([&] { return answers > 0; });
    runMainLoopFor(std::chrono::milliseconds(50));
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(value, 1);
}

TEST(MethodChannel, CallsAreHandledInTheOrderSent) {
    Messenger messenger;
    MethodChannel channel("test/order", messenger);
    std::vector<int> handled;
    channel.setMethodCallHandler([&](const MethodCall& c, std::shared_ptr<MethodReply> reply) {
        handled.push_back(c.arguments.get<int>());
        reply->success();
    });
    int answered = 0;
    // All twenty calls are queued before the loop runs, so the handler meets them as a backlog
    // rather than one by one.
    for (int i = 0; i < 20; ++i)
        channel.invokeMethod("n", i, [&](MethodResponse) { ++answered; });
    ASSERT_TRUE(runMainLoopUntil([&] { return answered == 20; }));
    std::vector<int> expected(20);
    for (int i = 0; i < 20; ++i)
        expected[i] = i;
    EXPECT_EQ(handled, expected);
}

TEST(MethodChannel, CallQueuedToADestroyedMessengerAnswersMissingHandler) {
    // Declared outside the block because the callback writes to it after the channel and messenger
    // are gone.
    std::optional<MethodResponse> response;
    {
        Messenger messenger;
        MethodChannel channel("test/gone", messenger);
        channel.setMethodCallHandler([](const MethodCall&, auto reply) { reply->success(1); });
        // Only queued here: the block ends before the loop runs, so the handler, though set at the
        // time of the call, is no longer there to answer 1.
        channel.invokeMethod("x", nullptr, [&](MethodResponse r) { response = std::move(r); });
    }
    ASSERT_TRUE(runMainLoopUntil([&] { return response.has_value(); }));
    EXPECT_EQ(response->errorCode, kMissingHandlerCode);
}

TEST(MethodChannel, DefaultMessengerIsOnePerProcess) {
    EXPECT_EQ(&Messenger::instance(), &Messenger::instance());
    MethodChannel a("test/process-wide");
    a.setMethodCallHandler([](const MethodCall&, auto reply) { reply->success("here"); });
    MethodChannel b("test/process-wide");
    auto r = call(b, "where");
    // Cleared before the assertions, since a failing ASSERT returns from the test and would leave
    // the handler in the messenger the whole process shares.
    a.setMethodCallHandler(nullptr);
    ASSERT_TRUE(r && r->isSuccess());
    EXPECT_EQ(r->value, "here");
}

}  // namespace
}  // namespace kestrova::engine
