/*
 * Runs a review as a model turn of its own and returns what it saved. reviewRegistry() wraps the
 * memory and skill handlers so that successful writes are noted in a shared change log.
 * runReview() then loads the note index, skills and memory, builds a request from the finished
 * conversation and reads the generation to its end. The model's events are thrown away, so the log
 * is the one way a result gets out, and it is complete only after the stream has ended.
 */
#include "features/ai/harness/review/ai_review_turn.h"

#include "core/async/stream_iterator.h"
#include "features/ai/harness/contracts/ai_function_contracts.h"
#include "features/ai/harness/tools/ai_memory_tools.h"

namespace kestrova::ai {
namespace {

namespace C = AiFunctionContracts;

// The entry texts one memory call wrote: its own content, or each operation's.
std::vector<std::string> entriesOf(const Json& arguments) {
    // Operations without a text content still add an empty string: [{"content": "a"}, {}] gives
    // {"a", ""}. The change log relies on this to note a write that has no text to show.
    std::vector<std::string> entries;
    const auto contentOf = [](const Json& op) {
        return op.contains("content") && op["content"].is_string()
                   ? op["content"].get<std::string>()
                   : std::string();
    };
    if (arguments.contains("operations") && arguments["operations"].is_array()) {
        for (const auto& op : arguments["operations"]) {
            if (op.is_object())
                entries.push_back(contentOf(op));
        }
    }
    // Reached for a call without an operations list, and also for one whose list is empty or holds
    // no objects. The result therefore has at least one element.
    if (entries.empty())
        entries.push_back(contentOf(arguments));
    return entries;
}

// Parameters are taken by value because the coroutine may outlive the call that started it;
// references could dangle once it suspends.
Task<Json> reportMemory(AiFunctionHandler handler, std::shared_ptr<AiReviewChangeLog> log,
                        Json values, AiCallContext context) {
    // Copied first, because `values` is moved into the handler and the arguments are needed again
    // for the log.
    Json arguments = values;
    Json result = co_await handler(std::move(values), std::move(context));
    // A result without "ok" counts as saved; an explicit false is not logged. If the handler
    // throws, this line is not reached and nothing is logged.
    if (result.value("ok", true)) {
        log->memoryWritten(arguments.value("target", "memory"), entriesOf(arguments));
    }
    co_return result;
}

Task<Json> reportSkill(std::shared_ptr<AiTurnToolHandlers> handlers,
                       std::shared_ptr<AiReviewChangeLog> log, std::string name, Json values,
                       AiCallContext context) {
    Json arguments = values;
    Json result = co_await handlers->run(name, std::move(values), std::move(context));
    // The other two skill functions just read, so their calls pass through without a log entry.
    if (name == "skill_manage" && result.value("ok", true)) {
        log->skillChanged(arguments.value("action", ""), arguments.value("name", ""));
    }
    co_return result;
}

}  // namespace

// An area needs both its flag in the plan and its handler in `deps`; otherwise its functions are
// not offered. The registry can thus be empty.
std::shared_ptr<const AiFunctionRegistry> reviewRegistry(const AiReviewPlan& plan,
                                                         const AiReviewDependencies& deps,
                                                         std::shared_ptr<AiReviewChangeLog> log) {
    std::vector<AiFunctionEntry> entries;
    if (plan.memory && deps.memoryHandler) {
        for (auto& entry : AiMemoryTools::functions(deps.writableMemory, deps.memoryHandler)) {
            // A plain lambda that passes copies into the coroutine, so the running task does not
            // depend on the lambda's own captures staying alive.
            auto reporting = [bound = entry.second, log](Json values, AiCallContext context) {
                return reportMemory(bound, log, std::move(values), std::move(context));
            };
            entries.emplace_back(std::move(entry.first), std::move(reporting));
        }
    }
    if (plan.skills && deps.skillHandlers) {
        for (auto d : {C::skillsList(), C::skillView(), C::skillManage()}) {
            // The name is copied into the handler before the definition itself is moved into the
            // entry below.
            auto handler = [handlers = deps.skillHandlers, log, name = d.name](
                               Json values, AiCallContext context) {
                return reportSkill(handlers, log, name, std::move(values), std::move(context));
            };
            entries.emplace_back(std::move(d), std::move(handler));
        }
    }
    return std::make_shared<const AiFunctionRegistry>(std::move(entries));
}

Task<AiReviewOutcome> runReview(AiReviewDependencies deps, AiHarnessTurn turn, std::string reply,
                                AiReviewPlan plan, AiTurnTrace turnTrace) {
    if (!plan.memory && !plan.skills)
        co_return AiReviewOutcome{};
    // Shared with the handlers inside the registry, which write to it while the generation runs.
    auto log = std::make_shared<AiReviewChangeLog>();
    auto registry = reviewRegistry(plan, deps, log);

    auto indexTask = deps.notes->loadIndex();
    const auto index = co_await std::move(indexTask);
    auto skillsTask = deps.skills->loadSkills();
    const auto catalogue = co_await std::move(skillsTask);
    AiHarnessMemory memory;
    if (deps.memory) {
        auto memoryTask = deps.memory->snapshot(turn.conversationId);
        memory = co_await std::move(memoryTask);
    }

    // Read from the registry before it is moved into the function set further down, so the prompt
    // names exactly the functions that are offered.
    std::vector<std::string> names;
    for (const auto& d : registry->definitions())
        names.push_back(d.name);
    // The plan's own trace takes precedence over the last turn's. Either way the reference stays
    // valid, because both belong to parameters held by this coroutine.
    const AiTurnTrace& trace = plan.trace ? *plan.trace : turnTrace;

    AiTurnGenerateRequest request;
    request.prompt = AiReviewTexts::reviewMessage(trace, plan, names);
    // The finished exchange is appended in the order it happened, so the review prompt follows the
    // reply as the next message and "the conversation above" includes it.
    request.history = turn.history;
    request.history.push_back({"user", turn.prompt, std::nullopt, {}});
    request.history.push_back({"assistant", reply, std::nullopt, {}});
    // Same test as AiHarness::pickSkills() makes, so the review sees the skills of the same
    // domains as a normal turn.
    const bool nutrition =
        AiHarnessSteps::nutritionDomainEnabled(deps.foodNutrition, deps.pipeline->modelId());
    request.systemInstruction = AiHarnessPrompts::fullSystem(
        index.outline, memory.promptText, {turn.preferredName, turn.customInstruction},
        AiHarnessSteps::skillsForDomains(catalogue, nutrition));
    request.temperature = 0.2;
    request.reasoning = true;
    request.reasoningEffort = turn.reasoningEffort;
    request.executionProfile = turn.executionProfile;
    request.maxContextTokens = turn.runtimeBudget.contextTokens;
    request.maxOutputTokens = turn.runtimeBudget.outputTokens;
    request.maxContinuationRounds = 0;

    // The round and call limits are the review's own; the result size and context window come from
    // the turn.
    AiFunctionBudget budget;
    budget.maxToolRounds = 16;
    budget.maxToolCalls = 16;
    budget.maxFunctionResultCharacters = turn.runtimeBudget.maxFunctionResultCharacters;
    budget.contextWindowTokens = turn.runtimeBudget.contextTokens;
    request.functionSet = std::make_shared<const AiFunctionSet>(
        AiFunctionSet{std::move(registry), AiFunctionChoice::automatic, budget, {}});

    StreamIterator<LocalAiStreamEvent> events(deps.pipeline->generate(std::move(request)));
    // The loop has to run to the end even though it uses no event: reading the stream carries the
    // generation, and with it the tool calls, forward.
    while (co_await events.moveNext()) {
        // Nothing of a review reaches the chat.
    }
    co_return AiReviewOutcome{log->changes(), log->details()};
}

}  // namespace kestrova::ai
