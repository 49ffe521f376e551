/*
 * Builds, copies and converts checkpoint records. The constructor is the one gate: both copyWith
 * and fromJson fill an AiTurnCheckpointFields and pass it there, so ID checks, counter checks and
 * freezing apply to each record however it arises. toJson and fromJson mirror each other key by
 * key, with times stored as whole milliseconds. Reading is strict about types but lets several
 * fields be absent.
 */
#include "features/ai/harness/models/ai_turn_checkpoint.h"

#include <array>
#include <stdexcept>

namespace kestrova::ai {
namespace {

// Position is the enum value, so the order has to follow AiTurnCheckpointStatus: index 3 is
// needsAction. These texts are also what saved records hold, so renaming one makes records with
// the old name fail to load.
constexpr std::array<std::string_view, 7> kStatusNames = {
    "running", "waitingForCapacity", "paused", "needsAction", "completed", "cancelled", "failed",
};

// Absent and null both come back as null, which lets the optional readers below treat them the
// same way.
const Json& field(const Json& json, const char* key) {
    static const Json null;
    const auto it = json.find(key);
    return it == json.end() ? null : *it;
}

std::string requiredString(const Json& json, const char* key) {
    const Json& value = field(json, key);
    if (!value.is_string()) {
        throw AiCheckpointTypeMismatch(std::string("Expected a string under \"") + key + "\".");
    }
    return value.get<std::string>();
}

std::int64_t requiredInt(const Json& json, const char* key) {
    const Json& value = field(json, key);
    if (!value.is_number_integer()) {
        throw AiCheckpointTypeMismatch(std::string("Expected an integer under \"") + key + "\".");
    }
    return value.get<std::int64_t>();
}

// Only an absent or null value counts as missing; a value of another type still throws through
// requiredInt.
std::optional<std::int64_t> optionalInt(const Json& json, const char* key) {
    if (field(json, key).is_null()) {
        return std::nullopt;
    }
    return requiredInt(json, key);
}

FrozenJson optionalObject(const Json& json, const char* key) {
    const Json& value = field(json, key);
    if (value.is_null()) {
        return emptyFrozenObject();
    }
    if (!value.is_object()) {
        throw AiCheckpointTypeMismatch(std::string("Expected an object under \"") + key + "\".");
    }
    return freezeAiCheckpointJson(value);
}

}  // namespace

// floor rounds towards the past on both sides of the epoch: 1500 µs gives 1 ms and -1 µs gives -1
// ms, where a plain cast would give 0. The part below a millisecond is lost on a save and reload.
std::int64_t aiEpochMillis(AiTimePoint time) {
    return std::chrono::floor<std::chrono::milliseconds>(time).time_since_epoch().count();
}

AiTimePoint aiTimeFromMillis(std::int64_t millis) {
    return AiTimePoint(std::chrono::milliseconds(millis));
}

// at() throws std::out_of_range for a value outside the enum instead of reading past the table.
std::string_view aiTurnCheckpointStatusName(AiTurnCheckpointStatus status) {
    return kStatusNames.at(static_cast<std::size_t>(status));
}

AiTurnCheckpointStatus aiTurnCheckpointStatusFromName(std::string_view name) {
    for (std::size_t i = 0; i < kStatusNames.size(); ++i) {
        if (kStatusNames[i] == name) {
            return static_cast<AiTurnCheckpointStatus>(i);
        }
    }
    throw std::invalid_argument("Unknown checkpoint status: " + std::string(name));
}

// paused and needsAction are not terminal, as a turn in either state can still go on.
bool isTerminal(AiTurnCheckpointStatus status) {
    return status == AiTurnCheckpointStatus::completed ||
           status == AiTurnCheckpointStatus::cancelled || status == AiTurnCheckpointStatus::failed;
}

AiTurnCheckpoint::AiTurnCheckpoint(AiTurnCheckpointFields fields) : f_(std::move(fields)) {
    if (f_.conversationId.empty() || f_.turnId.empty() || f_.replyMessageId.empty()) {
        throw std::invalid_argument("A checkpoint requires conversation, turn and reply IDs.");
    }
    // Zero is valid and is the default for both counters.
    if (f_.revision < 0 || f_.journalSequence < 0) {
        throw std::invalid_argument("Checkpoint counters cannot be negative.");
    }
    // The loop goes over pointers to the members so that each assignment replaces the field
    // itself. Null pointers become the empty object here, which is why toJson can dereference all
    // six without a check. Values already frozen keep their pointer, so copies share them.
    for (FrozenJson* json : {&f_.request, &f_.config, &f_.executionState, &f_.driverState,
                             &f_.runnerState, &f_.harnessState}) {
        *json = freezeAiCheckpointMap(*json);
    }
}

// A null JSON pointer means "keep", so a state is emptied by passing an empty object. IDs,
// createdAt, request, config and driverState cannot be changed here.
AiTurnCheckpoint AiTurnCheckpoint::copyWith(const AiTurnCheckpointChanges& c) const {
    AiTurnCheckpointFields next = f_;
    if (c.status)
        next.status = *c.status;
    if (c.executionState)
        next.executionState = c.executionState;
    if (c.runnerState)
        next.runnerState = c.runnerState;
    if (c.harnessState)
        next.harnessState = c.harnessState;
    if (c.partialAnswer)
        next.partialAnswer = *c.partialAnswer;
    // An absent retryNotBefore already means "keep", so removing it takes a flag of its own. The
    // flag wins if a new time is given as well.
    if (c.clearRetryNotBefore) {
        next.retryNotBefore.reset();
    } else if (c.retryNotBefore) {
        next.retryNotBefore = c.retryNotBefore;
    }
    if (c.journalSequence)
        next.journalSequence = *c.journalSequence;
    // The revision is not raised by itself; a caller that wants a new one must pass it.
    if (c.revision)
        next.revision = *c.revision;
    if (c.updatedAt)
        next.updatedAt = *c.updatedAt;
    return AiTurnCheckpoint(std::move(next));
}

Json AiTurnCheckpoint::toJson() const {
    return toJsonWithHarness(*f_.harnessState);
}

// `harness` is written as given, without checks or freezing, and the record itself stays
// unchanged.
Json AiTurnCheckpoint::toJsonWithHarness(const Json& harness) const {
    Json json = Json::object();
    json["version"] = kVersion;
    json["conversationId"] = f_.conversationId;
    json["turnId"] = f_.turnId;
    json["replyMessageId"] = f_.replyMessageId;
    json["status"] = aiTurnCheckpointStatusName(f_.status);
    json["createdAt"] = aiEpochMillis(f_.createdAt);
    json["updatedAt"] = aiEpochMillis(f_.updatedAt);
    json["request"] = *f_.request;
    json["config"] = *f_.config;
    json["executionState"] = *f_.executionState;
    json["driverState"] = *f_.driverState;
    json["runnerState"] = *f_.runnerState;
    json["harnessState"] = harness;
    json["partialAnswer"] = f_.partialAnswer;
    // Written as null when unset, so the key is present in each record; fromJson reads that null
    // as no time.
    json["retryNotBefore"] =
        f_.retryNotBefore ? Json(aiEpochMillis(*f_.retryNotBefore)) : Json(nullptr);
    json["journalSequence"] = f_.journalSequence;
    json["revision"] = f_.revision;
    return json;
}

AiTurnCheckpoint AiTurnCheckpoint::fromJson(const Json& json) {
    if (!json.is_object()) {
        throw AiCheckpointTypeMismatch("A checkpoint must be a JSON object.");
    }
    // Checked before the other fields, so a record of another version is reported as unsupported
    // and not as one with a missing or mistyped field.
    const std::int64_t version = requiredInt(json, "version");
    if (version != kVersion) {
        throw UnsupportedAiCheckpointVersion(version);
    }
    AiTurnCheckpointFields f;
    f.conversationId = requiredString(json, "conversationId");
    f.turnId = requiredString(json, "turnId");
    f.replyMessageId = requiredString(json, "replyMessageId");
    f.status = aiTurnCheckpointStatusFromName(requiredString(json, "status"));
    f.createdAt = aiTimeFromMillis(requiredInt(json, "createdAt"));
    f.updatedAt = aiTimeFromMillis(requiredInt(json, "updatedAt"));
    f.request = optionalObject(json, "request");
    f.config = optionalObject(json, "config");
    f.executionState = optionalObject(json, "executionState");
    f.driverState = optionalObject(json, "driverState");
    f.runnerState = optionalObject(json, "runnerState");
    f.harnessState = optionalObject(json, "harnessState");
    const Json& partial = field(json, "partialAnswer");
    if (!partial.is_null() && !partial.is_string()) {
        throw AiCheckpointTypeMismatch("Expected a string under \"partialAnswer\".");
    }
    f.partialAnswer = partial.is_string() ? partial.get<std::string>() : std::string();
    if (auto retry = optionalInt(json, "retryNotBefore")) {
        f.retryNotBefore = aiTimeFromMillis(*retry);
    }
    // Absent counters start at 0. A negative one passes here and is refused by the constructor.
    f.journalSequence = optionalInt(json, "journalSequence").value_or(0);
    f.revision = optionalInt(json, "revision").value_or(0);
    return AiTurnCheckpoint(std::move(f));
}

}  // namespace kestrova::ai
