/*
 * Checks the layer that talks to the relay from the bottom up: error objects become exceptions,
 * stream bytes become JSON events, and a call on a link becomes requests, waits, retries and
 * billing. A link sleeps on a clock that records each wait, so tests can compare exact times
 * without spending them; the tests for warm-ups and for closing the client also depend on real
 * time. Replies are queued before the call, one for each attempt the test expects.
 */
#include <gtest/gtest.h>

#include "cloud_test_support.h"
#include "core/async/timer.h"
#include "features/ai/cloud/relay/cloud_relay_reader.h"

namespace kestrova::ai {
namespace {

using namespace std::chrono_literals;
using testing::wait;
using Ms = std::chrono::milliseconds;

// Real time on the main loop, for work the fake clock does not see.
Task<void> pause(Ms duration) {
    co_await delay(duration);
}

TEST(CloudProviderError, ReadsTheRelayErrorObject) {
    // The object says nothing about retrying. Both the flag and the wait come from the detail
    // text, where "1.5 s" becomes 1500 ms.
    const auto rate = CloudAiProviderException::fromJson(
        Json{{"code", "PROVIDER_HTTP_429"},
             {"httpStatus", 429},
             {"detail", "Rate limit reached for requests. Please try again in 1.5 s."}});
    EXPECT_TRUE(rate.retryable);
    EXPECT_EQ(rate.retryAfter, Ms(1500));

    // The code, the status and the wait are the same as before, but the words about the quota make
    // the failure final: no retry, and the wait in the text is ignored.
    const auto quota = CloudAiProviderException::fromJson(
        Json{{"code", "PROVIDER_HTTP_429"},
             {"httpStatus", 429},
             {"detail", "Rate limit reached: quota exceeded. Try again in 1.5 s."}});
    EXPECT_FALSE(quota.retryable);
    EXPECT_FALSE(quota.retryAfter);

    // Without an httpStatus field the status is read from the digits in the code, even with a
    // colon after them. A 503 found this way is not retryable by itself.
    const auto fromCode = CloudAiProviderException::fromJson(Json{{"code", "PROVIDER_HTTP_503:"}});
    EXPECT_EQ(fromCode.httpStatus, 503);
    EXPECT_FALSE(fromCode.retryable);

    const auto given = CloudAiProviderException::fromJson(
        Json{{"code", "X"}, {"retryAfterMs", 2400.2}, {"retryable", true}, {"detail", "d"}});
    // Fractions are rounded up, 2400.2 to 2401, so that a retry does not come before the time
    // asked for.
    EXPECT_EQ(given.retryAfter, Ms(2401));
    EXPECT_TRUE(given.retryable);
    EXPECT_STREQ(given.what(), "CloudAiProviderException(X): d");

    // A wait of 0 counts as no hint, and "yes" is not a boolean, so the flag stays false. With no
    // code given, PROVIDER_ERROR takes its place.
    const auto zero = CloudAiProviderException::fromJson(
        Json{{"retryAfterMs", 0}, {"retryable", "yes"}, {"providerType", "t"}});
    EXPECT_EQ(zero.code, "PROVIDER_ERROR");
    EXPECT_FALSE(zero.retryAfter);
    EXPECT_FALSE(zero.retryable);
    EXPECT_EQ(zero.providerType, "t");
    EXPECT_STREQ(zero.what(), "CloudAiProviderException(PROVIDER_ERROR)");

    // Numbers past any sense stay defined: no status, and the longest wait.
    const Ms longest(std::int64_t{1} << 53);
    // The cap is 2^53 ms. Casting 1e300 straight to a 64-bit integer would be undefined behaviour,
    // so the range has to be checked before the conversion.
    const auto huge = CloudAiProviderException::fromJson(
        Json{{"code", "X"}, {"httpStatus", 1e300}, {"retryAfterMs", 1e300}});
    EXPECT_FALSE(huge.httpStatus);
    EXPECT_EQ(huge.retryAfter, longest);
    // A 1 with 400 zeros is too large even for a double, so this reaches the cap by another way
    // than 1e300, which a double can hold.
    const auto digits = CloudAiProviderException::fromJson(
        Json{{"code", "PROVIDER_HTTP_429"},
             {"httpStatus", 429},
             {"detail", "Rate limit reached. Try again in 1" + std::string(400, '0') + " s."}});
    EXPECT_TRUE(digits.retryable);
    EXPECT_EQ(digits.retryAfter, longest);
}

TEST(CloudRelayReader, SplitsLinesAndReadsDataObjects) {
    CloudRelayEventReader reader;
    // The chunk ends between CR and LF. The CR alone ends the line, so the event comes out now,
    // and the reader must remember it to swallow the LF that opens the next chunk.
    auto events = reader.feed("event: x\r\ndata: {}\r");
    ASSERT_EQ(events.size(), 1U);  // an empty object is an event
    EXPECT_EQ(events[0], Json::object());
    events = reader.feed("\ndata:    \n: note\ndata: {\"type\":\"te");
    EXPECT_TRUE(events.empty());  // blanks yield nothing; the CR LF counted once
    // Completes the word "text" that the last chunk broke in two. The completion line after it has
    // no line end, so it stays in the reader until finish() is called.
    events = reader.feed("xt\",\"token\":\"é\"}\rdata:{\"type\":\"completion\"}");
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(relayEventType(events[0]), "text");
    events = reader.finish();
    ASSERT_EQ(events.size(), 1U);  // no end marker: the last line counts
    EXPECT_EQ(relayEventType(events[0]), "completion");

    // Plain pieces of one chunk come out as one; escaped ones go through the parser.
    CloudRelayEventReader pieces;
    events = pieces.feed(
        "data: {\"type\":\"text\",\"token\":\"a\"}\n\n"
        "data: {\"type\":\"text\",\"token\":\"b\\\"\"}\n"
        "data: {\"type\":\"text\",\"token\":\"c\"}\n"
        "data: {\"type\":\"text\",\"token\":\"d\"}\n");
    // Four lines give three events: "c" and "d" are joined, but the escaped token between them and
    // "a" stops "a" from joining, which keeps the text in order.
    ASSERT_EQ(events.size(), 3U);
    EXPECT_EQ(events[0]["token"], "a");
    EXPECT_EQ(events[1]["token"], "b\"");
    EXPECT_EQ(events[2]["token"], "cd");
    // Joining stays within one chunk; "e" comes out by itself instead of waiting for more.
    EXPECT_EQ(pieces.feed("data: {\"type\":\"text\",\"token\":\"e\"}\n").at(0)["token"], "e");
    // C3 opens a two-byte UTF-8 character and 28 cannot continue it. The line has the plain form
    // that can be joined, so the encoding must be checked there as well as in the parser.
    EXPECT_THROW(pieces.feed("data: {\"type\":\"text\",\"token\":\"\xC3\x28\"}\n"),
                 CloudRelayStreamError);

    CloudRelayEventReader bounded(16);
    // These 13 bytes fit the limit of 16 and wait for a line end. The 7 spaces that follow make
    // 20, so the reader throws although the line is still open; otherwise a stream without line
    // ends could grow the buffer without limit.
    bounded.feed("data: {\"a\":1}");
    EXPECT_THROW(bounded.feed("       "), CloudRelayStreamError);

    CloudRelayEventReader arrays;
    // The array is valid JSON, but an event has to be an object.
    EXPECT_THROW(arrays.feed("data: [1]\n"), CloudRelayStreamError);
    CloudRelayEventReader broken;
    EXPECT_THROW(broken.feed("data: {\"a\":\"\xC3\x28\"}\n"), CloudRelayStreamError);

    // Numbers are rounded to the nearest whole, 1.6 to 2. Strings and nulls are left out, and a
    // value that is not an object gives an empty map.
    EXPECT_EQ(relayTimingMap(Json{{"a", 1.6}, {"b", "2"}, {"c", nullptr}}),
              (std::map<std::string, std::int64_t>{{"a", 2}}));
    EXPECT_TRUE(relayTimingMap(Json::array({1})).empty());
}

using standin::AiGenerateReply;

class RelayLinkTest : public testing::CloudTest {
  protected:
    // Runs one call of the attempt loop; the passed-on events as their types.
    std::vector<std::string> streamOnce(CloudRelayLink& link, Json body = chatBody()) {
        // The list is returned only when the call succeeds. If the link throws, the types seen so
        // far are lost and the caller gets just the error.
        std::vector<std::string> types;
        CloudStopwatch watch(clock);
        CloudLatencyProbe probe;
        wait(link.stream(body, watch, &probe, [&](Json& event) -> std::optional<Task<void>> {
            types.emplace_back(relayEventType(event));
            return std::nullopt;
        }));
        return types;
    }
    static Json chatBody() {
        return Json{{"model_key", "gpt-6-sarvo"}, {"feature", "chat"}, {"messages", Json::array()}};
    }
    std::unique_ptr<CloudRelayLink> link(std::string conversation = "c1") {
        return std::make_unique<CloudRelayLink>(relayConfig(), cancel.token(), conversation);
    }
    // Gives a null pointer when the call succeeds. std::rethrow_exception must not be given null,
    // so rethrow the result only where the call is bound to fail.
    std::exception_ptr failureOf(CloudRelayLink& l) {
        try {
            streamOnce(l);
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }
    CancellationSource cancel;
};

const std::vector<std::string> kDone = {standin::aiStatusEvent("r1"), standin::aiTextEvent("Hi"),
                                        standin::aiCompletionEvent(10, 2)};

TEST_F(RelayLinkTest, SendsTheRequestAndRefreshesTheTokenOnceAfterA401) {
    auto s = server.switches();
    s.aiUnauthorizedOnce = true;
    server.setSwitches(s);
    server.queueAiReply(testing::events(kDone));
    auto l = link();
    EXPECT_EQ(streamOnce(*l), (std::vector<std::string>{"status", "text", "completion"}));
    // The token is asked for once normally and once with true, which demands a new one. The
    // refused first request adds no event to the list above.
    EXPECT_EQ(tokenRequests, (std::vector<bool>{false, true}));
    const auto requests = server.receivedAiRequests();
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].apikey, server.publicKey());
    EXPECT_EQ(requests[1].accept, "text/event-stream");
    EXPECT_EQ(requests[1].contentType, "application/json");
    EXPECT_EQ(requests[1].authorization.rfind("Bearer ", 0), 0U);
    EXPECT_EQ(requests[1].body, chatBody().dump());

