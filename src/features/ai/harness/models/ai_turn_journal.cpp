/*
 * Defines journal events and tool operation receipts, and derives both kinds of data by comparing
 * two successive checkpoints. journalDataForTransition records the phase, the status and the trace
 * calls added since the previous checkpoint. receiptsForTransition finds the tool call the step is
 * about and decides whether it started, completed or needs reconciliation. Both read loosely
 * structured state through `at`, so missing parts lead to less output, whereas fromJson throws on
 * a malformed receipt.
 */
#include "features/ai/harness/models/ai_turn_journal.h"

#include <array>
#include <stdexcept>

namespace kestrova::ai {
namespace {

// Indexed by the enum value in both directions, so the order must match AiTurnOperationStatus.
constexpr std::array<std::string_view, 3> kOperationStatusNames = {"started", "completed",
                                                                   "needsReconciliation"};

// Gives null for a value that is not an object, so nested lookups such as runner, then activeCall,
// can run through a missing level and end in null.
const Json& at(const Json& json, const char* key) {
    static const Json null;
    if (!json.is_object()) {
        return null;
    }
    const auto it = json.find(key);
    return it == json.end() ? null : *it;
}

std::string requiredString(const Json& json, const char* key) {
    const Json& value = at(json, key);
    if (!value.is_string()) {
        throw AiCheckpointTypeMismatch(std::string("Expected a string under \"") + key + "\".");
    }
    return value.get<std::string>();
}

FrozenJson objectOrEmpty(const Json& json, const char* key) {
    const Json& value = at(json, key);
    if (value.is_null()) {
        return emptyFrozenObject();
    }
    if (!value.is_object()) {
        throw AiCheckpointTypeMismatch(std::string("Expected an object under \"") + key + "\".");
    }
    return freezeAiCheckpointJson(value);
}

bool isToolRunning(const Json& state) {
    const Json& phase = at(state, "phase");
    return phase.is_string() && phase.get<std::string>() == "tool_running";
}

// The trace's calls of a checkpoint, or none.
const Json* traceCalls(const AiTurnCheckpoint& checkpoint) {
    // The returned pointer leads into the checkpoint's frozen harness state and is valid only
    // while something holds that state.
    const Json& trace = at(*checkpoint.harnessState(), "trace");
    const Json& calls = at(trace, "calls");
    return calls.is_array() ? &calls : nullptr;
}

// dump() would put quotes around a string, so text is taken as it is: "a1" stays a1, the number 3
// becomes 3, and a missing value becomes the word null.
std::string plain(const Json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

}  // namespace

AiTurnJournalEvent::AiTurnJournalEvent(std::int64_t sequence, std::string kind,
                                       AiTimePoint createdAt, FrozenJson data)
    : sequence_(sequence), kind_(std::move(kind)), createdAt_(createdAt) {
    // Sequences start at 1, so 0 is refused here, although a checkpoint's journalSequence may be
    // 0.
    if (sequence_ <= 0 || kind_.empty()) {
        throw std::invalid_argument("Journal events require a positive sequence and kind.");
    }
    data_ = freezeAiCheckpointMap(data);
}

Json AiTurnJournalEvent::toJson() const {
    Json json = Json::object();
    json["sequence"] = sequence_;
    json["kind"] = kind_;
    json["createdAt"] = aiEpochMillis(createdAt_);
    json["data"] = *data_;
    return json;
}

std::string_view aiTurnOperationStatusName(AiTurnOperationStatus status) {
    return kOperationStatusNames.at(static_cast<std::size_t>(status));
}

Json AiTurnOperationReceipt::toJson() const {
    Json json = Json::object();
    json["operationId"] = operationId;
    json["toolName"] = toolName;
    json["status"] = aiTurnOperationStatusName(status);
    json["updatedAt"] = aiEpochMillis(updatedAt);
    // Both pointers are dereferenced without a check, so they must be set before this call;
    // fromJson puts the empty object in place of an absent one.
    json["arguments"] = *arguments;
    json["result"] = *result;
    return json;
}

AiTurnOperationReceipt AiTurnOperationReceipt::fromJson(const Json& json) {
    AiTurnOperationReceipt receipt;
    receipt.operationId = requiredString(json, "operationId");
    receipt.toolName = requiredString(json, "toolName");
    const std::string status = requiredString(json, "status");
    bool known = false;
    for (std::size_t i = 0; i < kOperationStatusNames.size(); ++i) {
        if (kOperationStatusNames[i] == status) {
            receipt.status = static_cast<AiTurnOperationStatus>(i);
            known = true;
        }
    }
    // An unknown name is std::invalid_argument, while a status that is not text has already failed
    // as a type mismatch.
    if (!known) {
        throw std::invalid_argument("Unknown operation status: " + status);
    }
    const Json& updated = at(json, "updatedAt");
    if (!updated.is_number_integer()) {
        throw AiCheckpointTypeMismatch("Expected an integer under \"updatedAt\".");
    }
    receipt.updatedAt = aiTimeFromMillis(updated.get<std::int64_t>());
    receipt.arguments = objectOrEmpty(json, "arguments");
    receipt.result = objectOrEmpty(json, "result");
    return receipt;
}

FrozenJson journalDataForTransition(const AiTurnCheckpoint& previous,
                                    const AiTurnCheckpoint& next) {
    const Json& state = *next.executionState();
    Json data = Json::object();
    data["phase"] = at(state, "phase");
    data["status"] = aiTurnCheckpointStatusName(next.status());
    const Json* before = traceCalls(previous);
    const Json* after = traceCalls(next);
    // New calls are found by count, which relies on the trace growing at its end. With 2 calls
    // before and 4 after, entries 2 and 3 are added. A list that is no longer than before adds no
    // "completedCalls" key, even if its entries differ.
    const std::size_t known = before ? before->size() : 0;
    if (after && after->size() > known) {
        Json added = Json::array();
        for (std::size_t i = known; i < after->size(); ++i) {
            added.push_back((*after)[i]);
        }
        data["completedCalls"] = std::move(added);
    }
    // The key is present only while a tool runs, and its value is null if the runner names no
    // call.
    if (isToolRunning(state)) {
        data["activeCall"] = at(at(state, "runner"), "activeCall");
    }
    return freezeAiCheckpointJson(data);
}

std::vector<AiTurnOperationReceipt> receiptsForTransition(const AiTurnCheckpoint& previous,
                                                          const AiTurnCheckpoint& next) {
    const Json& nextState = *next.executionState();
    const bool nextRunning = isToolRunning(nextState);
    // When the next state is no longer running the tool, the call has to be taken from the
    // previous one. If neither is running a tool, there is nothing to report.
    const Json& chosen = nextRunning ? nextState : *previous.executionState();
    if (!isToolRunning(chosen)) {
        return {};
    }
    const Json& runner = at(chosen, "runner");
    const Json& call = at(runner, "activeCall");
    // Without a text name and object arguments no receipt can be formed, so the step yields none
    // instead of failing.
    if (!runner.is_object() || !call.is_object() || !at(call, "name").is_string() ||
        !at(call, "arguments").is_object()) {
        return {};
    }
    const std::string name = at(call, "name").get<std::string>();
    const Json& providerId = at(call, "providerCallId");
    // A provider ID is preferred; otherwise the two counters identify the call. For turn "t1", ID
    // "c9" gives "t1:c9", while toolRounds 2 and toolCalls 5 give "t1:2:5". Since the finishing
    // step reads the previous state, it arrives at the same ID as the step that began the call
    // from that state.
    const std::string callId = providerId.is_null() ? plain(at(runner, "toolRounds")) + ":" +
                                                          plain(at(runner, "toolCalls"))
                                                    : plain(providerId);
    AiTurnOperationReceipt receipt;
    receipt.operationId = next.turnId() + ":" + callId;
    receipt.toolName = name;
    receipt.updatedAt = next.updatedAt();
    receipt.arguments = freezeAiCheckpointJson(at(call, "arguments"));
    const Json& nextPhase = at(nextState, "phase");
    // Tested first, so needsAction wins whatever the next phase is, even while the tool is still
    // marked as running.
    if (next.status() == AiTurnCheckpointStatus::needsAction) {
        receipt.status = AiTurnOperationStatus::needsReconciliation;
    } else if (nextPhase.is_string() && nextPhase.get<std::string>() == "tool_pending") {
        const Json& live = at(at(nextState, "runner"), "liveResults");
        // The call counts as done when the last live result carries its name; earlier results are
        // not looked at.
        const bool done = live.is_array() && !live.empty() && live.back().is_object() &&
                          at(live.back(), "name") == Json(name);
        if (done) {
            receipt.status = AiTurnOperationStatus::completed;
            // A result that is not an object is replaced by the empty object, and the receipt
            // still says completed.
            const Json& result = at(live.back(), "result");
            receipt.result =
                result.is_object() ? freezeAiCheckpointJson(result) : emptyFrozenObject();
        } else {
            // The tool is pending again with no matching last result, so the operation is recorded
            // as started, not completed.
            receipt.status = AiTurnOperationStatus::started;
        }
    } else if (nextRunning) {
        receipt.status = AiTurnOperationStatus::started;
    } else {
        // The previous state was running a tool, but the next phase is neither running nor
        // pending, so nothing is claimed about the outcome.
        return {};
    }
    return {receipt};
}

}  // namespace kestrova::ai
