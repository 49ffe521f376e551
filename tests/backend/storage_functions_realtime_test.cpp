/*
 * Signs users up against the fixture's `server` and drives storage, function calls, event streams
 * and realtime channels through the client API; the event parser is tested alone, without a
 * server. Test bodies are synchronous and run each coroutine to its end with wait(), while the
 * Task helpers hold sequences that must await several steps in order. Server behaviour such as a
 * quota, a scripted reply or ignored joins is chosen by passing a Switches value to setSwitches(),
 * and passing an empty one ends it. The realtime tests share one pattern: join both channels,
 * start listening, send, then await the payload.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "backend_test_support.h"
#include "core/async/timer.h"
#include "services/backend/backend_errors.h"
#include "services/backend/sse_parser.h"

namespace kestrova::backend::testing {
namespace {

using ServicesTest = BackendTest;

constexpr const char* kBucket = "kestrova-media";

// The steps build on each other: the signed link must return the byte the overwrite left, and the
// foreign account is tried while the object still exists, so its refusal cannot be a plain "not
// found".
TEST_F(ServicesTest, StorageRoundTripWithSignedLinksAndOwnership) {
    auto d = signedUp("kim@example.com");
    const std::string user = d->client->auth().currentSession()->user.id;
    // The path starts with the owner's user id, which the ownership checks further down rest on.
    // The space in the name has to survive URL encoding, in the signed link too.
    const std::string path = user + "/asset 1.enc";
    // Four bytes, so the 2-byte quota at the end refuses this same object.
    const Bytes object = {1, 0, 2, 255};
    wait(d->client->storage().upload(kBucket, path, object));
    try {
        wait(d->client->storage().upload(kBucket, path, object));
        // Reached only if the second upload did not throw. FAIL() returns from the test at once,
        // and an exception of another type passes the catch and fails the test as well.
        FAIL();
    } catch (const StorageException& error) {
        EXPECT_EQ(error.code(), "409");
    }
    // The trailing true lets the upload replace an existing object; the same path without it has
    // just answered 409.
    wait(d->client->storage().upload(kBucket, path, Bytes{7}, "application/octet-stream", true));
    EXPECT_EQ(wait(d->client->storage().download(kBucket, path)), Bytes{7});

    // A signed link reads the object without any key or token.
    const std::string link = wait(d->client->storage().createSignedUrl(kBucket, path, 60));
    SoupHttpClient plain;
    HttpRequest request;
    request.url = link;
    const BufferedResponse viaLink =
        wait(sendBuffered(plain, std::move(request), kSmallResponseCap));
    EXPECT_EQ(viaLink.statusCode, 200);
    // The body arrives as a string, so the single byte 7 is compared as a string of length one.
    EXPECT_EQ(viaLink.body, std::string(1, '\x07'));

    auto other = signedUp("lee@example.com");
    EXPECT_THROW(wait(other->client->storage().download(kBucket, path)), StorageException);
    // Overwriting is switched on here, so the refusal comes from ownership and not from the
    // duplicate check.
    EXPECT_THROW(wait(other->client->storage().upload(kBucket, path, object,
                                                      "application/octet-stream", true)),
                 StorageException);

    // Removing the object also frees the path: the quota upload below does not ask to overwrite,
    // and on a taken path it could fail as a duplicate instead.
    wait(d->client->storage().remove(kBucket, {path}));
    EXPECT_THROW(wait(d->client->storage().download(kBucket, path)), StorageException);

    standin::Switches switches;
    switches.storageQuotaBytes = 2;
    server.setSwitches(switches);
    try {
        wait(d->client->storage().upload(kBucket, path, object));
        FAIL();
    } catch (const StorageException& error) {
        EXPECT_EQ(error.statusCode(), 413);
    }
}

// Takes the stream by value so that it lives in the coroutine's frame across every suspension. The
// loop ends when moveNext() yields false, so the stream has to be closed by its sender.
Task<std::vector<SseEvent>> collect(Stream<SseEvent> stream) {
    std::vector<SseEvent> events;
    auto it = stream.iterator();
    while (co_await it.moveNext()) {
        events.push_back(it.current());
    }
    co_return events;
}

// Awaits twice: first for the call to hand over its stream, then for the stream to be drained. The
// client is held by reference and must outlive the task, which the caller ensures by waiting on it
// at once.
Task<std::vector<SseEvent>> invokeAndCollect(BackendClient& client, std::string name) {
    auto call = client.functions().invokeStream(std::move(name), Json{{"prompt", "hi"}});
    Stream<SseEvent> stream = co_await std::move(call);
    auto read = collect(stream);
    co_return co_await std::move(read);
}

TEST_F(ServicesTest, FunctionsAnswerJsonAndEventStreams) {
    auto d = signedUp("max@example.com");
    const Json report = {{"device", {{"app_version", "1.6.0"}, {"platform", "linux"}}},
                         {"reports", {{{"fingerprint", "0123456789abcdef"}}}}};
    EXPECT_EQ(wait(d->client->functions().invoke("error-report", report))["ok"], true);

    standin::Switches switches;
    // An entry holds a time, the data and an event name, so the second one has to come out as
    // event "chunk". "[DONE]" is expected as an ordinary event, which makes the count three and
    // not two.
    switches.aiScript = {{std::chrono::milliseconds(0), R"({"delta":"a"})", ""},
                         {std::chrono::milliseconds(20), R"({"delta":"b"})", "chunk"},
                         {std::chrono::milliseconds(20), "[DONE]", ""}};
    server.setSwitches(switches);
    const auto events = wait(invokeAndCollect(*d->client, "ai-generate"));
    ASSERT_EQ(events.size(), 3U);
    EXPECT_EQ(events[0].data, R"({"delta":"a"})");
    EXPECT_EQ(events[1].event, "chunk");
    EXPECT_EQ(events[2].data, "[DONE]");

    try {
        wait(d->client->functions().invoke("no-such-function"));
        FAIL();
    } catch (const FunctionException& error) {
        EXPECT_EQ(error.statusCode(), 404);
    }
    // Comes last because it ends the account the calls above run under. The proof is that signing
    // in with the same address and password is then refused.
    wait(d->client->functions().invoke("delete-account"));
    EXPECT_THROW(wait(d->client->auth().signInWithPassword("max@example.com", "correct horse")),
                 AuthException);
}

// The text mixes the cases a parser can trip on: a comment line, CRLF and LF endings, two data
// lines that join with a newline, a field without a space after its colon, and a last event with
// no blank line to end it.
TEST(SseParser, EventsSplitAnywhere) {
    const std::string text =
        ": keep-alive\r\ndata: one\r\ndata: two\r\n\r\nevent: done\nid: 7\ndata:[DONE]\n\ndata: "
        "tail";
    // The text is 79 characters long, so the splits are 0, 5, 10 up to 75. Split 0 feeds an empty
    // first piece, and split 35 falls between the \r and the \n after "data: two", which must not
    // count as two line ends.
    for (std::size_t split = 0; split <= text.size(); split += 5) {
        SseParser parser;
        auto events = parser.feed(std::string_view(text).substr(0, split));
        for (auto& event : parser.feed(std::string_view(text).substr(split))) {
            events.push_back(event);
        }
        // "data: tail" has no closing blank line, so feed() holds it back and finish() delivers it
        // as the third event.
        if (auto last = parser.finish()) {
            events.push_back(*last);
        }
        ASSERT_EQ(events.size(), 3U) << split;
        EXPECT_EQ(events[0].data, "one\ntwo");
        EXPECT_EQ(events[1], (SseEvent{"done", "[DONE]", "7"}));
        EXPECT_EQ(events[2].data, "tail");
    }
}

// Listens at once (before anything is sent) and keeps the first "sync" payload.
// A broadcast that never comes fails the test after 5 s instead of hanging it.
struct FirstBroadcast {
    // Copies of the completer share one result: the two callbacks below complete their own copies,
    // and the caller awaits the future of this one. The caller keeps the whole struct until that
    // await is over, so the subscription and the timer are still held.
    Completer<Json> value;
    StreamSubscription subscription;
    Timer timeout;
};

// An ordinary function, not a coroutine, so the subscription exists when it returns. Callers rely
// on this by calling it before they send.
FirstBroadcast firstBroadcast(RealtimeChannel& channel) {
    FirstBroadcast first;
    first.timeout = Timer::oneShot(std::chrono::seconds(5), [value = first.value]() mutable {
        // Payload and timeout compete for one result, so both check it first. The timer is not
        // stopped on success; it fires later, finds the result set and does nothing, as does a
        // second "sync".
        if (!value.isCompleted()) {
            value.completeError(std::make_exception_ptr(std::runtime_error("no broadcast")));
        }
    });
    first.subscription =
        channel.broadcasts("sync").listen([value = first.value](Json payload) mutable {
            if (!value.isCompleted()) {
                value.complete(std::move(payload));
            }
        });
    return first;
}

// The channels are passed as shared pointers by value, which keeps them alive while the coroutine
// is suspended. Both joins are awaited before the send, so a missing payload cannot be blamed on a
// late join.
Task<Json> exchangeBroadcast(std::shared_ptr<RealtimeChannel> sender,
                             std::shared_ptr<RealtimeChannel> receiver) {
    auto joinA = sender->subscribe();
    co_await std::move(joinA);
    auto joinB = receiver->subscribe();
    co_await std::move(joinB);
    auto received = firstBroadcast(*receiver);
    auto send = sender->send("sync", Json{{"device", "device-a"}});
    co_await std::move(send);
    auto got = received.value.future();
    co_return co_await std::move(got);
}

TEST_F(ServicesTest, RealtimeBroadcastReachesTheOtherDeviceOnly) {
    auto one = signedUp("ned@example.com");
    auto two = device();
    // The second device uses the same account, so the topic built from the user id belongs to
    // both. The stranger below asks for that topic under another id and is refused at the join.
    wait(two->client->auth().signInWithPassword("ned@example.com", "correct horse"));
    const std::string topic = "user_sync:" + one->client->auth().currentSession()->user.id;
    const Json payload = wait(exchangeBroadcast(one->client->realtime().channel(topic),
                                                two->client->realtime().channel(topic)));
    EXPECT_EQ(payload["device"], "device-a");

    auto stranger = signedUp("oz@example.com");
    EXPECT_THROW(wait(stranger->client->realtime().channel(topic)->subscribe()), BackendException);
}

Task<Json> broadcastAfterRejoin(RealtimeClient& sender, RealtimeClient& receiver,
                                std::string topic) {
    auto joinA = sender.channel(topic)->subscribe();
    co_await std::move(joinA);
    auto joinB = receiver.channel(topic)->subscribe();
    co_await std::move(joinB);
    // The state may still read "joined" from before the drop. Without the first loop the second
    // could end on that old state, and the broadcast would be sent before the rejoin.
    receiver.dropConnectionForTesting();
    // First the close completes (the channel leaves "joined"), then the rejoin brings it back.
    while (receiver.channel(topic)->state() == ChannelState::joined) {
        co_await delay(std::chrono::milliseconds(10));
    }
    while (receiver.channel(topic)->state() != ChannelState::joined || !receiver.isConnected()) {
        co_await delay(std::chrono::milliseconds(20));
    }
    // Listening starts after the rejoin, through a fresh lookup by topic, so the payload must have
    // come over the new connection.
    auto received = firstBroadcast(*receiver.channel(topic));
    auto send = sender.channel(topic)->send("sync", Json{{"n", 2}});
    co_await std::move(send);
    auto got = received.value.future();
    co_return co_await std::move(got);
}

TEST_F(ServicesTest, RealtimeRejoinsAfterTheSocketDrops) {
    auto one = signedUp("pat@example.com");
    auto two = device();
    wait(two->client->auth().signInWithPassword("pat@example.com", "correct horse"));
    const std::string topic = "user_sync:" + one->client->auth().currentSession()->user.id;
    EXPECT_EQ(
        wait(broadcastAfterRejoin(one->client->realtime(), two->client->realtime(), topic))["n"],
        2);
}

// Polls (every 10 ms) until `done` holds; false after `limit`.
template <typename Condition>
Task<bool> eventually(Condition done, std::chrono::milliseconds limit) {
    // The steady clock does not jump when the system time is set. The condition is tested before
    // the deadline on every round, so it runs at least once even with a zero limit, and one that
    // comes true during the last 10 ms delay still counts.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            co_return false;
        }
        co_await delay(std::chrono::milliseconds(10));
    }
    co_return true;
}

// A channel asked for while the server could not be reached (the app started offline) joins by
// itself once the server listens again, as after a dropped socket; it used to stay unjoined.
TEST_F(ServicesTest, RealtimeJoinsOnceAServerAwayAtTheStartIsBack) {
    // The database is a file so that the account outlives the first server; the process id keeps
    // runs in parallel apart.
    const std::string file =
        ::testing::TempDir() + "realtime-away-" + std::to_string(getpid()) + ".sqlite";
    standin::StandinOptions options;
    options.databasePath = file;
    auto away = std::make_unique<standin::StandinBackend>(options);
    // The first server's port goes into the options, so the second server listens at the address
    // the client already holds.
    options.port = away->port();
    auto d = device(std::chrono::seconds(60), BackendSettings{away->baseUrl(), away->publicKey()});
    wait(d->client->auth().signUp("una@example.com", "correct horse"));
    const std::string topic = "user_sync:" + d->client->auth().currentSession()->user.id;
    away.reset();
    auto channel = d->client->realtime().channel(topic);
    // Any standard exception will do: what matters is that the join fails, not how. No one calls
    // subscribe() again, so the join seen below is the client's own doing.
    EXPECT_THROW(wait(channel->subscribe()), std::exception);
    away = std::make_unique<standin::StandinBackend>(options);
    EXPECT_TRUE(wait(eventually([&] { return channel->state() == ChannelState::joined; },
                                std::chrono::seconds(10))))
        << "the channel stayed " << static_cast<int>(channel->state());
    // The client goes first, then the server that uses the file, and the file is removed last.
    d.reset();
    away.reset();
    std::remove(file.c_str());
}

Task<void> joinBoth(RealtimeChannel& a, RealtimeChannel& b) {
    auto joinA = a.subscribe();
    co_await std::move(joinA);
    auto joinB = b.subscribe();
    co_await std::move(joinB);
}

// Expects both channels to be joined already. It listens before it sends, since a broadcast sent
// earlier would be missed.
Task<Json> broadcastOnce(RealtimeChannel& sender, RealtimeChannel& receiver) {
    auto received = firstBroadcast(receiver);
    auto send = sender.send("sync", Json{{"n", 3}});
    co_await std::move(send);
    auto got = received.value.future();
    co_return co_await std::move(got);
}

TEST_F(ServicesTest, AnUnansweredHeartbeatDropsTheSocketAndTheChannelRejoins) {
    // Long enough that a loaded machine still answers within one interval.
    heartbeatInterval = std::chrono::milliseconds(200);
    auto one = signedUp("quinn@example.com");
    auto two = device();
    wait(two->client->auth().signInWithPassword("quinn@example.com", "correct horse"));
    const std::string topic = "user_sync:" + one->client->auth().currentSession()->user.id;
    const auto sender = one->client->realtime().channel(topic);
    const auto receiver = two->client->realtime().channel(topic);
    wait(joinBoth(*sender, *receiver));

    // Answered heartbeats keep the socket: several intervals pass without a drop.
    EXPECT_FALSE(wait(eventually([&] { return receiver->state() != ChannelState::joined; },
                                 std::chrono::milliseconds(800))));

    standin::Switches silent;
    silent.ignoreHeartbeats = true;
    server.setSwitches(silent);
    // An assertion that stops the test: without a real drop, the wait for "joined" below would
    // pass at once and prove nothing.
    ASSERT_TRUE(wait(eventually([&] { return receiver->state() != ChannelState::joined; },
                                std::chrono::seconds(5))));

    server.setSwitches({});
    // The sender is checked too, because its heartbeats went unanswered by the same server and its
    // socket may have dropped as well.
    ASSERT_TRUE(wait(eventually(
        [&] {
            return sender->state() == ChannelState::joined &&
                   receiver->state() == ChannelState::joined &&
                   two->client->realtime().isConnected();
        },
        std::chrono::seconds(5))));
    EXPECT_EQ(wait(broadcastOnce(*sender, *receiver))["n"], 3);
}

// A join the server leaves unanswered, on a socket that stays open (a server too busy to take
// it), is tried again on that socket until one is answered: the channel once stayed unjoined for
// the rest of the session, and nothing sent on it was heard.
TEST_F(ServicesTest, AJoinLeftUnansweredIsTriedAgainOnTheOpenSocket) {
    replyTimeout = std::chrono::milliseconds(300);
    auto one = signedUp("rue@example.com");
    auto two = device();
    wait(two->client->auth().signInWithPassword("rue@example.com", "correct horse"));
    const std::string topic = "user_sync:" + one->client->auth().currentSession()->user.id;
    const auto sender = one->client->realtime().channel(topic);
    const auto receiver = two->client->realtime().channel(topic);
    // Joins before the switch is set, since the server would ignore this join too.
    wait(sender->subscribe());

    standin::Switches busy;
    busy.ignoreJoins = true;
    server.setSwitches(busy);
    EXPECT_THROW(wait(receiver->subscribe()), BackendException);
    // The open socket tells this case from a reconnect: the later join cannot come from a new
    // connection being set up.
    ASSERT_TRUE(two->client->realtime().isConnected());
    EXPECT_EQ(receiver->state(), ChannelState::errored);

    server.setSwitches({});
    ASSERT_TRUE(wait(eventually([&] { return receiver->state() == ChannelState::joined; },
                                std::chrono::seconds(5))))
        << "the unanswered join was not tried again";
    // "joined" is only the client's view; a payload that arrives shows that the server has the
    // channel as well.
    EXPECT_EQ(wait(broadcastOnce(*sender, *receiver))["n"], 3);
}

}  // namespace
}  // namespace kestrova::backend::testing
