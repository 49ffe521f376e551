// The turn generation pipeline over a scripted service: relaying, summed metrics, resume refusal,
// stop, and utility generations.
#include <gtest/gtest.h>

#include "core/async/run_until_complete.h"
#include "core/async/stream_controller.h"
#include "core/async/stream_iterator.h"
#include "features/ai/harness/run/ai_harness_checkpoint.h"
#include "features/ai/harness/run/ai_turn_generation_pipeline.h"

namespace kestrova::ai {
namespace {

// Stands in for the model service: generate() records each request and plays back the next
// scripted reply, and stop() counts its calls. The pipeline under test sits on top of it, so the
// tests can compare what the pipeline returns with what reached the service. Replies are used up
// in order, which means that a test must script them in the order it starts its generations.
class ScriptedService : public AiTurnService {
  public:
    std::vector<std::vector<LocalAiStreamEvent>> replies;
    std::vector<AiTurnGenerateRequest> requests;
    bool durable = false;
    int stops = 0;

    Stream<LocalAiStreamEvent> generate(AiTurnGenerateRequest request) override {
        requests.push_back(request);
        // With no script left the stream is simply empty, so an unexpected extra generation shows
        // up in requests and not as a crash.
        auto events = replies.empty() ? std::vector<LocalAiStreamEvent>{} : replies.front();
        if (!replies.empty())
            replies.erase(replies.begin());
        return streamFromValues(std::move(events));
    }
    bool supportsDurableRecovery() const override { return durable; }
    Task<void> stop() override {
        ++stops;
        co_return;
    }
};

// The last two metrics are fixed at 10 and 20, so two completions must add up to 20 and 40.
LocalAiCompletionEvent completion(std::int64_t read, std::int64_t generated) {
    return {false, {read, generated, 10, 20}};
}

AiToolActivity roundActivity() {
    AiToolActivity a;
    a.id = "round_1";
    a.state = AiToolActivityState::done;
    a.details = "took 1 s";
    return a;
}

// Reads the stream to its end, so events that follow the completion would be seen as well.
Task<std::vector<LocalAiStreamEvent>> collect(Stream<LocalAiStreamEvent> stream) {
    std::vector<LocalAiStreamEvent> out;
    StreamIterator<LocalAiStreamEvent> it(std::move(stream));
    while (co_await it.moveNext())
        out.push_back(it.current());
    co_return out;
}

TEST(TurnPipelineTest, SumsMetricsOverUtilityAndReply) {
    auto service = std::make_shared<ScriptedService>();
    // The first reply goes to the utility generation and the second to the normal one; swapping
    // them breaks the checks below.
    service->replies = {
        {LocalAiToolActivityEvent{roundActivity()}, LocalAiTextEvent{" no "}, completion(5, 1)},
        {LocalAiTextEvent{"Hi"}, completion(100, 7)},
    };
    auto pipeline = std::make_shared<AiTurnGenerationPipeline>(service, "gemma-4-e4b");
    const auto answer =
        runUntilComplete(pipeline->generateUtility(16, "q", "sys", std::nullopt, "none"));
    // The answer is only the trimmed text; the activity before it is kept apart and read through
    // lastRoundDetail().
    EXPECT_EQ(answer, "no");
    EXPECT_EQ(pipeline->lastRoundDetail(), "took 1 s");
    // The caller passes no temperature or model here, so both values come from the pipeline.
    EXPECT_EQ(service->requests[0].temperature, 0.1);
    EXPECT_EQ(service->requests[0].modelId, "gemma-4-e4b");
    EXPECT_EQ(service->requests[0].reasoningEffort, "none");

    AiTurnGenerateRequest request;
    request.prompt = "hello";
    const auto events = runUntilComplete(collect(pipeline->generate(request)));
    // Just the second reply's text and completion arrive: nothing from the utility round leaks
    // into this stream.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<LocalAiCompletionEvent>(events[1]));
    // Both rounds count: 5 + 100 read, 1 + 7 generated, 10 + 10 and 20 + 20.
    EXPECT_EQ(pipeline->metrics(), (AiInferenceMetrics{105, 8, 20, 40}));
}

TEST(TurnPipelineTest, RefusesResumeAndStops) {
    auto service = std::make_shared<ScriptedService>();
    auto pipeline = std::make_shared<AiTurnGenerationPipeline>(service, "m");
    AiTurnGenerateRequest request;
    // An empty object is enough to ask for a resume; what counts is that the state is present.
    request.resumeState = Json::object();
    try {
        runUntilComplete(collect(pipeline->generate(request)));
        ADD_FAILURE();
    } catch (const AiHarnessStateError& e) {
        EXPECT_STREQ(e.what(), "This model does not support durable execution recovery.");
    }
    // The refusal comes before the service is asked for anything.
    EXPECT_TRUE(service->requests.empty());

    runUntilComplete(pipeline->stop());
    EXPECT_EQ(service->stops, 1);
    // After stop() a utility generation gives no value and a normal one an empty stream. The last
    // check shows that neither reached the service.
    EXPECT_EQ(runUntilComplete(pipeline->generateUtility(16, "q", "s")), std::nullopt);
    EXPECT_TRUE(runUntilComplete(collect(pipeline->generate({}))).empty());
    EXPECT_TRUE(service->requests.empty());
}

}  // namespace
}  // namespace kestrova::ai
