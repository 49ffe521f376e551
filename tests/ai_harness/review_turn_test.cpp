// The review turn: what it offers for each plan, what it sends, and the change log its functions
// fill.
#include <gtest/gtest.h>

#include "core/async/run_until_complete.h"
#include "core/async/stream_controller.h"
#include "features/ai/harness/review/ai_review_turn.h"

namespace kestrova::ai {
namespace {

// Keeps a copy of each request before it answers, so a test can look at what a review sent. The
// fixed answer calls no function, which is why the outcomes of the runs below are empty.
class Service : public AiTurnService {
  public:
    std::vector<AiTurnGenerateRequest> requests;
    Stream<LocalAiStreamEvent> generate(AiTurnGenerateRequest request) override {
        requests.push_back(request);
        return streamFromValues(
            std::vector<LocalAiStreamEvent>{LocalAiTextEvent{"Nothing to save."}});
    }
    bool supportsDurableRecovery() const override { return false; }
    Task<void> stop() override { co_return; }
};

// An empty set of notes: lookups give empty values and no path. The review needs the interface to
// build its turn, but nothing in these tests depends on note content.
class Notes : public AiHarnessNotes {
  public:
    Task<AiHarnessIndex> loadIndex() override { co_return AiHarnessIndex{}; }
    Task<std::string> openNotesText(std::vector<std::int64_t>) override { co_return std::string(); }
    Json registryJson() const override { return Json::object(); }
    Json libraryJson() const override { return Json::object(); }
    std::optional<std::string> pathOf(std::int64_t) const override { return std::nullopt; }
    Task<std::vector<std::string>> lines(std::int64_t) override {
        co_return std::vector<std::string>{};
    }
    Task<std::vector<std::string>> window(std::int64_t, int, int, int) override {
        co_return std::vector<std::string>{};
    }
    Task<std::vector<AiSearchMatch>> search(std::string, DateTime) override {
        co_return std::vector<AiSearchMatch>{};
    }
    int sourceNumber(std::int64_t) override { return 0; }
};

class Skills : public AiHarnessSkillSource {
  public:
    Task<std::vector<AiHarnessSteps::CatalogueSkill>> loadSkills() override {
        co_return std::vector<AiHarnessSteps::CatalogueSkill>{};
    }
};

// Accepts any skill call with a bare ok. The names that later appear in the change log can
// therefore only come from the arguments of the call.
class SkillHandlers : public AiTurnToolHandlers {
  public:
    Task<Json> run(std::string, Json, AiCallContext) override { co_return Json{{"ok", true}}; }
};

// Wires a real generation pipeline to the recording service, so requests pass through the same
// steps as in a normal turn and only the model's answer is scripted.
AiReviewDependencies deps(std::shared_ptr<Service> service) {
    AiReviewDependencies d;
    d.pipeline = std::make_shared<AiTurnGenerationPipeline>(service, "gemma-4-e4b");
    d.notes = std::make_shared<Notes>();
    d.skills = std::make_shared<Skills>();
    d.skillHandlers = std::make_shared<SkillHandlers>();
    // The lambda captures nothing, so its coroutine does not depend on the lambda object staying
    // alive.
    d.memoryHandler = [](Json, AiCallContext) -> Task<Json> { co_return Json{{"ok", true}}; };
    d.writableMemory = {AiMemoryTarget::memory, AiMemoryTarget::user};
    return d;
}

// Lists the names in the order of the registry's definitions, so the comparisons below check the
// order of the functions as well as their presence.
std::vector<std::string> names(const AiFunctionRegistry& registry) {
    std::vector<std::string> out;
    for (const auto& d : registry.definitions())
        out.push_back(d.name);
    return out;
}

TEST(ReviewTurnTest, PlansDecideTheFunctionsAndTheMessage) {
    auto service = std::make_shared<Service>();
    AiHarnessTurn turn;
    turn.prompt = "I live in Oslo";
    turn.runtimeBudget = {8192, 2048, 4, true, 7000};

    // With an empty plan the review returns before it reaches the service, so no model time is
    // spent.
    EXPECT_TRUE(runUntilComplete(runReview(deps(service), turn, "Nice.", {}, {})).empty());
    EXPECT_TRUE(service->requests.empty());

    const auto outcome =
        runUntilComplete(runReview(deps(service), turn, "Nice.", {true, false, std::nullopt}, {}));
    EXPECT_TRUE(outcome.empty());
    // A count of one also confirms that the empty plan above sent nothing.
    ASSERT_EQ(service->requests.size(), 1u);
    // This refers to an element of the vector, and the next run appends to that vector and may
    // move its elements. Read it only before that run.
    const auto& memoryOnly = service->requests[0];
    EXPECT_EQ(names(*memoryOnly.functionSet->registry), std::vector<std::string>{"memory"});
    EXPECT_TRUE(memoryOnly.prompt.ends_with(
        "In this review you can only call these tools: memory. Your reply is not shown to the "
        "user."));
    // The turn was given no history, so these two entries are the exchange just finished, with the
    // reply second. The review's own message travels separately as the prompt.
    ASSERT_EQ(memoryOnly.history.size(), 2u);
    EXPECT_EQ(memoryOnly.history[1].content, "Nice.");
    EXPECT_EQ(memoryOnly.temperature, 0.2);
    EXPECT_EQ(memoryOnly.functionSet->budget->maxToolCalls, 16);

    AiTurnTrace trace;
    trace.calls.push_back({"search", Json{{"query", "oslo"}}, Json{{"ok", true}, {"result", "x"}}});
    // Planning skills as well adds the three skill functions after the memory one, and the trace
    // is put before the combined instruction in the prompt.
    runUntilComplete(runReview(deps(service), turn, "Nice.", {true, true, trace}, {}));
    const auto& both = service->requests[1];
    EXPECT_EQ(names(*both.functionSet->registry),
              (std::vector<std::string>{"memory", "skills_list", "skill_view", "skill_manage"}));
    EXPECT_TRUE(both.prompt.starts_with(
        "What you did with your tools on the last request:\n1. search({\"query\":\"oslo\"}) → x"));
    EXPECT_NE(both.prompt.find("Review the conversation above for two things."), std::string::npos);
}

TEST(ReviewTurnTest, FunctionsFillTheChangeLog) {
    auto log = std::make_shared<AiReviewChangeLog>();
    // The registry is built directly, so the functions can be called without a model. It shares
    // the log with the test, which reads what the calls have written.
    const auto registry =
        reviewRegistry({true, true, std::nullopt}, deps(std::make_shared<Service>()), log);
    runUntilComplete(registry->call(
        {"memory", Json{{"action", "add"}, {"target", "user"}, {"content", "Lives in Oslo"}}}));
    // A second write to the same target adds a detail but no second change: the log ends with
    // three details and two changes.
    runUntilComplete(registry->call(
        {"memory", Json{{"action", "add"}, {"target", "user"}, {"content", "Has a dog"}}}));
    runUntilComplete(registry->call(
        {"skill_manage", Json{{"action", "create"}, {"name", "trip-plan"}, {"content", "x"}}}));
    EXPECT_EQ(log->changes(), (std::vector<std::string>{"User profile updated", "Skill created"}));
    EXPECT_EQ(log->details(),
              (std::vector<std::string>{"About you: Lives in Oslo", "About you: Has a dog",
                                        "Skill created: trip-plan"}));
}

}  // namespace
}  // namespace kestrova::ai
