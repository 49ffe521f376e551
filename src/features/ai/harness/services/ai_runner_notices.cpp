// What the tool loop shows about itself: skipped calls, each model step with its timing trace,
// compactions, and the work-log line that stands in for a result once it has left the context.
#include <cmath>
#include <set>

#include "core/text/whitespace.h"
#include "features/ai/harness/services/ai_text_format.h"
#include "features/ai/harness/services/ai_tool_activity_describer.h"

namespace kestrova::ai {
namespace {

// Looks a key up without throwing: a value that is not an object, or a missing key, gives nullptr.
// The pointer refers into the map that was passed in, so it is valid just while that Json lives
// unchanged.
const Json* entry(const Json& map, const char* key) {
    if (!map.is_object()) {
        return nullptr;
    }
    const auto found = map.find(key);
    return found != map.end() ? &*found : nullptr;
}

// An absent timing stays distinct from a measured 0, so the trace can drop a line instead of
// showing a false zero.
std::optional<std::int64_t> timing(const std::map<std::string, std::int64_t>& map,
                                   const char* key) {
    const auto found = map.find(key);
    return found != map.end() ? std::optional(found->second) : std::nullopt;
}

// Puts the newline before a line rather than after it, so the details text has no trailing break.
std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) {
        out += (out.empty() ? "" : "\n") + line;
    }
    return out;
}

}  // namespace

std::string formatWorkLogEntry(const AiToolWorkLogEntry& entry) {
    return entry.name + " " + jsonTextForEstimate(entry.arguments) + ": " + entry.summary;
}

// Names the distinct origins of a result list, in the order they first appear. Two sections with
// source "a.md" and title "Tea" give the single entry a.md "Tea", because repeats are dropped by
// key and the first title stands. Elements that are not objects are passed over.
std::string sourceList(const Json& items) {
    std::vector<std::string> entries;
    std::set<std::string> seen;
    for (const auto& item : items) {
        if (!item.is_object()) {
            continue;
        }
        // The cap counts distinct entries, not items, so 30 sections from two notes still list
        // both notes in full.
        if (entries.size() == 20) {
            break;
        }
        const Json* source = entry(item, "source");
        std::string key;
        // A string "source" wins; "river_id" is read when there is none, and goes through
        // plainText because its JSON type is not checked here.
        if (source && source->is_string()) {
            key = source->get<std::string>();
        } else if (const Json* river = entry(item, "river_id")) {
            key = plainText(*river);
        }
        if (!seen.insert(key).second) {
            continue;
        }
        const Json* title = entry(item, "title");
        if (!title) {
            title = entry(item, "river_name");
        }
        entries.push_back(title ? key + " \"" + plainText(*title) + "\"" : key);
    }
    if (entries.size() == 20) {
        entries.push_back("…");
    }
    std::string out;
    for (const auto& e : entries) {
        out += (out.empty() ? "" : ", ") + e;
    }
    return out;
}

// Reports a call that was refused instead of run. Nothing in this method counts repeats: the
// details say the call ran twice, so the caller must have established that first. The state is
// failed although no tool reported an error.
AiToolActivity AiToolActivityDescriber::skippedRepeat(const AiToolBudgetSnapshot& snapshot,
                                                      const AiFunctionCall& call,
                                                      const std::string& id) const {
    AiToolActivity activity;
    activity.id = id;
    activity.message = "Skipped a repeated " + call.name;
    activity.state = AiToolActivityState::failed;
    activity.details = joinLines(
        {"Tool: " + call.name, "Arguments: " + argumentsSummary(call.arguments),
         "The same call with the same arguments already ran twice on this turn, and its result is "
         "still in the context.",
         turnLine(snapshot)});
    // No elapsed time is given, since there was no run to measure; the error slot carries the
    // reason for the skip.
    activity.line = lineFor(call.name, call.arguments, std::nullopt, "skipped: repeated call");
    return activity;
}

