// The AI tool loop: a long scripted run through the runner against the same driver and handler
// calls made without it, and fitting a 1 MB result against one JSON encoding of it. Each prints
// the ratio that the goals in docs/benchmarks.md name.
#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
#include <memory>
#include <string>

#include "core/async/completer.h"
#include "core/async/run_until_complete.h"
#include "core/async/stream_controller.h"
#include "core/json/json_reader.h"
#include "features/ai/harness/services/ai_tool_loop_runner.h"
#include "features/ai/harness/tools/ai_function_execution.h"

namespace {

using namespace kestrova;
using namespace kestrova::ai;
using Clock = std::chrono::steady_clock;

// With three calls a round this gives 600 calls, in 201 segments once the closing answer is
// counted.
constexpr int kRounds = 200;
constexpr int kCallsPerRound = 3;

// Segments of three calls each, then an answer. Like every runtime's driver, it keeps each
// result as the JSON text of a tool message.
class ScriptedDriver final : public AiToolLoopDriver {
  public:
    // The whole script is built here, so a driver serves one run and each run needs a new one.
    // Round and call number go into the arguments, so no two of the 600 calls are the same.
    ScriptedDriver() {
        for (int round = 0; round < kRounds; ++round) {
            std::vector<AiSegmentEvent> events;
            for (int call = 0; call < kCallsPerRound; ++call) {
                Json arguments = Json::object();
                arguments["round"] = round;
                arguments["call"] = call;
                events.push_back(AiSegmentToolCallEvent{AiFunctionCall{"fetch", arguments, {}}});
            }
            events.push_back(AiSegmentCompletionEvent{});
            segments_.push_back(std::move(events));
        }
        // The last segment holds text and no call, which leaves nothing to execute and ends the
        // conversation.
        segments_.push_back({AiSegmentTextEvent{"Done."}, AiSegmentCompletionEvent{}});
    }

    // There is no check for an empty script: one driver may be asked for at most 201 segments. The
    // events are moved out before the entry is dropped, which spares a copy.
    Stream<AiSegmentEvent> nextSegment() override {
        std::vector<AiSegmentEvent> events = std::move(segments_.front());
        segments_.pop_front();
        return streamFromValues(std::move(events));
    }
    Task<void> stopGeneration() override { co_return; }
    Task<void> submitResult(AiFunctionCall, std::optional<std::string>, Json result) override {
        // Encoding the result is a cost that both the runner and the bare loop pay, once for each
        // result submitted.
        messages.push_back(result.dump());
        co_return;
    }
    Task<void> addInstruction(std::string) override { co_return; }
    Task<void> continueReply(std::string) override { co_return; }
    Task<AiUtilityGenerationResult> generateUtility(AiUtilityGenerationRequest) override {
        co_return AiUtilityGenerationResult{};
    }

    std::vector<std::string> messages;

