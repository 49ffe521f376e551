#include <gtest/gtest.h>

#include "cloud_test_support.h"
#include "core/async/stream_iterator.h"
#include "features/ai/cloud/bridge/cloud_provider_state.h"

namespace kestrova::ai {
namespace {

using testing::events;
using testing::wait;
namespace sb = standin;

class CloudDriverTest : public testing::CloudTest {
  protected:
    std::shared_ptr<CloudToolLoopDriver> driver(const char* modelId,
                                                std::vector<LocalAiChatMessage> history = {},
                                                std::shared_ptr<AiTurnDecisions> decisions = {}) {
        LocalAiGenerateRequest request;
        request.decisions = std::move(decisions);
        request.prompt = "Go";
        request.conversationId = "c";
        request.history = std::move(history);
        return std::make_shared<CloudToolLoopDriver>(cloudChatModelOrDefault(modelId), request,
                                                     "sys", relayConfig(), cancel.token());
    }
    // One segment's events as short lines.
    std::vector<std::string> segment(const std::shared_ptr<CloudToolLoopDriver>& d) {
        std::vector<std::string> lines;
        // The lambda captures nothing and takes the stream and both pointers as parameters.
        // Parameters are copied into the coroutine's frame, so the body does not depend on how
        // long the lambda object lives.
        wait([](Stream<AiSegmentEvent> stream, std::vector<std::string>* out,
                std::optional<AiSegmentCompletionEvent>* done) -> Task<void> {
            auto it = stream.iterator();
            while (co_await it.moveNext()) {
                std::visit(
                    [out, done](const auto& e) {
                        using E = std::decay_t<decltype(e)>;
                        if constexpr (std::is_same_v<E, AiSegmentTextEvent>) {
                            out->push_back("text:" + e.text);
                        } else if constexpr (std::is_same_v<E, AiSegmentThinkingEvent>) {
                            out->push_back("thinking:" + e.text);
                        } else if constexpr (std::is_same_v<E, AiSegmentToolCallEvent>) {
                            out->push_back("call:" + e.call.name + e.call.arguments.dump());
                        } else {
                            // A completion becomes "done", then "cut" or "ok", then the tokens
                            // read, so "done:ok:12" is an uncut end with 12 tokens read. This
                            // branch takes whatever event type is left over, so a new type without
                            // these fields stops the build here until it gets a branch of its own.
                            out->push_back(std::string("done:") + (e.truncated ? "cut" : "ok") +
                                           ":" + std::to_string(e.metrics.readTokens));
                            *done = e;
                        }
                    },
                    it.current());
            }
        }(d->nextSegment(), &lines, &lastCompletion));
        return lines;
    }
    // Set when a completion arrives and not cleared when a segment starts, so after a segment that
    // throws it still holds the value from before.
    std::optional<AiSegmentCompletionEvent> lastCompletion;
    CancellationSource cancel;
};

TEST_F(CloudDriverTest, RestartVoidsReasoningAndToolCallsAreNeverCut) {
    // The first reply breaks off with a retryable error after its reasoning, so the driver asks
    // again and goes on with the second reply. "abc" has already gone out as an event and cannot
    // be recalled; a blank-line event sets it apart from "xyz". The stored message keeps "xyz"
    // alone.
    server.queueAiReply(
        events({sb::aiStatusEvent("a"), R"({"type":"reasoning_state","content":"abc"})",
                sb::aiErrorEvent("BUSY", 503, 10.0, true)}));
    server.queueAiReply(events(
        {sb::aiStatusEvent("b"), R"({"type":"reasoning_state","content":"xyz"})",
         sb::aiToolCallEvent("k", "lookup", R"({"query":"q"})"),
         sb::aiVerificationEvent("verified", "gateway"), sb::aiCompletionEvent(12, 3, true)}));
    auto d = driver("near-glm-cloud");
    EXPECT_EQ(segment(d), (std::vector<std::string>{"thinking:abc", "thinking:\n\n", "thinking:xyz",
                                                    R"(call:lookup{"query":"q"})", "done:ok:12"}));
    const Json& message = d->messages().back();
    EXPECT_EQ(message["reasoning_content"], "xyz");
    // The message keeps the arguments as the text the model sent, while the call event carries
    // them as parsed JSON.
    EXPECT_EQ(message["tool_calls"][0]["arguments"], R"({"query":"q"})");
    EXPECT_EQ(d->verification(), (CloudResponseVerification{CloudVerificationStatus::verified,
                                                            std::string("gateway")}));
    // Reasoning state is read only for the model that streams it.
    server.queueAiReply(events({R"({"type":"reasoning_state","content":"hidden"})",
                                sb::aiTextEvent("Hi"), sb::aiCompletionEvent(1, 1)}));
    EXPECT_EQ(segment(driver("sarvo-cloud")), (std::vector<std::string>{"text:Hi", "done:ok:1"}));
}

TEST_F(CloudDriverTest, TheDecisionLineIsHiddenButSentBack) {
    auto decisions = std::make_shared<AiTurnDecisions>(true, false, false, "Hi");
    server.queueAiReply(events(
        {sb::aiTextEvent("<decide>depth=quick</decide>\nHello"), sb::aiCompletionEvent(5, 2)}));
    auto d = driver("sarvo-cloud", {}, decisions);
    EXPECT_EQ(segment(d), (std::vector<std::string>{"text:Hello", "done:ok:5"}));
    EXPECT_EQ(decisions->answer(AiDecision::depth), "quick");
    // The visible text loses the decision line together with its line break. The stored message
    // keeps both word for word, as this list is what later requests are built from.
    EXPECT_EQ(d->messages().back()["content"], "<decide>depth=quick</decide>\nHello");
}

TEST_F(CloudDriverTest, TimingsOfTheRelayAndTheProviderReachTheCompletion) {
    server.queueAiReply(events({sb::aiStatusEvent("a", R"({"setupMs":12.6,"authMs":3,"note":"x"})"),
                                sb::aiTextEvent("Hi"), sb::aiCompletionEvent(4, 2)}));
    auto d = driver("sarvo-cloud");
    segment(d);
    // Stops the test if either optional is empty, since the next line dereferences both.
    ASSERT_TRUE(lastCompletion && lastCompletion->latency);
    const auto& latency = *lastCompletion->latency;
    // Timings are rounded to whole milliseconds, 12.6 to 13, and the entry that is not a number is
    // dropped.
    EXPECT_EQ(latency.relayTiming,
              (std::map<std::string, std::int64_t>{{"authMs", 3}, {"setupMs", 13}}));
    EXPECT_EQ(latency.providerTiming.at("doneMs"), 40);
    EXPECT_TRUE(latency.signInTokenMs && latency.relayResponseMs && latency.requestSaveMs);
    EXPECT_TRUE(latency.appFirstEventMs && latency.appFirstOutputMs);
}

TEST_F(CloudDriverTest, ImagesGoUntilTheFirstOutputAndHistoryIsFitted) {
    LocalAiGenerateRequest request;
    request.prompt = "What is this?";
    request.images = {{"photo", {0x01, 0x02, 0x03}, std::nullopt},
                      {"plan", {0xFF}, std::string("image/png")}};
    request.maxOutputTokens = 2048;
    // Four long messages fit the history budget (characters ÷ 4) but not the window (÷ 3).
    for (int i = 0; i < 4; ++i) {
        // Each message repeats a letter of its own, so the first character of a kept message tells
        // which one it is. Together they hold 200000 characters: 50000 tokens at four characters
        // each, but about 66667 at three.
        request.history.push_back(
            {i % 2 == 0 ? "user" : "assistant", std::string(50000, static_cast<char>('a' + i))});
    }
    auto d = std::make_shared<CloudToolLoopDriver>(cloudChatModelOrDefault("velkar-cloud"), request,
                                                   "", relayConfig(), cancel.token());
    server.queueAiReply(events({sb::aiTextEvent("A"), sb::aiCompletionEvent(1, 1)}));
    server.queueAiReply(events({sb::aiTextEvent("B"), sb::aiCompletionEvent(1, 1)}));
    segment(d);
    // The segment after this call is a second request in the same turn. Output "A" has come by
    // then, so its body has no images any more.
    wait(d->continueReply("Continue."));
    segment(d);
    const auto requests = server.receivedAiRequests();
    const Json first = Json::parse(requests[0].body);
    // An image without a type goes out as image/jpeg, while a given type is kept. The bytes 01 02
    // 03 encode to "AQID" and the single byte FF to "/w==".
    EXPECT_EQ(first["images"], Json::parse(R"([{"mime_type":"image/jpeg","base64_data":"AQID"},
                                               {"mime_type":"image/png","base64_data":"/w=="}])"));
    // Four messages are three of history plus the prompt. The first one kept starts with 'b', so
    // the 'a' message was the one dropped.
    EXPECT_EQ(first["messages"].size(), 4U);  // the oldest history message left
    EXPECT_EQ(first["messages"][0]["content"].get<std::string>().front(), 'b');
    EXPECT_FALSE(Json::parse(requests[1].body).contains("images"));
}

TEST_F(CloudDriverTest, ASegmentWithoutCompletionFails) {
    server.queueAiReply(events({sb::aiStatusEvent("a"), sb::aiTextEvent("Half")}));
    auto d = driver("sarvo-cloud");
    // The text "Half" has arrived, but without a completion event the segment throws instead of
    // passing a partial reply off as finished.
    EXPECT_THROW(segment(d), CloudAiProviderException);
}

TEST_F(CloudDriverTest, RefusedProviderItemsAreCutOnceAndResent) {
    Json items = Json::array();
    for (int n = 0; n < 50; ++n) {
        items.push_back({{"type", "reasoning"}});
        items.push_back({{"type", "function_call"}, {"call_id", std::to_string(n)}});
    }
    // The state is written under the model key that sarvo-cloud uses. Under another key the
    // history would go out without these items, and there would be nothing to cut.
    const std::string state = CloudProviderState{"asked", items}.toJsonText("gpt-6-sarvo");
    server.queueAiReply(testing::answer(400, R"({"error":"BAD_REQUEST:provider_items"})"));
    server.queueAiReply(events({sb::aiTextEvent("ok"), sb::aiCompletionEvent(1, 1)}));
    auto d = driver("sarvo-cloud", {{"user", "q"}, {"assistant", "a", state}});
    EXPECT_EQ(segment(d), (std::vector<std::string>{"text:ok", "done:ok:1"}));
    const auto requests = server.receivedAiRequests();
    ASSERT_EQ(requests.size(), 2U);
    // Fifty pairs make 100 items, and the first request carries them all. After the refusal the
    // same message is sent again with 64 items, which is 32 pairs.
    EXPECT_EQ(Json::parse(requests[0].body)["messages"][1]["provider_items"].size(), 100U);
    EXPECT_EQ(Json::parse(requests[1].body)["messages"][1]["provider_items"].size(), 64U);

    // A second refusal in the same call stands.
    server.queueAiReply(testing::answer(400, R"({"error":"BAD_REQUEST:provider_items"})"));
    server.queueAiReply(testing::answer(400, R"({"error":"BAD_REQUEST:provider_items"})"));
    // A new driver starts again from the full 100 items. Its one resend is refused too, so the
    // denial reaches the caller instead of leading to a smaller cut.
    auto again = driver("sarvo-cloud", {{"user", "q"}, {"assistant", "a", state}});
    EXPECT_THROW(segment(again), CloudAiDeniedException);
}

TEST_F(CloudDriverTest, UtilityGenerationsAndTheirFailureTexts) {
    server.queueAiReply(
        events({sb::aiTextEvent("Sum"), sb::aiTextEvent("mary"), sb::aiCompletionEvent(30, 2)}));
    auto d = driver("sarvo-cloud");
    const auto result = wait(d->generateUtility({"system", "summarise", 64}));
    EXPECT_EQ(result.text, "Summary");
    EXPECT_EQ(result.metrics.readTokens, 30);
    const Json body = Json::parse(server.receivedAiRequests().back().body);
    // The whole body is compared, so any extra field fails the test. The driver's own prompt "Go",
    // its system text "sys" and its conversation id are absent: a utility call stands apart from
    // the chat turn it serves.
    EXPECT_EQ(body, Json::parse(R"({"model_key":"gpt-6-sarvo","feature":"synthesis",
        "system_instruction":"system","messages":[{"role":"user","content":"summarise"}],
        "temperature":0.1,"max_output_tokens":64})"));
    const auto describe = [&](std::exception_ptr error) { return d->describeUtilityError(error); };
    EXPECT_EQ(describe(std::make_exception_ptr(CloudGenerationCancelled())),
              "The reply was stopped.");
    EXPECT_EQ(describe(std::make_exception_ptr(CloudAiProviderException("X"))),
              "Cloud AI could not finish this step. Try again shortly.");
    EXPECT_EQ(describe(std::make_exception_ptr(CloudAiDeniedException("X"))),
              "Cloud AI access is unavailable for this step.");
    EXPECT_EQ(describe(std::make_exception_ptr(backend::RequestAbortedException("u"))),
              "The cloud connection was interrupted.");
    // An error of an unknown kind gives no text at all, so a caller has to be ready for an empty
    // result.
    EXPECT_FALSE(describe(std::make_exception_ptr(std::runtime_error("x"))));
}

TEST_F(CloudDriverTest, ResultsAndUserMessagesFollowTheProviderItems) {
    auto d = driver("sarvo-cloud");
    // This result comes before the first segment. It enters the message list but not the provider
    // items, which begin with what the reply brings; that is why p1 is missing from the saved
    // state below.
    wait(d->submitResult({"lookup", Json::object(), "p1"}, "p1", Json{{"ok", true}}));
    server.queueAiReply(events({sb::aiProviderStateEvent(R"({"type":"reasoning"})"),
                                sb::aiTextEvent("x"), sb::aiCompletionEvent(1, 1)}));
    segment(d);
    wait(d->submitResult({"lookup", Json::object(), "p2"}, "p2", Json{{"ok", 2}}));
    wait(d->addInstruction("Go on"));
    // Results are addressed by the order in which they were submitted: 0 is p1 and 1 is p2. Number
    // 7 matches nothing and is passed over. Clearing changes both the message list and the
    // provider items, so the old output does not return through the saved state.
    wait(d->clearResults({{0, {}, {}, 0}, {1, {}, {}, 0}, {7, {}, {}, 0}}, {}, {}));
    const auto state = CloudProviderState::parse(d->providerStateJson(), "gpt-6-sarvo");
    ASSERT_TRUE(state);
    EXPECT_EQ(state->items, Json::parse(R"([{"type":"reasoning"},
        {"type":"function_call_output","call_id":"p2","output":"[cleared to save context]"},
        {"role":"user","content":"Go on"}])"));
    const Json& messages = d->messages();
    // The list now holds the prompt, p1, the reply, p2 and the added instruction, which puts the
    // two tool results at 1 and 3.
    EXPECT_EQ(messages[1]["content"], "[cleared to save context]");
    EXPECT_EQ(messages[3]["content"], "[cleared to save context]");
}

}  // namespace
}  // namespace kestrova::ai