// Differs from skippedRepeat in that the cause comes from the caller as the reason and is shown
// after "Why: ". The short line keeps a fixed wording, so a long reason does not reach it.
AiToolActivity AiToolActivityDescriber::skippedAfterEnd(const AiToolBudgetSnapshot& snapshot,
                                                        const AiFunctionCall& call,
                                                        const std::string& id,
                                                        const std::string& reason) const {
    AiToolActivity activity;
    activity.id = id;
    activity.message = "Skipped " + call.name + ": tool use ended";
    activity.state = AiToolActivityState::failed;
    activity.details = joinLines(
        {"Tool: " + call.name, "Arguments: " + argumentsSummary(call.arguments), "Why: " + reason,
         "The model was told to answer from what it already gathered.", turnLine(snapshot)});
    activity.line = lineFor(call.name, call.arguments, std::nullopt, "skipped: tool use ended");
    return activity;
}

// Lays out the known parts of the wait for the first output. Lines indented by two spaces are
// parts of the step around them, and a missing measurement drops its line. The time function
// decides how a number is written, so this function holds no format of its own.
std::vector<std::string> traceLines(const AiRequestLatency& latency,
                                    const std::function<std::string(std::int64_t)>& time) {
    std::vector<std::string> lines;
    // Save and sign-in times of 0 are left out as noise, while the relay's answer below is shown
    // whenever it was measured, even at 0.
    if (latency.requestSaveMs && *latency.requestSaveMs > 0) {
        lines.push_back("Saving the request: " + time(*latency.requestSaveMs));
    }
    if (latency.signInTokenMs && *latency.signInTokenMs > 0) {
        lines.push_back("Sign-in token: " + time(*latency.signInTokenMs));
    }
    if (latency.relayResponseMs) {
        lines.push_back("Relay answered: " + time(*latency.relayResponseMs));
    }
    const auto setup = timing(latency.relayTiming, "setupMs");
    if (setup) {
        std::string phases;
        // The fixed order of the pairs sets the order of the phases, and absent ones vanish
        // without a stray comma. With setupMs 300, authMs 40 and holdMs 60 the line ends "300 ms
        // (sign-in check 40 ms, credit hold 60 ms)". The phases need not add up to the setup time.
        for (const auto& [key, words] :
             {std::pair<const char*, const char*>{"authMs", "sign-in check "},
              {"readMs", "reading the request "},
              {"modelMs", "model lookup "},
              {"holdMs", "credit hold "}}) {
            if (const auto value = timing(latency.relayTiming, key)) {
                phases += (phases.empty() ? "" : ", ") + std::string(words) + time(*value);
            }
        }
        lines.push_back("  Relay before the provider: " + time(*setup) +
                        (phases.empty() ? "" : " (" + phases + ")"));
    }
    if (const auto headers = timing(latency.providerTiming, "headersMs")) {
        lines.push_back("  Provider accepted the request: " + time(*headers));
    }
    const auto firstEvent = timing(latency.providerTiming, "firstEventMs");
    const auto firstOutput = timing(latency.providerTiming, "firstOutputMs");
    // Comparing the optionals hides the first event when it came at the same moment as the first
    // output, and still shows it when there was no output at all.
    if (firstEvent && firstEvent != firstOutput) {
        lines.push_back("  Provider first event: " + time(*firstEvent));
    }
    if (firstOutput) {
        lines.push_back("  Provider first output: " + time(*firstOutput));
    }
    if (latency.appFirstEventMs && latency.appFirstEventMs != latency.appFirstOutputMs) {
        lines.push_back("First event in the app: " + time(*latency.appFirstEventMs));
    }
    if (latency.appFirstOutputMs) {
        lines.push_back("First output in the app: " + time(*latency.appFirstOutputMs));
    }
    // What is left of the app's wait after the relay's setup and the provider's own time: 1800 ms
    // in the app, less 300 setup and 1200 to first output, leaves 300 ms. All three must be known,
    // or the rest would be charged to the network.
    if (latency.appFirstOutputMs && setup && firstOutput) {
        lines.push_back("  Network and app: " +
                        time(*latency.appFirstOutputMs - *setup - *firstOutput));
    }
    if (const auto done = timing(latency.providerTiming, "doneMs")) {
        lines.push_back("Provider finished: " + time(*done));
    }
    return lines;
}

