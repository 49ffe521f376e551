// The cloud driver's checkpoint: written whole at every save point, read back strictly.
#include "features/ai/cloud/bridge/cloud_tool_loop_driver.h"
#include "features/ai/cloud/relay/cloud_ai_errors.h"

namespace kestrova::ai {
namespace {

// A key whose value is null passes here; callers check the type. The result refers into the given
// object and must not outlive it.
const Json& required(const Json& object, const char* key) {
    if (!object.contains(key)) {
        throw CloudCheckpointFieldError(key);
    }
    return object[key];
}

const Json& requiredArray(const Json& object, const char* key) {
    const Json& value = required(object, key);
    if (!value.is_array()) {
        throw CloudCheckpointFieldError(key);
    }
    return value;
}

// Refuses floating-point numbers even when they are whole: 3 passes, 3.0 throws.
std::int64_t integerOf(const Json& value, const char* key) {
    if (!value.is_number_integer()) {
        throw CloudCheckpointFieldError(key);
    }
    return value.get<std::int64_t>();
}

// Treats a missing key and a null alike, which suits the optional fields that checkpointJson
// writes as null when they are unset.
bool present(const Json& object, const char* key) {
    return object.contains(key) && !object[key].is_null();
}

Json timeText(const std::optional<DateTime>& time) {
    return time ? Json(time->toUtc().toIso8601String()) : Json(nullptr);
}

}  // namespace

// Accepts only checkpoints taken before model output or around tools. One saved as
// "model_streaming", the phase runSegment sets at the first output, is refused, as is one from
// another model key.
bool isResumableCloudCheckpoint(const Json& state, const std::string& modelKey) {
    if (!state.is_object()) {
        return false;
    }
    const auto is = [&](const char* key, const Json& expected) {
        return state.contains(key) && state[key] == expected;
    };
    return is("version", 1) && is("provider", "cloud") && is("modelKey", modelKey) &&
           (is("phase", "model_pending") || is("phase", "tool_pending"));
}

Json CloudToolLoopDriver::checkpointJson() {
    Json indices = Json::array();
    for (const auto index : toolResultMessages_) {
        indices.push_back(index);
    }
    // Runs parallel to the message indices: entry i of both lists describes the same tool result.
    // A result without a provider item is written as null instead of being left out, so [2, 4] may
    // go with [null, 0].
    Json providerIndices = Json::array();
    for (const auto& index : toolResultProviderItems_) {
        providerIndices.push_back(index ? Json(*index) : Json(nullptr));
    }
    Json verifications = Json::array();
    for (const auto& v : verifications_) {
        verifications.push_back({{"status", cloudVerificationStatusName(v.status)},
                                 {"signer", v.signer ? Json(*v.signer) : Json(nullptr)}});
    }
    const auto& retry = link_.retry;
    const Json driver = {
        {"messages", messages_},
        {"providerStateItems", providerItems_},
        {"toolResultMessageIndices", indices},
        {"toolResultProviderIndices", providerIndices},
        {"priorHistoryMessageCount", priorHistoryCount_},
        {"baselineInputTokens", baselineInputTokens()},
        {"sentImages", sentImages_},
        {"capacityWaitMs", link_.capacityWait().count()},
        {"pendingBody", retry.pendingBody ? *retry.pendingBody : Json(nullptr)},
        {"pendingFeature", retry.pendingFeature ? Json(*retry.pendingFeature) : Json(nullptr)},
        {"retryCount", retry.retryCount},
        {"retryNotBefore", timeText(retry.retryNotBefore)},
        {"utilityReceipts", utilityReceipts_},
        {"verifications", verifications}};
    // The retry time appears twice; restore reads only the one under "driver". A missing runner
    // state becomes an empty object, because restore insists on an object there.
    return {{"version", 1},
            {"provider", "cloud"},
            {"modelKey", model_.modelKey},
            {"phase", phase_},
            {"retryNotBefore", timeText(retry.retryNotBefore)},
            {"driver", driver},
            {"runner", runnerState_ ? *runnerState_ : Json::object()}};
}

// Does nothing without a checkpoint handler, or before the runner has handed over a state, since a
// checkpoint needs both halves to be resumed.
Task<void> CloudToolLoopDriver::saveCheckpoint() {
    if (!request_.onCheckpoint || !runnerState_) {
        co_return;
    }
    Json checkpoint = checkpointJson();
    link_.throwIfCancelled();
    // A copy of its own, so later changes to the driver's lists cannot reach it.
    Json copy = Json(checkpoint);
    auto saving = request_.onCheckpoint(phase_, std::move(copy));
    co_await std::move(saving);
    // Checked again because a cancellation may arrive while the save is awaited, and the driver
    // must not carry on after it.
    link_.throwIfCancelled();
}

// Entry point for the runner's own save points. The phase and state are kept, so a later save from
// runSegment can reuse the last runner state with a newer phase.
Task<void> CloudToolLoopDriver::checkpointRunner(std::string phase, Json runnerState) {
    link_.throwIfCancelled();
    phase_ = std::move(phase);
    runnerState_ = std::move(runnerState);
    auto saving = saveCheckpoint();
    co_await std::move(saving);
}

// Expects a newly built driver, because the index and verification lists are appended to, not
// replaced. It throws at the first bad field and leaves the earlier ones set, so a driver whose
// restore threw must be discarded. Version, provider and model key are not looked at here;
// isResumableCloudCheckpoint covers them.
void CloudToolLoopDriver::restore(const Json& checkpoint) {
    if (!checkpoint.is_object()) {
        throw CloudCheckpointFieldError("checkpoint");
    }
    const Json& driver = required(checkpoint, "driver");
    const Json& runner = required(checkpoint, "runner");
    if (!driver.is_object() || !runner.is_object()) {
        throw CloudCheckpointFieldError(driver.is_object() ? "runner" : "driver");
    }
    runnerResumeState_ = runner;
    // Also set as the current state, so that saveCheckpoint can write before the runner reports a
    // new one.
    runnerState_ = runner;
    const Json& phase = required(checkpoint, "phase");
    if (!phase.is_string()) {
        throw CloudCheckpointFieldError("phase");
    }
    phase_ = phase.get<std::string>();
    // Both lists are checked and assigned first, because the index checks below compare against
    // their sizes.
    for (const char* key : {"messages", "providerStateItems"}) {
        for (const auto& entry : requiredArray(driver, key)) {
            if (!entry.is_object()) {
                throw CloudCheckpointFieldError(key);
            }
        }
    }
    messages_ = driver["messages"];
    providerItems_ = driver["providerStateItems"];
    for (const auto& entry : requiredArray(driver, "toolResultMessageIndices")) {
        const auto index = integerOf(entry, "toolResultMessageIndices");
        // Indices must point into the restored messages: with three messages, 0 to 2 are accepted
        // and 3 throws.
        if (index < 0 || index >= static_cast<std::int64_t>(messages_.size())) {
            throw CloudCheckpointFieldError("toolResultMessageIndices");
        }
        toolResultMessages_.push_back(static_cast<std::size_t>(index));
    }
    for (const auto& entry : requiredArray(driver, "toolResultProviderIndices")) {
        // A null keeps its place in the list, so later entries still line up with their message
        // indices.
        if (entry.is_null()) {
            toolResultProviderItems_.push_back(std::nullopt);
            continue;
        }
        const auto index = integerOf(entry, "toolResultProviderIndices");
        if (index < 0 || index >= static_cast<std::int64_t>(providerItems_.size())) {
            throw CloudCheckpointFieldError("toolResultProviderIndices");
        }
        toolResultProviderItems_.push_back(static_cast<std::size_t>(index));
    }
    // The two lists are paired by position, so a difference in length would attach provider items
    // to the wrong tool results.
    if (toolResultProviderItems_.size() != toolResultMessages_.size()) {
        throw CloudCheckpointFieldError("toolResultProviderIndices");
    }
    priorHistoryCount_ = static_cast<int>(
        integerOf(required(driver, "priorHistoryMessageCount"), "priorHistoryMessageCount"));
    const Json& sent = required(driver, "sentImages");
    if (!sent.is_boolean()) {
        throw CloudCheckpointFieldError("sentImages");
    }
    sentImages_ = sent.get<bool>();
    link_.setCapacityWait(
        std::chrono::milliseconds(integerOf(required(driver, "capacityWaitMs"), "capacityWaitMs")));
    // Optional: when the field is missing or null, the member keeps the value it had.
    if (present(driver, "baselineInputTokens")) {
        baselineInputTokens_ =
            static_cast<int>(integerOf(driver["baselineInputTokens"], "baselineInputTokens"));
    }
    auto& retry = link_.retry;
    // An unanswered request comes back with its body and feature. When the feature is "chat",
    // runSegment sends this body again instead of building a new one.
    if (present(driver, "pendingBody")) {
        if (!driver["pendingBody"].is_object()) {
            throw CloudCheckpointFieldError("pendingBody");
        }
        retry.pendingBody = driver["pendingBody"];
    }
    if (present(driver, "pendingFeature")) {
        if (!driver["pendingFeature"].is_string()) {
            throw CloudCheckpointFieldError("pendingFeature");
        }
        retry.pendingFeature = driver["pendingFeature"].get<std::string>();
    }
    if (present(driver, "retryCount")) {
        retry.retryCount = static_cast<int>(integerOf(driver["retryCount"], "retryCount"));
    }
    // A value that is not a string and a string that does not parse both end as an empty time, and
    // so raise the same error.
    if (present(driver, "retryNotBefore")) {
        const auto time = driver["retryNotBefore"].is_string()
                              ? parseIso8601(driver["retryNotBefore"].get<std::string>())
                              : std::nullopt;
        if (!time) {
            throw CloudCheckpointFieldError("retryNotBefore");
        }
        retry.retryNotBefore = time->toUtc();
    }
    // The status must be a known name, while the signer may be missing or null. A signer of any
    // other type than string is refused.
    for (const auto& entry : requiredArray(driver, "verifications")) {
        if (!entry.is_object() || !entry.contains("status") || !entry["status"].is_string()) {
            throw CloudCheckpointFieldError("verifications");
        }
        const auto status = parseCloudVerificationStatus(entry["status"].get<std::string>());
        if (!status) {
            throw CloudCheckpointFieldError("verifications.status");
        }
        std::optional<std::string> signer;
        if (present(entry, "signer")) {
            if (!entry["signer"].is_string()) {
                throw CloudCheckpointFieldError("verifications.signer");
            }
            signer = entry["signer"].get<std::string>();
        }
        verifications_.push_back({*status, signer});
    }
    // Missing or null receipts are accepted and leave the list untouched, but a present value must
    // be an array of objects.
    if (present(driver, "utilityReceipts")) {
        for (const auto& entry : requiredArray(driver, "utilityReceipts")) {
            if (!entry.is_object()) {
                throw CloudCheckpointFieldError("utilityReceipts");
            }
        }
        utilityReceipts_ = driver["utilityReceipts"];
    }
}

}  // namespace kestrova::ai
