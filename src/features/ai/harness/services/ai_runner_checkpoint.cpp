// The runner checkpoint, version 1: how far the loop got, what the model was told, and which
// calls of the open round are unanswered. Every value is checked on restore.
#include <stdexcept>

#include "features/ai/harness/services/ai_tool_loop_run.h"

namespace kestrova::ai {
namespace {

// Reports a bad field by its key. It is marked noreturn because the helpers below go on to use the
// value right after calling it, so it must leave by throwing.
[[noreturn]] void malformed(const std::string& key) {
    throw std::invalid_argument("Invalid tool runner checkpoint field: " + key);
}

// Checks presence only; the typed helpers add the type check. The returned reference points into
// the map, so the map must outlive its use.
const Json& required(const Json& map, const std::string& key) {
    const auto found = map.find(key);
    if (found == map.end()) {
        malformed(key);
    }
    return *found;
}

// The type is checked first so that a fraction such as 3.5 is refused instead of being cut to 3,
// which get would do silently.
int requireInt(const Json& map, const std::string& key) {
    const Json& value = required(map, key);
    if (!value.is_number_integer()) {
        malformed(key);
    }
    return value.get<int>();
}

std::int64_t requireInt64(const Json& map, const std::string& key) {
    const Json& value = required(map, key);
    if (!value.is_number_integer()) {
        malformed(key);
    }
    return value.get<std::int64_t>();
}

bool requireBool(const Json& map, const std::string& key) {
    const Json& value = required(map, key);
    if (!value.is_boolean()) {
        malformed(key);
    }
    return value.get<bool>();
}

// Returns a reference, so the restore loops iterate over the checkpoint's own array without
// copying it. An empty array is valid, a null is not.
const Json& requireArray(const Json& map, const std::string& key) {
    const Json& value = required(map, key);
    if (!value.is_array()) {
        malformed(key);
    }
    return value;
}

const Json& requireObject(const Json& map, const std::string& key) {
    const Json& value = required(map, key);
    if (!value.is_object()) {
        malformed(key);
    }
    return value;
}

std::string requireString(const Json& map, const std::string& key) {
    const Json& value = required(map, key);
    if (!value.is_string()) {
        malformed(key);
    }
    return value.get<std::string>();
}

}  // namespace

// A call without a provider id is written with an explicit null, which decodeCall reads back as no
// id.
Json encodeCall(const AiFunctionCall& call) {
    Json out = Json::object();
    out["name"] = call.name;
    out["arguments"] = call.arguments;
    out["providerCallId"] = call.providerCallId ? Json(*call.providerCallId) : Json(nullptr);
    return out;
}

// The inverse of encodeCall, also used for the calls inside live results. Arguments must be an
// object even when empty. The provider id may be missing or null, but a value of another type is
// refused instead of being dropped.
AiFunctionCall decodeCall(const Json& map) {
    if (!map.is_object()) {
        malformed("call");
    }
    AiFunctionCall call;
    call.name = requireString(map, "name");
    call.arguments = requireObject(map, "arguments");
    if (const auto id = map.find("providerCallId"); id != map.end() && !id->is_null()) {
        if (!id->is_string()) {
            malformed("providerCallId");
        }
        call.providerCallId = id->get<std::string>();
    }
    return call;
}

// restoreRunnerCheckpoint requires all four keys, so a renamed or removed key here makes new
// checkpoints unreadable there.
Json encodeMetrics(const AiInferenceMetrics& metrics) {
    Json out = Json::object();
    out["readTokens"] = metrics.readTokens;
    out["generatedTokens"] = metrics.generatedTokens;
    out["readDurationMs"] = metrics.readDurationMs;
    out["generationDurationMs"] = metrics.generationDurationMs;
    return out;
}

// Writes the loop state as one JSON object. The elapsed time and the active call come in as
// arguments because they are not taken from the state. A field added here also has to be read in
// restoreRunnerCheckpoint, and should be optional there if checkpoints without it must still load.
Json encodeRunnerCheckpoint(const AiToolLoopState& s, std::int64_t activeElapsedMs,
                            const std::optional<AiFunctionCall>& activeCall) {
    Json out = Json::object();
    // Restore accepts exactly this number, so raising it here alone would make it refuse every new
    // checkpoint.
    out["version"] = 1;
    out["activeElapsedMs"] = activeElapsedMs;
    out["toolRounds"] = s.toolRounds;
    out["toolCalls"] = s.toolCalls;
    out["nextReviewAt"] = s.nextReviewAt;
    out["finalAttemptAfterBudget"] = s.finalAttemptAfterBudget;
    out["askedForAnswer"] = s.askedForAnswer;
    out["askedAfterReasoningCap"] = s.askedAfterReasoningCap;
    out["completedContinuationRounds"] = s.completedContinuationRounds;
    out["toolResultCharacters"] = s.toolResultCharacters;
    out["retainedResultTokens"] = s.retainedResultTokens;
    out["generatedTokens"] = s.generatedTokens;
    out["clearedToolResults"] = s.clearedToolResults;
    out["compactions"] = s.compactions;
    out["forcedCompactions"] = s.forcedCompactions;
    out["refusalsAfterBudget"] = s.refusalsAfterBudget;
    out["activityOrdinal"] = s.activityOrdinal;
    out["submissionOrdinal"] = s.submissionOrdinal;
    out["stopReason"] = s.stopReason ? Json(*s.stopReason) : Json(nullptr);
    out["roundStarted"] = s.roundStarted;
    out["roundResultsStart"] = s.roundResultsStart;
    out["modelBackedRun"] = s.modelBackedRun;
    // The guard writes and reads its own part; this code only requires that it is an object.
    out["guard"] = s.guard.toJson();
    out["metrics"] = encodeMetrics(s.metrics);
    Json workLog = Json::array();
    for (const auto& entry : s.workLog) {
        Json item = Json::object();
        item["name"] = entry.name;
        item["arguments"] = entry.arguments;
        item["summary"] = entry.summary;
        workLog.push_back(std::move(item));
    }
    out["workLog"] = std::move(workLog);
    // The call is flattened into name and arguments beside its result. The provider id is not
    // among them, so a restored live result has a call without one, while pending calls keep
    // theirs through encodeCall.
    Json live = Json::array();
    for (const auto& result : s.liveResults) {
        Json item = Json::object();
        item["ordinal"] = result.ordinal;
        item["name"] = result.call.name;
        item["arguments"] = result.call.arguments;
        item["result"] = result.result;
        item["tokens"] = result.tokens;
        live.push_back(std::move(item));
    }
    out["liveResults"] = std::move(live);
    Json pending = Json::array();
    for (const auto& call : s.pendingCalls) {
        pending.push_back(encodeCall(call));
    }
    out["pendingCalls"] = std::move(pending);
    out["activeCall"] = activeCall ? encodeCall(*activeCall) : Json(nullptr);
    return out;
}

// Fills the state field by field and returns the active time, which the caller has to carry on
// from. The lists are appended to and optional fields keep what the state already holds, so pass a
// fresh state. A throw midway leaves it partly filled, and such a state must be discarded.
std::chrono::milliseconds restoreRunnerCheckpoint(const Json& checkpoint, AiToolLoopState& s) {
    if (!checkpoint.is_object()) {
        malformed("checkpoint");
    }
    // A checkpoint without an elapsed time, or with null, resumes from zero.
    std::int64_t activeMs = 0;
    if (const auto active = checkpoint.find("activeElapsedMs");
        active != checkpoint.end() && !active->is_null()) {
        if (!active->is_number_integer()) {
            malformed("activeElapsedMs");
        }
        activeMs = active->get<std::int64_t>();
    }
    const auto version = checkpoint.find("version");
    // A wrong or missing version throws runtime_error, while a bad field throws invalid_argument,
    // so a caller can tell an unsupported format from a damaged one. The type test comes first
    // because get would throw its own error on a string.
    if (version == checkpoint.end() || !version->is_number_integer() || version->get<int>() != 1) {
        throw std::runtime_error("Unsupported tool runner checkpoint version.");
    }
    s.toolRounds = requireInt(checkpoint, "toolRounds");
    s.toolCalls = requireInt(checkpoint, "toolCalls");
    // Optional, unlike its neighbours: when it is missing or null the state keeps its present
    // value. A value of the wrong type is still refused.
    if (const auto next = checkpoint.find("nextReviewAt");
        next != checkpoint.end() && !next->is_null()) {
        if (!next->is_number_integer()) {
            malformed("nextReviewAt");
        }
        s.nextReviewAt = next->get<int>();
    }
    s.finalAttemptAfterBudget = requireBool(checkpoint, "finalAttemptAfterBudget");
    s.askedForAnswer = requireBool(checkpoint, "askedForAnswer");
    if (const auto asked = checkpoint.find("askedAfterReasoningCap");
        asked != checkpoint.end() && !asked->is_null()) {
        if (!asked->is_boolean()) {
            malformed("askedAfterReasoningCap");
        }
        s.askedAfterReasoningCap = asked->get<bool>();
    }
    s.completedContinuationRounds = requireInt(checkpoint, "completedContinuationRounds");
    s.toolResultCharacters = requireInt64(checkpoint, "toolResultCharacters");
    s.retainedResultTokens = requireInt(checkpoint, "retainedResultTokens");
    s.generatedTokens = requireInt(checkpoint, "generatedTokens");
    s.clearedToolResults = requireInt(checkpoint, "clearedToolResults");
    s.compactions = requireInt(checkpoint, "compactions");
    s.forcedCompactions = requireInt(checkpoint, "forcedCompactions");
    s.refusalsAfterBudget = requireInt(checkpoint, "refusalsAfterBudget");
    s.activityOrdinal = requireInt(checkpoint, "activityOrdinal");
    s.submissionOrdinal = requireInt(checkpoint, "submissionOrdinal");
    // Null is the normal value for a loop that had not stopped, so it leaves the state's reason
    // untouched.
    if (const auto reason = checkpoint.find("stopReason");
        reason != checkpoint.end() && !reason->is_null()) {
        if (!reason->is_string()) {
            malformed("stopReason");
        }
        s.stopReason = reason->get<std::string>();
    }
    s.roundStarted = requireBool(checkpoint, "roundStarted");
    s.roundResultsStart = requireInt(checkpoint, "roundResultsStart");
    s.modelBackedRun = requireBool(checkpoint, "modelBackedRun");
    s.guard.restore(requireObject(checkpoint, "guard"));
    const Json& metrics = requireObject(checkpoint, "metrics");
    // The values are matched to the members by position, so this order must follow the declaration
    // of AiInferenceMetrics. All four are 64-bit integers, and a swap would compile unnoticed.
    s.metrics = AiInferenceMetrics{
        requireInt64(metrics, "readTokens"), requireInt64(metrics, "generatedTokens"),
        requireInt64(metrics, "readDurationMs"), requireInt64(metrics, "generationDurationMs")};
    // Entries are appended in stored order, which has to stay as it is because the progress review
    // shows the model the end of this log.
    for (const auto& item : requireArray(checkpoint, "workLog")) {
        if (!item.is_object()) {
            malformed("workLog");
        }
        s.workLog.push_back(AiToolWorkLogEntry{requireString(item, "name"),
                                               requireObject(item, "arguments"),
                                               requireString(item, "summary")});
    }
    for (const auto& item : requireArray(checkpoint, "liveResults")) {
        if (!item.is_object()) {
            malformed("liveResults");
        }
        // Puts the flattened call back into the shape decodeCall expects. Here the two keys need
        // only exist; decodeCall then checks that the name is a string and the arguments are an
        // object.
        Json callMap = Json::object();
        callMap["name"] = required(item, "name");
        callMap["arguments"] = required(item, "arguments");
        s.liveResults.push_back(
            AiSubmittedToolResult{requireInt(item, "ordinal"), decodeCall(callMap),
                                  requireObject(item, "result"), requireInt(item, "tokens")});
    }
    // No object check is needed in this loop because decodeCall makes it, reporting the field as
    // "call".
    for (const auto& item : requireArray(checkpoint, "pendingCalls")) {
        s.pendingCalls.push_back(decodeCall(item));
    }
    return std::chrono::milliseconds(activeMs);
}

}  // namespace kestrova::ai