    // A second 401 in a row is an answer like any other.
    s.aiUnauthorizedOnce = true;
    server.setSwitches(s);
    // The switch answers the first try with a 401, and this reply gives the second try another.
    // The denial then carries the code from the body.
    server.queueAiReply(testing::answer(401, R"({"error":"AI_AUTH_REQUIRED"})"));
    const auto error = failureOf(*l);
    EXPECT_EQ(testing::textOfError(error), "CloudAiDeniedException(AI_AUTH_REQUIRED)");
}

TEST_F(RelayLinkTest, NoTokenIsADenialWithoutARequest) {
    auto config = relayConfig();
    // The callback yields no token, so the call is denied before a request is made, under the same
    // code that the relay's own refusal has.
    config.accessToken = [](bool) -> Task<std::optional<std::string>> { co_return std::nullopt; };
    CloudRelayLink l(config, cancel.token(), "c1");
    EXPECT_EQ(testing::textOfError(failureOf(l)), "CloudAiDeniedException(AI_AUTH_REQUIRED)");
    EXPECT_TRUE(server.receivedAiRequests().empty());
}

TEST_F(RelayLinkTest, ErrorAnswersBecomeProviderFailuresOrDenials) {
    struct Case {
        int status;
        std::string body;
        std::string expected;
    };
    const std::string long700(700, 'x');
    // A body with "code" is a provider failure and one with "error" is a denial. With neither, the
    // code is made from the status; the message is then the body, cut to 600 of its 700 characters
    // here, or "HTTP 500" when the body is empty.
    const std::vector<Case> cases = {
        {503, R"({"code":"PROVIDER_HTTP_503","httpStatus":503})",
         "CloudAiProviderException(PROVIDER_HTTP_503)"},
        {402, R"({"error":"AI_CREDITS_EXHAUSTED","snapshot":{"granted_credits":1}})",
         "CloudAiDeniedException(AI_CREDITS_EXHAUSTED)"},
        {500, "", "CloudAiDeniedException(HTTP_500): HTTP 500"},
        {502, long700, "CloudAiDeniedException(HTTP_502): " + std::string(600, 'x')},
    };
    for (const auto& c : cases) {
        server.queueAiReply(testing::answer(c.status, c.body));
        auto l = link();
        EXPECT_EQ(testing::textOfError(failureOf(*l)), c.expected) << c.status;
    }
    server.queueAiReply(testing::answer(
        402, R"({"error":"AI_CREDITS_EXHAUSTED","snapshot":{"granted_credits":1}})"));
    auto l = link();
    try {
        std::rethrow_exception(failureOf(*l));
    } catch (const CloudAiDeniedException& denied) {
        // The credit snapshot travels with the denial, so it can be read without another request.
        // The body held only a code, so there is no message.
        EXPECT_EQ(denied.snapshot, (Json{{"granted_credits", 1}}));
        EXPECT_FALSE(denied.message);
    }
    server.queueAiReply(testing::answer(503, R"({"code":"PROVIDER_HTTP_503","httpStatus":503})"));
    try {
        std::rethrow_exception(failureOf(*link()));
    } catch (const CloudAiProviderException& provider) {
        EXPECT_EQ(provider.httpStatus, 503);
    }
}

TEST_F(RelayLinkTest, RetryWaitsGrowAndLongWaitsStartOver) {
    const auto retryable = standin::aiErrorEvent("PROVIDER_HTTP_503", 503, std::nullopt, true);
    struct Case {
        int count;
        Ms firstWait;
        int countAfter;
    };
    // The waits fit one second doubled for each earlier retry, plus 100 ms of jitter: count 0
    // gives 1000 + 100 and count 3 gives 8000 + 100. At count 5 a long wait of 60000 + 100 takes
    // over, and the count goes back to 0.
    for (const Case c : {Case{0, 1100ms, 1}, Case{3, 8100ms, 4}, Case{5, 60100ms, 0}}) {
        server.queueAiReply(testing::events({standin::aiStatusEvent("r"), retryable}));
        server.queueAiReply(testing::events(kDone));
        auto l = link();
        // Sets the count directly, so a case can begin in the middle of a series without going
        // through the failures before it.
        l->retry.retryCount = c.count;
        clock->sleeps.clear();
        statuses.clear();
        // Both attempts pass on their status event, but the error event stays inside the link.
        // There is no "restart" because the first attempt had shown no output.
        EXPECT_EQ(streamOnce(*l),
                  (std::vector<std::string>{"status", "status", "text", "completion"}));
        ASSERT_EQ(clock->sleeps.size(), 1U);
        EXPECT_EQ(clock->sleeps[0], c.firstWait) << c.count;
        EXPECT_EQ(l->retry.retryCount, c.countAfter) << c.count;
        EXPECT_FALSE(l->retry.retryNotBefore);
        EXPECT_EQ(statuses,
                  (std::vector<std::string>{"Waiting for AI availability…", "Resuming…"}));
        EXPECT_EQ(l->capacityWait(), c.firstWait);
    }
    // Waits that together pass two minutes turn into a long wait, which starts the count over.
    for (int i = 0; i < 3; ++i) {
        server.queueAiReply(testing::events({standin::aiErrorEvent("BUSY", 503, 50000.0, true)}));
    }
    server.queueAiReply(testing::events(kDone));
    clock->sleeps.clear();
    auto windowed = link();
    streamOnce(*windowed);
    // Each hint is 50000 ms. Two waits make 100200 ms, and a third would bring the sum to 150300,
    // past the 120000 allowed, so the long wait of 60100 ms replaces it.
    EXPECT_EQ(clock->sleeps, (std::vector<Ms>{50100ms, 50100ms, 60100ms}));
    EXPECT_EQ(windowed->retry.retryCount, 0);

    // The relay's own hint wins, rounded up.
    server.queueAiReply(testing::events({standin::aiErrorEvent("BUSY", 429, 2400.2, true)}));
    server.queueAiReply(testing::events(kDone));
    clock->sleeps.clear();
    streamOnce(*link());
    // 2400.2 is rounded up to 2401, and the jitter of 100 brings it to 2501. Without the hint the
    // first wait would have been 1100 ms.
    EXPECT_EQ(clock->sleeps, (std::vector<Ms>{2501ms}));
}

TEST_F(RelayLinkTest, IncompleteStreamsAreRetriedTwice) {
    // Each of these streams ends after its status event. One attempt and two retries use up all
    // three, and the third failure is thrown without another sleep.
    for (int i = 0; i < 3; ++i) {
        server.queueAiReply(testing::events({standin::aiStatusEvent("r" + std::to_string(i))}));
    }
    clock->sleeps.clear();
    auto l = link();
    try {
        std::rethrow_exception(failureOf(*l));
    } catch (const CloudAiProviderException& provider) {
        EXPECT_EQ(provider.code, "PROVIDER_STREAM_INCOMPLETE");
    }
    EXPECT_EQ(clock->sleeps, (std::vector<Ms>{600ms, 600ms}));  // 500 ms hint + jitter
    EXPECT_EQ(server.receivedAiRequests().size(), 3U);
}

TEST_F(RelayLinkTest, ReasoningBeforeAFailureRestartsButVisibleOutputFailsAtOnce) {
    const auto retryable = standin::aiErrorEvent("PROVIDER_HTTP_500", 500, 10.0, true);
    // Reasoning may be taken back, so the link passes on a "restart" event and tries again.
    // Consumers need that event to discard what they gathered from the failed attempt.
    server.queueAiReply(testing::events({standin::aiThinkingEvent("hmm"), retryable}));
    server.queueAiReply(testing::events(kDone));
    auto l = link();
    EXPECT_EQ(streamOnce(*l),
              (std::vector<std::string>{"thinking", "restart", "status", "text", "completion"}));

    server.queueAiReply(testing::events({standin::aiTextEvent("Hel"), retryable}));
    server.queueAiReply(testing::events(kDone));
    const auto before = server.receivedAiRequests().size();
    EXPECT_EQ(testing::textOfError(failureOf(*link())),
              "CloudAiProviderException(PROVIDER_HTTP_500)");
    // Text that has been shown cannot be taken back, so the retryable error is thrown at once. The
    // count rises by one, which shows that the second queued reply was not fetched.
    EXPECT_EQ(server.receivedAiRequests().size(), before + 1);
}

TEST_F(RelayLinkTest, BillingIsReportedAndSettlesTheReceipt) {
    auto receipts = makeReceipts();
    auto config = relayConfig();
    config.receipts = receipts;
    for (const std::int64_t amount : {0, 125000}) {
        // The id in the status event is the key under which the receipt is kept, so each amount
        // gets a receipt of its own.
        const std::string id = "bill-" + std::to_string(amount);
        server.queueAiReply(
            testing::events({standin::aiStatusEvent(id), standin::aiTextEvent("ok"),
                             standin::aiBillingEvent(amount), standin::aiCompletionEvent(1, 1)}));
        CloudRelayLink l(config, cancel.token(), "conv-9");
        EXPECT_EQ(streamOnce(l), (std::vector<std::string>{"status", "text", "completion"}));
        EXPECT_FALSE(receipts->load().contains(id));
        EXPECT_FALSE(receipts->isPending(id));
    }
    // An amount of 0 settles its receipt like any other but is not reported as a charge, so one
    // entry remains from the two calls.
    EXPECT_EQ(billed, (std::vector<std::pair<std::string, std::int64_t>>{{"conv-9", 125000}}));

    // A stream cut before its billing leaves the receipt for a later settlement.
    server.queueAiReply(
        testing::events({standin::aiStatusEvent("cut"), standin::aiTextEvent("ok"),
                         standin::aiBillingEvent(400000), standin::aiCompletionEvent(1, 1)},
                        2));
    CloudRelayLink l(config, cancel.token(), "conv-9");
    // This call returns without throwing. The receipt stays behind because the event with the
    // amount did not arrive.
    streamOnce(l);
    EXPECT_TRUE(receipts->load().contains("cut"));
    // Settles the open receipt and books its 400000 to conv-9, the conversation the receipt was
    // made for. The 0 returned is therefore not the number of receipts settled.
    EXPECT_EQ(wait(receipts->reconcile()), 0);
    EXPECT_EQ(billed.back(), (std::pair<std::string, std::int64_t>{"conv-9", 400000}));
}

TEST_F(RelayLinkTest, StopDuringAWaitEndsTheCall) {
    server.queueAiReply(testing::events({standin::aiErrorEvent("BUSY", 503, 50000.0, true)}));
    auto l = link();
    bool stopped = false;
    // This task outlives the statement that starts it, and the lambda object does not. Its data
    // therefore comes in as parameters, which the coroutine frame keeps; captures would dangle
    // after the first suspension.
    spawn(
        [](CancellationSource* source, std::shared_ptr<testing::LoggingClock> c,
           const std::vector<std::string>* seen) -> Task<void> {
            while (seen->empty()) {
                // Sleeping between the checks gives the link its turn on the loop. Without it the
                // task would spin, and the status it looks for could not appear.
                co_await c->sleep(1ms, {});
            }
            source->cancel();
        }(&cancel, clock, &statuses),
        "stopper");
    try {
        streamOnce(*l);
    } catch (const CloudGenerationCancelled&) {
        stopped = true;
    }
    EXPECT_TRUE(stopped);
}

TEST_F(RelayLinkTest, WarmUpsAreSpacedThirtySecondsApart) {
    auto bridge = std::make_shared<CloudAiBridge>(bridgeOptions());
    bridge->prewarm();
    clock->advance(10s);
    // Ten seconds on the test clock is less than the thirty required, so this call sends nothing.
    bridge->prewarm();
    // prewarm() returns before its request has arrived, so the test looks for it for up to 100
    // rounds of 10 ms in real time.
    for (int i = 0; i < 100 && server.receivedAiRequests().empty(); ++i) {
        wait(pause(10ms));
    }
    // Gives a second request, if there were one, time to arrive; its absence cannot be waited for
    // in any other way.
    wait(pause(50ms));
    const auto requests = server.receivedAiRequests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].method, "OPTIONS");
    EXPECT_TRUE(requests[0].authorization.empty());
}