  private:
    std::deque<std::vector<AiSegmentEvent>> segments_;
};

// A 4 KB result with one line of its own, so every round finds something new.
Task<Json> fetch(Json values) {
    // The arguments are taken by value so that the coroutine owns them for as long as it runs,
    // whatever the caller does with its own.
    Json out = Json::object();
    out["ok"] = true;
    out["result"] = "item " + values.dump() + "\n" + std::string(4000, 'r');
    co_return out;
}

std::shared_ptr<const AiFunctionSet> functionSet() {
    AiFunctionDefinition definition;
    // Must match the name in the script: bare() looks the definition up by the call's name and
    // dereferences the result unchecked.
    definition.name = "fetch";
    definition.parameters = kestrova::readJson<Json>(
        R"({"type": "object", "properties": {"round": {"type": "integer"}, "call": {"type": "integer"}}})");
    // The handler ignores the call context and depends on the arguments alone, so both loops get
    // equal results for equal calls.
    auto registry = std::make_shared<AiFunctionRegistry>(std::vector<AiFunctionEntry>{
        {definition, [](Json values, AiCallContext) { return fetch(std::move(values)); }}});
    AiFunctionBudget budget;
    return std::make_shared<AiFunctionSet>(
        AiFunctionSet{registry, AiFunctionChoice::automatic, budget, {}});
}

// Runs the script through the runner and waits for its stream to end. The event counter is
// captured by reference, which works because this coroutine's frame lives until the await below is
// over.
Task<std::size_t> throughRunner(std::shared_ptr<const AiFunctionSet> set) {
    auto driver = std::make_shared<ScriptedDriver>();
    const AiToolLoopRunner runner;
    Completer<> ended;
    std::size_t events = 0;
    // Kept in a named variable so that the subscription lasts until the stream has finished.
    StreamSubscription subscription =
        runner.run(driver, set, 0, "request")
            .listen([&events](LocalAiStreamEvent) { ++events; },
                    [ended](std::exception_ptr) mutable { ended.complete(); },
                    [ended]() mutable {
                        // The error callback completes the same completer, so a failed run ends
                        // the wait too. If the stream then also reports its end, this check
                        // prevents a second completion.
                        if (!ended.isCompleted()) {
                            ended.complete();
                        }
                    });
    co_await ended.future();
    // The sum only gives the benchmark a value that depends on the whole run.
    co_return driver->messages.size() + events;
}

// The same segments read and the same handlers run and answered, with nothing around them.
Task<std::size_t> bare(std::shared_ptr<const AiFunctionSet> set) {
    auto driver = std::make_shared<ScriptedDriver>();
    // The bound is inclusive because the answer follows the rounds: rounds 0 to 199 bring three
    // calls each and round 200 brings none.
    for (int round = 0; round <= kRounds; ++round) {
        std::vector<AiFunctionCall> calls;
        StreamIterator<AiSegmentEvent> it = driver->nextSegment().iterator();
        // The segment is read to its end before any handler runs. Text and completion events are
        // read too, but give a null pointer here and are passed over.
        while (co_await it.moveNext()) {
            if (const auto* call = std::get_if<AiSegmentToolCallEvent>(&it.current())) {
                calls.push_back(call->call);
            }
        }
        for (auto& call : calls) {
            const AiFunctionDefinition& definition = *set->registry->definitionFor(call.name);
            // Handlers run one after another, each answered before the next starts. The arguments
            // are prepared against the definition first.
            Json result = co_await set->registry->execute(
                definition, prepareArguments(definition, call.arguments), AiCallContext{});
            co_await driver->submitResult(call, call.providerCallId, std::move(result));
        }
    }
    // One message for each call, so 600 after a full run.
    co_return driver->messages.size();
}

void BM_ToolLoopRunnerVsBare(benchmark::State& state) {
    const auto set = functionSet();
    double runnerSeconds = 0;
    double bareSeconds = 0;
    for (auto _ : state) {
        // Both sides are timed in turn within one iteration, so slow changes in the machine's
        // speed touch them alike. Each time includes building a new scripted driver.
        auto start = Clock::now();
        benchmark::DoNotOptimize(runUntilComplete(throughRunner(set)));
        runnerSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        start = Clock::now();
        benchmark::DoNotOptimize(runUntilComplete(bare(set)));
        bareSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["runner_ms"] = runnerSeconds * 1000 / static_cast<double>(state.iterations());
    state.counters["bare_ms"] = bareSeconds * 1000 / static_cast<double>(state.iterations());
    // A ratio of the summed times and not a mean of ratios, so slower iterations weigh more.
    state.counters["ratio"] = runnerSeconds / bareSeconds;
}
BENCHMARK(BM_ToolLoopRunnerVsBare)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FitOneMegabyteVsDump(benchmark::State& state) {
    Json result = Json::object();
    result["ok"] = true;
    result["results"] = Json::array();
    // An entry encodes to about 228 bytes, mostly the 180-character text, so 5,000 of them come to
    // roughly 1.1 MB.
    for (int i = 0; result["results"].size() < 5000; ++i) {
        result["results"].push_back(Json::object({{"source", std::to_string(i)},
                                                  {"title", "Note " + std::to_string(i)},
                                                  {"text", std::string(180, 'x')}}));
    }
    double fitSeconds = 0;
    double dumpSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        // Fitting and encoding start from the same result object, which is built once outside the
        // timing.
        benchmark::DoNotOptimize(fitFunctionResult(result, 7000));
        fitSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        start = Clock::now();
        benchmark::DoNotOptimize(result.dump());
        dumpSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    // One more encoding, made after the timed loop just to report the size.
    state.counters["bytes"] = static_cast<double>(result.dump().size());
    state.counters["ratio"] = fitSeconds / dumpSeconds;
}
BENCHMARK(BM_FitOneMegabyteVsDump)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