// Splits the step's time into saving, waiting and writing. With saveMs 200, firstOutputMs 1700 and
// stepMs 5000 the parts are 200 ms, 1.5 s and 3.3 s, which add up to the whole step.
AiToolActivity AiToolActivityDescriber::modelStep(const AiModelStep& step,
                                                  const std::string& id) const {
    // Text written together with calls does not count as the answer; such a step is shown as a
    // decision.
    const bool answer = step.wroteAnswer && step.calledNames.empty();
    std::optional<std::int64_t> wait;
    // firstOutputMs includes the time spent saving, so that is taken off to avoid counting it
    // twice. Without any output there is no wait and no trace.
    if (step.firstOutputMs) {
        wait = *step.firstOutputMs - step.saveMs;
    }
    auto duration = [](std::int64_t ms) { return formatDuration(std::chrono::milliseconds(ms)); };
    std::vector<std::string> lines;
    if (step.saveMs > 0) {
        lines.push_back("Saving progress: " + duration(step.saveMs));
    }
    if (wait) {
        lines.push_back("Waiting for the first output: " + duration(*wait) +
                        " (connection, relay, model start)");
        if (step.latency) {
            for (const auto& line : traceLines(*step.latency, duration)) {
                lines.push_back("  " + line);
            }
        }
    }
    if (step.firstOutputMs) {
        lines.push_back("Thinking and writing: " + duration(step.stepMs - *step.firstOutputMs));
    }
    lines.push_back("~" + formatThousands(step.generatedTokens) + " tokens");
    if (!step.calledNames.empty()) {
        std::string names;
        for (const auto& name : step.calledNames) {
            names += (names.empty() ? "" : ", ") + name;
        }
        lines.push_back("Then called: " + names);
    }
    // Text that is blank after trimming gets no line. The details show at most 600 units of it,
    // while leftOutText below receives the text unclipped.
    if (step.textBeforeCalls) {
        const std::string before(text::trim(*step.textBeforeCalls));
        if (!before.empty()) {
            lines.push_back("Wrote before the calls, left out of the reply:\n" +
                            (textUnits(before) > 600 ? clipText(before, 600) : before));
        }
    }
    AiToolActivity activity;
    activity.id = id;
    activity.message = answer ? "Wrote the answer" : "Model decided the next step";
    activity.state = AiToolActivityState::done;
    activity.details = joinLines(lines);
    std::string preview;
    if (wait) {
        preview = "wait " + formatWaitShort(*wait) + " · ";
    }
    preview += "~" + formatThousands(step.generatedTokens) + " tokens";
    const std::string tool = answer ? "answer" : "model";
    activity.line = AiActivityLine{tool, tool, preview, step.stepMs, std::nullopt, {}};
    if (step.textBeforeCalls && !step.textBeforeCalls->empty()) {
        activity.leftOutText = step.textBeforeCalls;
    }
    return activity;
}

// The optional numbers shape the wording: no replaced count drops that sentence, freed at 0 or
// less drops the next, and an unknown window leaves just the remaining size. The reason comes
// first, as the caller wrote it.
AiToolActivity AiToolActivityDescriber::compaction(std::optional<int> replaced, std::int64_t freed,
                                                   const std::string& id, const std::string& reason,
                                                   std::int64_t remaining,
                                                   std::optional<int> window) const {
    std::vector<std::string> lines = {reason};
    if (replaced) {
        lines.push_back(std::to_string(*replaced) + " older tool " +
                        (*replaced == 1 ? "result was" : "results were") +
                        " replaced by a one-line log per call.");
    }
    if (freed > 0) {
        lines.push_back("Freed ~" + formatThousands(freed) + " tokens.");
    }
    lines.push_back("Tool results still in context: ~" + formatThousands(remaining) + " tokens" +
                    (window ? " of a " + formatThousands(*window) + "-token window" : "") + ".");
    lines.push_back("The model can repeat a call if it needs the full result again.");
    AiToolActivity activity;
    activity.id = id;
    activity.message = "Compacted the working context";
    activity.state = AiToolActivityState::done;
    activity.details = joinLines(lines);
    return activity;
}

