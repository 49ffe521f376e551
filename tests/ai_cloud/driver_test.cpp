#include <gtest/gtest.h>

#include "ai_harness/kit/loop_events.h"
#include "ai_harness/kit/loop_fixture.h"
#include "cloud_test_support.h"
#include "core/async/stream_iterator.h"
#include "features/ai/cloud/bridge/cloud_provider_state.h"
#include "features/ai/harness/tools/ai_function_registry.h"
#include "features/ai/runtime/models/model_text.h"

namespace kestrova::ai {
namespace {

using namespace std::chrono_literals;
using testing::collectRun;
using testing::events;
using testing::wait;
namespace sb = standin;

// The call id is built from n, so a test can tell by an item which exchange survived a cut.
Json functionCall(int n) {
    return {{"type", "function_call"}, {"call_id", "c" + std::to_string(n)}};
}

TEST(CloudProviderItems, CutsWholeExchangesFromTheOldestEnd) {
    Json items = Json::array();
    for (int n = 0; n < 100; ++n) {
        items.push_back({{"type", "reasoning"}});
        items.push_back(functionCall(n));
        items.push_back({{"type", "function_call_output"}, {"call_id", "c" + std::to_string(n)}});
    }
    // The 300 items must come down to 256. Dropping 44 would split an exchange of three, so 45 go,
    // which is 15 whole exchanges. That leaves 255 items, and the first call among them is number
    // 15.
    const auto cut = trimProviderItems(items, 256);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->size(), 255U);
    EXPECT_EQ((*cut)[1], functionCall(15));