TEST_F(RelayLinkTest, ClosingTheClientAbortsTheBodyInFlight) {
    auto reply = testing::events({standin::aiStatusEvent("r"), standin::aiTextEvent("a"),
                                  standin::aiTextEvent("b"), standin::aiCompletionEvent(1, 1)});
    reply.gap = 600ms;  // before each event: the whole body takes 2.4 s
    server.queueAiReply(reply);
    auto pooled = std::make_shared<PooledRelayClient>(http);
    auto config = relayConfig();
    config.client = pooled;
    CloudRelayLink l(config, cancel.token(), "c1");
    CloudStopwatch watch(clock);
    std::vector<std::string> types;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(wait(l.stream(chatBody(), watch, nullptr,
                               [&](Json& event) -> std::optional<Task<void>> {
                                   types.emplace_back(relayEventType(event));
                                   // Closes the client from inside the handler of the first event,
                                   // while the rest of the body is still on its way.
                                   pooled->close();
                                   return std::nullopt;
                               })),
                 backend::HttpClientException);
    // Nothing after the first event got through. The closing surfaces as a client exception, and
    // the link does not turn it into a retry.
    EXPECT_EQ(types, (std::vector<std::string>{"status"}));
    // Ended at the first event, well before the rest of the body (a loaded machine adds little).
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1800ms);
}

TEST(PooledRelayClient, RefusesOnceClosed) {
    PooledRelayClient client(std::make_shared<backend::SoupHttpClient>());
    // Closing twice is allowed and the second call has no effect. What fails is a later send, with
    // an exception that names the address asked for.
    client.close();
    client.close();
    backend::HttpRequest request;
    request.url = "http://127.0.0.1:9/";
    try {
        testing::wait(client.send(std::move(request)));
        FAIL();
    } catch (const backend::HttpClientException& error) {
        EXPECT_STREQ(error.what(), "Client is already closed.");
        EXPECT_EQ(error.uri(), "http://127.0.0.1:9/");
    }
}

}  // namespace
}  // namespace kestrova::ai
