/*
 * Tests that a cloud reply cut off midway can go on from its saved checkpoint. The first two tests
 * run a bridge until a chosen checkpoint, cancel it there, and hand the JSON to a new bridge as
 * resumeState; the backend's request log, the billed list and the clock's sleeps then show what
 * was sent, charged and waited for. The third saves and restores a CloudToolLoopDriver without a
 * bridge. The last covers how verification reports are read, folded into one and kept per
 * conversation.
 */
#include <gtest/gtest.h>

#include "ai_harness/kit/loop_events.h"
#include "ai_harness/kit/loop_fixture.h"
#include "cloud_test_support.h"
#include "core/async/stream_iterator.h"

namespace kestrova::ai {
namespace {

using namespace std::chrono_literals;
using testing::collectRun;
using testing::events;
using testing::wait;
namespace sb = standin;

struct Saved {
    std::string phase;
    Json checkpoint;
};

class CloudCheckpointTest : public testing::CloudTest {
  protected:
    // The dropped and the resumed run both start from this request, so a checkpoint goes back to
    // the same prompt, conversation and functions it was saved for. Charges are reported under its
    // conversationId.
    LocalAiGenerateRequest ask() {
        LocalAiGenerateRequest request;
        request.prompt = "Find cats";
        request.conversationId = "conv-1";
        request.maxOutputTokens = 512;
        request.functionSet = testing::loopTestSet(AiFunctionBudget{});
        return request;
    }
    // Runs a reply that is dropped (the app goes away) as soon as `dropAt` likes a checkpoint;
    // returns that checkpoint.
    std::optional<Json> runUntilDropped(std::shared_ptr<CloudAiBridge> bridge,
                                        std::function<bool(const Saved&)> dropAt) {
        auto drop = std::make_shared<CancellationSource>();
        auto kept = std::make_shared<std::optional<Json>>();
        auto request = ask();
        request.onCheckpoint = [drop, kept, dropAt](std::string phase,
                                                    Json checkpoint) -> Task<void> {
            // The first match is kept; a checkpoint saved while the cancel takes effect cannot
            // replace it.
            if (!*kept && dropAt(Saved{phase, checkpoint})) {
                *kept = checkpoint;
                // Cancelling inside the callback stops the run at the checkpoint itself. A cancel
                // from outside could come after the next request had gone out.
                drop->cancel();
            }
            co_return;
        };
        wait([](Stream<LocalAiStreamEvent> stream, CancellationToken token) -> Task<void> {
            // The cancel is the expected end of the stream. Another error passes through to the
            // test, and a run that ends without a match gives back an empty optional, which the
            // callers assert on.
            try {
                auto it = stream.iterator();
                while (co_await it.moveNext(token)) {
                }
            } catch (const OperationCancelled&) {
            }
        }(bridge->generate(request), drop->token()));
        return *kept;
    }
};

TEST_F(CloudCheckpointTest, ADroppedToolTurnResumesFromItsCheckpointAndIsBilledOnce) {
    auto options = bridgeOptions();
    options.receipts = makeReceipts();
    server.queueAiReply(events({sb::aiStatusEvent("r1"),
                                sb::aiToolCallEvent("call-1", "lookup", R"({"query":"cats"})"),
                                sb::aiBillingEvent(1000), sb::aiCompletionEvent(40, 6)}));
    server.queueAiReply(events({sb::aiStatusEvent("r2"), sb::aiTextEvent("Done."),
                                sb::aiBillingEvent(2000), sb::aiCompletionEvent(60, 2)}));
    // Dropped just before the second request: its body is saved, the tool result is in it.
    const auto checkpoint =
        runUntilDropped(std::make_shared<CloudAiBridge>(options), [](const Saved& saved) {
            const Json& driver = saved.checkpoint["driver"];
            return !driver["pendingBody"].is_null() && !driver["toolResultMessageIndices"].empty();
        });
    ASSERT_TRUE(checkpoint);
    EXPECT_EQ((*checkpoint)["phase"], "model_pending");
    EXPECT_EQ(server.receivedAiRequests().size(), 1U);

    auto request = ask();
    request.resumeState = checkpoint;
    const auto run = collectRun(std::make_shared<CloudAiBridge>(options)->generate(request));
    ASSERT_FALSE(run.error) << run.errorText();
    EXPECT_EQ(run.lines({"text", "complete"}),
              (std::vector<std::string>{"text:Done.", "complete:ok"}));
    const auto requests = server.receivedAiRequests();
    ASSERT_EQ(requests.size(), 2U);
    // The first turn is not asked again: the one request the resumed run sends is the body saved
    // in the checkpoint, with the tool result in it.
    EXPECT_EQ(Json::parse(requests[1].body), (*checkpoint)["driver"]["pendingBody"]);
    // 1000 was charged before the drop and 2000 after the resume. With no receipt left, the
    // reconcile below finds nothing to charge a second time.
    EXPECT_EQ(billed, (std::vector<std::pair<std::string, std::int64_t>>{{"conv-1", 1000},
                                                                         {"conv-1", 2000}}));
    EXPECT_TRUE(options.receipts->load().empty());
    EXPECT_EQ(wait(options.receipts->reconcile()), 0);
    EXPECT_EQ(billed.size(), 2U);
}

TEST_F(CloudCheckpointTest, AResumeInsideAWaitWaitsTheRestAndResendsTheSameBody) {
    server.queueAiReply(events({sb::aiErrorEvent("BUSY", 503, 5000.0, true)}));
    const auto checkpoint = runUntilDropped(
        std::make_shared<CloudAiBridge>(bridgeOptions()),
        [](const Saved& saved) { return !saved.checkpoint["retryNotBefore"].is_null(); });
    ASSERT_TRUE(checkpoint);
    EXPECT_EQ((*checkpoint)["driver"]["retryCount"], 1);
    // runClock derives wall time from this same clock, so the move counts against the saved
    // retryNotBefore.
    clock->advance(2000ms);
    // Cleared so that index 0 is the first wait of the resumed run.
    clock->sleeps.clear();

    server.queueAiReply(
        events({sb::aiStatusEvent("r2"), sb::aiTextEvent("Here."), sb::aiCompletionEvent(60, 2)}));
    auto request = ask();
    request.resumeState = checkpoint;
    const auto run =
        collectRun(std::make_shared<CloudAiBridge>(bridgeOptions())->generate(request));
    ASSERT_FALSE(run.error) << run.errorText();
    EXPECT_EQ(run.lines({"status", "text"}),
              (std::vector<std::string>{"status:Waiting for AI availability…", "text:Here."}));
    ASSERT_FALSE(clock->sleeps.empty());
    EXPECT_EQ(clock->sleeps[0], 3100ms);  // 5000 ms + jitter, 2000 ms of it already passed
    const auto requests = server.receivedAiRequests();
    ASSERT_EQ(requests.size(), 2U);
    // Compared as raw text: the retry has to send the same bytes, not just equal JSON.
    EXPECT_EQ(requests[1].body, requests[0].body);
}

TEST_F(CloudCheckpointTest, SavingARestoredDriverWritesTheSameObject) {
    auto request = ask();
    request.onCheckpoint = [](std::string, Json) -> Task<void> { co_return; };
    CloudRelayConfig relay = relayConfig();
    CancellationSource cancel;
    auto model = cloudChatModelOrDefault("near-glm-cloud");
    auto driver =
        std::make_shared<CloudToolLoopDriver>(model, request, "sys", relay, cancel.token());
    wait(driver->submitResult(AiFunctionCall{"lookup", Json::object(), "x"}, "x",
                              Json{{"ok", true}}));
    wait(driver->checkpointRunner("tool_pending", Json{{"anything", 1}}));
    Json saved = driver->checkpointJson();
    // Filled in by hand, since this driver has read no reply that could have set them.
    // retryNotBefore is written in both places where a checkpoint holds it, at the top and under
    // driver.
    saved["driver"]["verifications"] = Json::array({{{"status", "verified"}, {"signer", nullptr}}});
    saved["retryNotBefore"] = saved["driver"]["retryNotBefore"] = "2027-03-01T10:00:00.000Z";

    request.resumeState = saved;
    auto restored =
        std::make_shared<CloudToolLoopDriver>(model, request, "sys", relay, cancel.token());
    // A field that was ignored on reading, or written back in another form, such as a time without
    // its .000, would show here as a difference.
    EXPECT_EQ(restored->checkpointJson(), saved);
    EXPECT_EQ(saved["driver"]["toolResultProviderIndices"], Json::array({nullptr}));
    EXPECT_EQ(restored->verification().status, CloudVerificationStatus::verified);

    for (const auto& [path, value] : std::vector<std::pair<Json::json_pointer, Json>>{
             {Json::json_pointer("/driver/verifications/0/status"), "trusted"},
             {Json::json_pointer("/driver/toolResultMessageIndices/0"), 99},
             {Json::json_pointer("/driver/sentImages"), "no"},
             {Json::json_pointer("/driver/toolResultProviderIndices/0"), 0}}) {
        // Each round starts from the good checkpoint, so the one changed field alone must cause
        // the error: an unknown status, a message index out of range, a text for sentImages, or a
        // provider index where null was saved.
        Json bad = saved;
        bad[path] = value;
        request.resumeState = bad;
        // The check sits in the constructor, so a damaged checkpoint yields no driver at all.
        EXPECT_THROW(CloudToolLoopDriver(model, request, "sys", relay, cancel.token()),
                     CloudCheckpointFieldError)
            << path.to_string();
    }
}

TEST(CloudVerification, ReadsAndFoldsReports) {
    using S = CloudVerificationStatus;
    const auto read = [](const char* status, Json signer, Json scope = "checksum_signature") {
        Json event = {{"type", "verification"}, {"status", status}, {"signer", signer}};
        if (!scope.is_null()) {
            event["scope"] = scope;
        }
        return CloudResponseVerification::fromEvent(event);
    };
    EXPECT_EQ(read("verified", "gateway"), (CloudResponseVerification{S::verified, "gateway"}));
    EXPECT_EQ(read("verified", "provider_tee").status, S::verified);
    // A verified report needs a known signer and a scope. An unknown signer turns it into
    // unavailable but the name is kept; a missing scope gives the plain unavailable value.
    EXPECT_EQ(read("verified", "someone"), (CloudResponseVerification{S::unavailable, "someone"}));
    EXPECT_EQ(read("verified", "gateway", nullptr), CloudResponseVerification::unavailable());
    EXPECT_EQ(read("failed", "gateway").status, S::failed);

    const CloudResponseVerification g{S::verified, "gateway"};
    const CloudResponseVerification t{S::verified, "provider_tee"};
    // One failure outweighs the verified reports and clears the signer. Equal signers survive the
    // fold, mixed ones leave verified with an empty signer, and no reports at all mean
    // unavailable.
    EXPECT_EQ(foldCloudVerifications({g, g, {S::failed, "gateway"}}),
              (CloudResponseVerification{S::failed, {}}));
    EXPECT_EQ(foldCloudVerifications({g, g}), g);
    EXPECT_EQ(foldCloudVerifications({g, t}), (CloudResponseVerification{S::verified, {}}));
    EXPECT_EQ(foldCloudVerifications({}), CloudResponseVerification::unavailable());

    CloudVerificationNotifier notifier;
    notifier.userChanged("u1");
    // Ids are trimmed: the blank one is ignored, and the padded and the plain c1 share one entry,
    // in which the later report wins.
    notifier.record("  ", g);
    notifier.record(" c1 ", g);
    notifier.record("c1", t);
    EXPECT_EQ(notifier.state(), (std::map<std::string, CloudResponseVerification>{{"c1", t}}));
    notifier.userChanged(std::nullopt);
    EXPECT_TRUE(notifier.state().empty());
}

}  // namespace
}  // namespace kestrova::ai