    Json plain = Json::array();
    for (int n = 0; n < 300; ++n) {
        plain.push_back({{"type", "message"}});
    }
    // Plain messages hold no exchange to cut at, so 300 items over a limit of 256 give no result
    // rather than a blind cut. With a limit of 300 they fit and come back unchanged.
    EXPECT_FALSE(trimProviderItems(plain, 256));
    EXPECT_EQ(trimProviderItems(plain, 300), plain);
}

TEST(CloudProviderItems, HistoryCarriesOnlyThisModelsState) {
    const auto& model = cloudChatModelOrDefault("sarvo-cloud");
    const std::string mine =
        CloudProviderState{"exact words", Json::array({functionCall(1)})}.toJsonText(
            model.modelKey);
    const std::string other =
        CloudProviderState{"other words", Json::array({functionCall(2)})}.toJsonText("gpt-x");
    const std::vector<LocalAiChatMessage> history = {{"user", "first", std::nullopt},
                                                     {"assistant", "one", other},
                                                     {"user", "  "},
                                                     {"user", "second", std::nullopt},
                                                     {"assistant", "two", mine}};
    // The state saved for gpt-x is ignored: "one" goes without items and "first" keeps its text.
    // The state of this model adds its items to "two" and also replaces the user message before
    // it, so "second" becomes "exact words". The blank message is dropped, and the new prompt
    // "now" is not part of the result.
    const Json messages = cloudHistoryMessages(history, "now", model, 2048);
    EXPECT_EQ(messages, Json::parse(R"([
        {"role":"user","content":"first"},
        {"role":"assistant","content":"one"},
        {"role":"user","content":"exact words"},
        {"role":"assistant","content":"two","provider_items":[{"type":"function_call","call_id":"c1"}]}
    ])"));
    // A newest message that alone passes the budget leaves the history out.
    const std::vector<LocalAiChatMessage> huge = {{"user", "old"},
                                                  {"assistant", std::string(1'200'000, 'w')}};
    // The short "old" goes as well, although it would fit by itself, so no history is sent with
    // its newest message missing.
    EXPECT_TRUE(cloudHistoryMessages(huge, "now", model, 2048).empty());
    // Valid JSON that lacks the needed fields and text that is not JSON both give an empty result,
    // not an exception.
    EXPECT_FALSE(CloudProviderState::parse("{\"version\":1}", model.modelKey));
    EXPECT_FALSE(CloudProviderState::parse("not json", model.modelKey));
}

// The turn's decisions, with every answer a decision line gave and its lookup count.
struct RecordingDecisions {
    std::vector<std::string> lines;
    // The callback holds a pointer to this object, so a copy of the struct would still record into
    // the lines of the first one. Use it in place, without copying or moving it.
    std::shared_ptr<AiTurnDecisions> decisions = std::make_shared<AiTurnDecisions>(
        false, false, false, "Find cats", std::vector<AiPromptSkill>{},
        [this](AiDecision, const std::string& answer) { lines.push_back(answer); });
};

class CloudBridgeTest : public testing::CloudTest {
  protected:
    LocalAiGenerateRequest ask(std::string prompt = "Find cats") {
        LocalAiGenerateRequest request;
        request.prompt = std::move(prompt);
        // This id and the system instruction have spaces around them; the request body is expected
        // to hold both trimmed, as "conv-1" and "Be brief.".
        request.conversationId = " conv-1 ";
        request.systemInstruction = " Be brief. ";
        request.maxOutputTokens = 512;
        return request;
    }
    std::shared_ptr<CloudAiBridge> bridge(std::string model = "sarvo-cloud") {
        return std::make_shared<CloudAiBridge>(bridgeOptions(std::move(model)));
    }
    Json requestBody(std::size_t index) {
        // Uses at(), so asking for a request that was not sent throws instead of reading past the
        // end.
        return Json::parse(server.receivedAiRequests().at(index).body);
    }
};

TEST_F(CloudBridgeTest, ABlankPromptAnswersWithoutARequest) {
    // The blank prompt is answered with an ordinary text event, so the run ends without an error.
    const auto run = collectRun(bridge()->generate(ask("  \n ")));
    EXPECT_EQ(run.lines(), (std::vector<std::string>{"text:No prompt was provided."}));
    EXPECT_TRUE(server.receivedAiRequests().empty());

    // The model list marks near-glm-cloud as debugOnly, and the bridge turns it down here. The
    // driver tests can use the same model because they build the driver directly.
    const auto refused = collectRun(bridge("near-glm-cloud")->generate(ask()));
    EXPECT_EQ(run.errorText(), "");
    EXPECT_EQ(refused.errorText(), "CloudAiDeniedException(AI_DEBUG_MODEL_REQUIRED)");
}

TEST_F(CloudBridgeTest, AToolTurnKeepsRawArgumentsAndTheDecisionLine) {
    server.queueAiReply(
        events({sb::aiStatusEvent("r1"), sb::aiThinkingEvent("Look it up."),
                sb::aiProviderStateEvent(R"({"type":"reasoning"})"),
                sb::aiToolCallEvent("call-1", "lookup", "[1,2]"),
                sb::aiProviderStateEvent(R"({"type":"function_call","call_id":"call-1"})"),
                sb::aiCompletionEvent(50, 7, true)}));
    // The decision tag is split between two text events. "<deci" therefore has to be held back
    // until the rest shows that it is a tag; the text after the tag goes out in the pieces it came
    // in.
    server.queueAiReply(events({sb::aiStatusEvent("r2"), sb::aiTextEvent("<deci"),
                                sb::aiTextEvent("de>route=notes</decide>\nCats "),
                                sb::aiTextEvent("found."), sb::aiCompletionEvent(80, 4)}));
    auto request = ask();
    request.functionSet = testing::loopTestSet(AiFunctionBudget{});
    RecordingDecisions recorded;
    request.decisions = recorded.decisions;
    const auto run = collectRun(bridge()->generate(request));
    ASSERT_FALSE(run.error) << run.errorText();
    EXPECT_EQ(run.lines({"text", "complete"}),
              (std::vector<std::string>{"text:Cats ", "text:found.", "complete:ok"}));
    EXPECT_EQ(recorded.lines, (std::vector<std::string>{"notes"}));
    EXPECT_EQ(recorded.decisions->route(), AiTurnRoute::notes);

    const Json first = requestBody(0);
    EXPECT_EQ(first["conversation_id"], "conv-1");
    EXPECT_EQ(first["system_instruction"],
              "Be brief.\n\n" + trimmedText(recorded.decisions->instructions()));
    // A chat turn leaves the temperature out, whereas a utility generation sends 0.1.
    EXPECT_FALSE(first.contains("temperature"));
    EXPECT_EQ(first["tools"].size(), testing::loopTestRegistry()->definitions().size());
    const Json second = requestBody(1);
    const Json& messages = second["messages"];
    ASSERT_EQ(messages.size(), 3U);
    // "[1,2]" is not an object, yet it goes back to the model exactly as it came.
    EXPECT_EQ(messages[1]["tool_calls"][0]["arguments"], "[1,2]");
    EXPECT_FALSE(messages[1].contains("reasoning_content"));
    EXPECT_EQ(messages[1]["provider_items"].size(), 2U);
    EXPECT_EQ(messages[2]["role"], "tool");
    EXPECT_EQ(messages[2]["tool_call_id"], "call-1");
    // The array arguments reached the function as an empty map.
    EXPECT_EQ(Json::parse(messages[2]["content"].get<std::string>())["result"], "found ");

    // The provider state of the reply: the items, the tool output, version 2.
    ASSERT_FALSE(run.lines({"provider"}).empty());
    // The provider state comes last, after the completion. If a run ended with another kind of
    // event, std::get would throw here.
    const auto& state = std::get<LocalAiProviderStateEvent>(run.events.back());
    const auto parsed = CloudProviderState::parse(state.providerStateJson, "gpt-6-sarvo");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->requestContent, "Find cats");
    // Two items came from the provider state events of the first reply; the third is the output of
    // the tool run in between.
    EXPECT_EQ(parsed->items.size(), 3U);
    EXPECT_EQ(parsed->items[2]["type"], "function_call_output");
}