// Keeps the longest tail of results that fits in a quarter of the window and clears all before it.
// With window 8000 the allowance is 2000; for sizes 900, 700, 1000, 500 the sum from the end runs
// 500, 1500, 2200, so the last two stay and the first two go.
AiCompactionSplit splitForCompaction(const std::vector<AiSubmittedToolResult>& results,
                                     int window) {
    const auto allowance = static_cast<long long>(std::floor(window * 0.25));
    long long sum = 0;
    std::size_t firstKept = results.size();
    while (firstKept > 0) {
        sum += results[firstKept - 1].tokens;
        // A sum equal to the allowance still fits. If the last result alone is too large, the loop
        // stops at once and everything is cleared, so toKeep can be empty.
        if (sum > allowance) {
            break;
        }
        --firstKept;
    }
    AiCompactionSplit split;
    split.toClear.assign(results.begin(), results.begin() + static_cast<long>(firstKept));
    split.toKeep.assign(results.begin() + static_cast<long>(firstKept), results.end());
    return split;
}

// Reduces a result to a summary by its shape, not by the tool's name. The first list found
// decides, so the order of the branches matters for a result that holds more than one.
AiToolWorkLogEntry AiToolActivityDescriber::workLogEntry(
    const AiFunctionCall& call, const AiFunctionCallOutcome& outcome) const {
    const Json& result = outcome.result;
    std::string summary;
    // A key that exists but is not an array counts as absent, so the chain moves on to the next
    // shape.
    auto listSize = [&](const char* key) -> std::optional<std::size_t> {
        const Json* value = entry(result, key);
        return value && value->is_array() ? std::optional(value->size()) : std::nullopt;
    };
    // Failure is tested before any list, so a failed result that also carries data is still logged
    // as failed.
    if (isFailedResult(result)) {
        const Json* error = entry(result, "error");
        summary = "failed: " + (error ? plainText(*error) : std::string("unknown error"));
    } else if (const auto n = listSize("extracts")) {
        summary = "returned " + std::to_string(*n) + " extracts";
        if (const auto d = listSize("no_match_thought_ids"); d && *d >= 1) {
            summary += "; " + std::to_string(*d) + " thoughts had nothing about the objective";
        }
        summary += ".";
    } else if (const auto digests = listSize("digests")) {
        summary = "returned " + std::to_string(*digests) + " digests.";
    } else if (const auto sections = listSize("sections")) {
        // Reading result["sections"] on a const Json needs the key to exist, which listSize has
        // just proved. Here, unlike with extracts, the sources are named so that the model knows
        // what to read again.
        summary = "returned " + std::to_string(*sections) + " sections from " +
                  sourceList(result["sections"]) +
                  ". The text was removed to save space; read again if you need exact wording.";
    } else if (const auto results = listSize("results")) {
        if (*results == 0) {
            summary = "returned no results.";
        } else {
            summary = "returned " + std::to_string(*results) +
                      " results: " + sourceList(result["results"]) + ".";
        }
        // Only a real boolean true adds the offset. It applies to an empty page too, so the
        // summary can say there were no results and still point further.
        if (const Json* more = entry(result, "has_more");
            more && more->is_boolean() && more->get<bool>()) {
            const Json* next = entry(result, "next_offset");
            summary += " More at offset " + (next ? plainText(*next) : std::string("null")) + ".";
        }
    } else {
        summary = "succeeded.";
    }
    // Logs the prepared argument values from the outcome, not the raw ones from the call.
    return AiToolWorkLogEntry{call.name, outcome.arguments.values, summary};
}

}  // namespace kestrova::ai
