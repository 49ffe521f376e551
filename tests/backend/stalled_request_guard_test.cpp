#include "services/backend/stalled_request_guard.h"

#include <gtest/gtest.h>

#include <thread>

#include "backend_test_support.h"
#include "core/async/main_loop.h"
#include "core/async/stream_controller.h"
#include "core/async/timer.h"

namespace kestrova::backend::testing {
namespace {

using namespace std::chrono_literals;

// Records the pieces of the request body it reads and answers with a canned response, or never.
class RecordingClient final : public HttpClient {
  public:
    // Drains the body first, as a transport would, because the guard's cutting shows only when the
    // stream is read. The abort token is noted before answering, so a test can inspect it even
    // when the send ends with an exception.
    Task<HttpResponse> send(HttpRequest request) override {
        if (request.body.valid()) {
            auto it = request.body.iterator();
            while (co_await it.moveNext()) {
                pieces.push_back(it.current().size());
            }
        }
        aborts.push_back(request.abortTrigger);
        if (answer) {
            HttpResponse response;
            response.statusCode = 200;
            response.body = streamFromValues<Bytes>({Bytes{1}});
            co_return response;
        }
        // A server that never answers: wait until the guard aborts the request.
        while (!request.abortTrigger.isCancelled()) {
            // Suspends between checks and so leaves the main loop free to run other work; a
            // blocking wait would hold it up.
            co_await delay(10ms);
        }
        throw RequestAbortedException(request.url);
    }
    // Sizes add up over successive sends, so a test that reuses the client clears them.
    std::vector<std::size_t> pieces;
    // Keeps the tokens after their requests are gone, to show later whether each was cancelled.
    std::vector<CancellationToken> aborts;
    bool answer = true;
};

TEST(StalledRequestGuard, RequestBodiesGoInPiecesOf64KiB) {
    auto inner = std::make_shared<RecordingClient>();
    StalledRequestGuard guard(inner, 1s);
    // 1 << 20 bytes make 16 full pieces, and 70000 splits into 65536 + 4464. In the last case both
    // chunks already fit and pass unchanged: the small one is not merged with its neighbour.
    for (const auto& [chunks, expected] :
         std::vector<std::pair<std::vector<std::size_t>, std::vector<std::size_t>>>{
             {{1 << 20}, std::vector<std::size_t>(16, 65536)},
             {{70000}, {65536, 4464}},
             {{10, 65536}, {10, 65536}}}) {
        inner->pieces.clear();
        std::vector<Bytes> body;
        for (const std::size_t size : chunks) {
            body.emplace_back(size, 0xAB);
        }
        HttpRequest request;
        request.method = "POST";
        request.url = "http://example.invalid/upload";
        request.body = streamFromValues(std::move(body));
        wait(sendBuffered(guard, std::move(request), kSmallResponseCap));
        EXPECT_EQ(inner->pieces, expected);
    }
}

TEST(StalledRequestGuard, ASilentServerFailsTheSendAndIsAborted) {
    auto inner = std::make_shared<RecordingClient>();
    inner->answer = false;
    StalledRequestGuard guard(inner, 100ms);
    HttpRequest request;
    request.url = "http://example.invalid/silent";
    try {
        wait(guard.send(std::move(request)));
        FAIL();
    } catch (const StalledRequestException& error) {
        // The text does not follow the limit given to the guard, which is 100 ms here.
        EXPECT_STREQ(error.what(), "No network progress for 60 s");
        EXPECT_EQ(error.uri(), "http://example.invalid/silent");
    }
    // One entry means the request was sent once and not retried; its cancelled token shows that
    // the inner send was told to stop.
    ASSERT_EQ(inner->aborts.size(), 1U);
    EXPECT_TRUE(inner->aborts[0].isCancelled());
}

TEST(StalledRequestGuard, TheCallersAbortIsNotAStall) {
    auto inner = std::make_shared<RecordingClient>();
    inner->answer = false;
    StalledRequestGuard guard(inner, 10s);
    CancellationSource caller;
    HttpRequest request;
    request.url = "http://example.invalid/aborted";
    request.abortTrigger = caller.token();
    // Fires at 50 ms, far below the 10 s limit, so the abort is what ends the send, and it must
    // surface as such. The callback refers to caller, which therefore has to outlive the wait.
    Timer abortSoon = Timer::oneShot(50ms, [&caller] { caller.cancel(); });
    EXPECT_THROW(wait(guard.send(std::move(request))), RequestAbortedException);
}

// Answers at once with a body that sends one chunk and then nothing until it is cancelled.
class EndlessBodyClient final : public HttpClient {
  public:
    Task<HttpResponse> send(HttpRequest request) override {
        // The callback holds this, so the client must live as long as its body can be cancelled.
        body.setOnCancel([this] { cancelled = true; });
        HttpResponse response;
        response.statusCode = 200;
        response.url = request.url;
        response.body = body.stream();
        // The stream is not closed after this chunk, which leaves the reader waiting in the middle
        // of the body.
        body.add(Bytes{1});
        co_return response;
    }
    StreamController<Bytes> body;
    bool cancelled = false;
};

TEST(StalledRequestGuard, AbortInFlightEndsAWaitForHeadersAndABodyBeingRead) {
    auto silent = std::make_shared<RecordingClient>();
    silent->answer = false;
    auto endless = std::make_shared<EndlessBodyClient>();
    // The silent client holds the request before its headers, the endless one after them, so one
    // check covers both phases.
    for (const std::shared_ptr<HttpClient>& inner :
         std::vector<std::shared_ptr<HttpClient>>{silent, endless}) {
        StalledRequestGuard guard(inner, 10s);
        // Later counts are compared with this baseline, not with zero, as other detached tasks may
        // be running.
        const int before = runningDetachedTasks();
        HttpRequest request;
        request.url = "http://example.invalid/pending";
        auto outcome = std::make_shared<std::string>();
        spawn(recordOutcome(sendBuffered(guard, std::move(request), kSmallResponseCap), outcome));
        // Lets the spawned request get under way, so that the abort below meets one that is really
        // pending.
        pumpMainLoop();
        ASSERT_TRUE(outcome->empty());
        EXPECT_EQ(guard.inFlight(), 1U);

        guard.abortInFlight();
        // Within the stall limit, which would end it with another error.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        // Waits for the outcome, the guard's count and the detached tasks together, since they
        // need not finish in the same turn. The deadline turns a hang into failed checks below.
        while ((outcome->empty() || guard.inFlight() > 0 || runningDetachedTasks() > before) &&
               std::chrono::steady_clock::now() < deadline) {
            pumpMainLoop();
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_EQ(*outcome, "aborted");
        EXPECT_EQ(guard.inFlight(), 0U);
        EXPECT_EQ(runningDetachedTasks(), before);  // the caller and the inner send both ended
    }
    ASSERT_EQ(silent->aborts.size(), 1U);
    EXPECT_TRUE(silent->aborts[0].isCancelled());
    // This client records no tokens; the cancelled body is its sign that the abort arrived.
    EXPECT_TRUE(endless->cancelled);
}

using GuardedBackendTest = BackendTest;

// Collects the body chunk by chunk and can pause once, after the first chunk; a pause of 0 turns
// that off. The client is held by reference and must outlive the task.
Task<std::string> readBody(HttpClient& client, HttpRequest request,
                           std::chrono::milliseconds pauseAfterFirstChunk) {
    auto send = client.send(std::move(request));
    HttpResponse response = co_await std::move(send);
    std::string text;
    auto it = response.body.iterator();
    bool paused = false;
    while (co_await it.moveNext()) {
        text.append(it.current().begin(), it.current().end());
        if (!paused && pauseAfterFirstChunk.count() > 0) {
            paused = true;
            // The iterator holds the subscription paused between reads.
            co_await delay(pauseAfterFirstChunk);
        }
    }
    co_return text;
}

// The device must be signed in, because the session is dereferenced for its token.
HttpRequest aiRequest(const BackendTest& test, const Device& d) {
    HttpRequest request;
    request.method = "POST";
    request.url = test.settings().baseUrl + "/functions/v1/ai-generate";
    request.headers = {
        {"apikey", test.settings().publicKey},
        {"Authorization", "Bearer " + d.client->auth().currentSession()->accessToken},
        {"Content-Type", "application/json"}};
    request.body = bodyOf("{}");
    return request;
}

TEST_F(GuardedBackendTest, ASlowButMovingDownloadCompletes) {
    auto d = signedUp("quinn@example.com");
    standin::Switches switches;
    for (int i = 0; i < 8; ++i) {
        switches.aiScript.push_back({120ms, "tick " + std::to_string(i), ""});
    }
    server.setSwitches(switches);
    // Every gap (120 ms) is under the limit, the whole transfer (about 1 s) far over it.
    StalledRequestGuard guard(std::make_shared<SoupHttpClient>(), 400ms);
    const std::string body = wait(readBody(guard, aiRequest(*this, *d), 0ms));
    // The events are numbered 0 to 7, so finding the last one shows that the download was not cut
    // short.
    EXPECT_NE(body.find("tick 7"), std::string::npos);
}

TEST_F(GuardedBackendTest, ABodyThatStopsEndsWithTheStallError) {
    auto d = signedUp("rae@example.com");
    standin::Switches switches;
    switches.aiScript = {{0ms, "one", ""}, {0ms, "two", ""}, {0ms, "three", ""}};
    // The server goes quiet after the first event, so the stall strikes while the body is being
    // read, not while waiting for headers.
    switches.aiStallAfterEvents = 1;
    server.setSwitches(switches);
    StalledRequestGuard guard(std::make_shared<SoupHttpClient>(), 200ms);
    EXPECT_THROW(wait(readBody(guard, aiRequest(*this, *d), 0ms)), StalledRequestException);
}

TEST_F(GuardedBackendTest, APausedReaderIsNotAStall) {
    auto d = signedUp("sam@example.com");
    standin::Switches switches;
    switches.aiScript = {{0ms, "one", ""}, {20ms, "two", ""}, {20ms, "three", ""}};
    server.setSwitches(switches);
    StalledRequestGuard guard(std::make_shared<SoupHttpClient>(), 200ms);
    // The reader pauses for 600 ms, three times the limit, while the remaining events are due
    // within about 40 ms. A guard that counted the reader's own pause would fail here.
    const std::string body = wait(readBody(guard, aiRequest(*this, *d), 600ms));
    EXPECT_NE(body.find("three"), std::string::npos);
}

TEST_F(GuardedBackendTest, ASilentBackendFailsWithNoNetworkProgress) {
    auto d = signedUp("tia@example.com");
    standin::Switches switches;
    switches.silentPathPrefix = "/rest/v1/";
    server.setSwitches(switches);
    // Long enough that the sign-in (which the server answers) never trips it, even under the
    // sanitizers on a loaded machine; the silent request then does.
    auto slow = device(1500ms);
    wait(slow->client->auth().signInWithPassword("tia@example.com", "correct horse"));
    try {
        wait(slow->client->from("sync_rows").select("*").execute());
        FAIL();
    } catch (const StalledRequestException& error) {
        EXPECT_STREQ(error.what(), "No network progress for 60 s");
    }
}

}  // namespace
}  // namespace kestrova::backend::testing