TEST_F(CloudBridgeTest, AStopDuringAnAvailabilityWaitEndsAtOnce) {
    // The reply asks for a wait of 600000 ms, which gives the stop something long to interrupt.
    server.queueAiReply(events({sb::aiErrorEvent("BUSY", 503, 600000.0, true)}));
    auto b = bridge();
    std::vector<std::string> lines;
    std::exception_ptr error;
    wait([](std::shared_ptr<CloudAiBridge> b, Stream<LocalAiStreamEvent> stream,
            std::vector<std::string>* lines, std::exception_ptr* error) -> Task<void> {
        try {
            auto it = stream.iterator();
            while (co_await it.moveNext()) {
                lines->push_back(testing::describeEvent(it.current()));
                // Stops from inside the loop that reads the stream, at the moment the waiting
                // status appears, so the stop is sure to fall within the wait.
                if (std::holds_alternative<LocalAiStatusEvent>(it.current())) {
                    co_await b->stop();
                }
            }
        } catch (...) {
            *error = std::current_exception();
        }
    }(b, b->generate(ask()), &lines, &error));
    // A stop is a normal end: the stream finishes with no error and no further event. The clock
    // staying below 600000 ms shows that the wait was left early, not slept through.
    EXPECT_FALSE(error);
    EXPECT_EQ(lines, (std::vector<std::string>{"status:Waiting for AI availability…"}));
    EXPECT_LT(clock->now(), 600000ms);
}

TEST_F(CloudBridgeTest, RefusedCheckpointsSendNothing) {
    const Json good = {{"version", 1},
                       {"provider", "cloud"},
                       {"modelKey", "gpt-6-sarvo"},
                       {"phase", "tool_pending"},
                       {"driver", Json::object()},
                       {"runner", Json::object()}};
    std::vector<Json> refused;
    // Each round changes one field of a checkpoint that otherwise passes, so the refusal can be
    // put down to that field. A phase in which the model was streaming or a tool was running is
    // refused like a finished one.
    for (const auto& [key, value] :
         std::vector<std::pair<std::string, Json>>{{"version", 2},
                                                   {"provider", "ollama"},
                                                   {"modelKey", "gpt-6.1-velkar"},
                                                   {"phase", "model_streaming"},
                                                   {"phase", "tool_running"},
                                                   {"phase", "completed"}}) {
        Json state = good;
        state[key] = value;
        auto request = ask();
        request.resumeState = state;
        const auto run = collectRun(bridge()->generate(request));
        EXPECT_EQ(run.errorText(), kCheckpointRefusedText) << key << value;
    }
    // Passing the test but malformed inside: the driver refuses it, still before any request.
    auto request = ask();
    request.resumeState = good;
    EXPECT_EQ(collectRun(bridge()->generate(request)).errorText(),
              "Invalid cloud checkpoint field: messages.");
    // All runs above share this server, so one check covers the six refused states and the
    // malformed one.
    EXPECT_TRUE(server.receivedAiRequests().empty());
}

}  // namespace
}  // namespace kestrova::ai

#include "features/ai/cloud/bridge/cloud_selection.h"

namespace kestrova::ai {
namespace {

TEST_F(CloudBridgeTest, SelectionGetsADurableCloudService) {
    EXPECT_EQ(cloudChatModelInfo("near-glm-cloud")->label, "GLM 5.3 Flash (NEAR AI)");
    EXPECT_TRUE(cloudChatModelInfo("near-glm-cloud")->debugOnly);
    EXPECT_FALSE(cloudChatModelInfo("gemma-4-e2b"));
    // The lambda holds the fixture's pointer and builds a bridge for the id it is given, so the
    // source must not be used after the test has ended.
    const auto source = cloudServiceSource([this](const std::string& id) {
        return std::static_pointer_cast<LocalAiBridge>(bridge(id));
    });
    const auto service = source("sarvo-cloud");
    EXPECT_TRUE(service->supportsDurableRecovery());
    server.queueAiReply(
        events({sb::aiStatusEvent("r1"), sb::aiTextEvent("Hi"), sb::aiCompletionEvent(3, 1)}));
    EXPECT_EQ(collectRun(service->generate(ask())).lines({"text", "complete"}),
              (std::vector<std::string>{"text:Hi", "complete:ok"}));
}

}  // namespace
}  // namespace kestrova::ai
