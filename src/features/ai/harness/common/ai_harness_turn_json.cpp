/*
 * Writes a turn to JSON and reads it back strictly. toJson emits every key, using null for absent
 * optionals, and fromJson passes each value through small readers that check presence and type
 * before converting. A reader that rejects a value calls fail with a fixed path, which throws, so
 * no partly filled turn reaches the caller. The keys and the version number must stay in step
 * between the two directions.
 */
#include <cmath>

#include "core/text/base64.h"
#include "features/ai/harness/common/ai_harness_turn.h"
#include "features/ai/harness/common/ai_recovery_field_error.h"

namespace kestrova::ai {
namespace {

using Json = nlohmann::ordered_json;

// Both branches must be Json for the conditional to compile, and the explicit null keeps the key
// present in the record.
Json orNull(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
}

Json imageJson(const AiTurnImage& image) {
    return Json{{"label", image.label},
                {"bytes", text::base64Encode(image.bytes)},
                {"mimeType", orNull(image.mimeType)}};
}

Json imagesJson(const std::vector<AiTurnImage>& images) {
    Json out = Json::array();
    for (const auto& i : images)
        out.push_back(imageJson(i));
    return out;
}

// Because this never returns, the readers can dereference their pointer or optional right after
// the check.
[[noreturn]] void fail(const char* path) {
    throw AiRecoveryFieldError(path);
}

// Returns a pointer into the given object, so it is valid only while that object lives unchanged.
// A missing key gives nullptr, whereas a stored null gives a pointer to a null value; the readers
// rely on that difference.
const Json* field(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::string readString(const Json& object, const char* key, const char* path) {
    const Json* v = field(object, key);
    if (!v || !v->is_string())
        fail(path);
    return v->get<std::string>();
}

// A missing key and a null both mean "not set", but a value of another type, such as a number,
// still fails instead of being ignored.
std::optional<std::string> readOptionalString(const Json& object, const char* key,
                                              const char* path) {
    const Json* v = field(object, key);
    if (!v || v->is_null())
        return std::nullopt;
    if (!v->is_string())
        fail(path);
    return v->get<std::string>();
}

const Json& readObject(const Json& object, const char* key, const char* path) {
    const Json* v = field(object, key);
    if (!v || !v->is_object())
        fail(path);
    return *v;
}

const Json& readArray(const Json& object, const char* key, const char* path) {
    const Json* v = field(object, key);
    if (!v || !v->is_array())
        fail(path);
    return *v;
}

// The range is checked as long long before narrowing to int, so 3000000000 is rejected instead of
// wrapping. A floating-point value such as 4.0 fails too, since the number must be stored as an
// integer.
int readLimit(const Json& limits, const char* key, int minimum, const char* path) {
    const Json* v = field(limits, key);
    if (!v || !v->is_number_integer() || v->get<long long>() < minimum ||
        v->get<long long>() > INT32_MAX) {
        fail(path);
    }
    return v->get<int>();
}

AiTurnImage readImage(const Json& json) {
    AiTurnImage image;
    image.label = readString(json, "label", "image.label");
    const auto encoded = readString(json, "bytes", "image.bytes");
    auto bytes = text::base64Decode(encoded);
    // Undecodable text raises a different type from fail, and nothing here catches it, so it
    // leaves fromJson as AiBase64FormatError. A missing or non-string "bytes" is reported as the
    // field "image.bytes" instead.
    if (!bytes)
        throw AiBase64FormatError("Invalid Base64 image data.");
    image.bytes = std::move(*bytes);
    image.mimeType = readOptionalString(json, "mimeType", "image.mimeType");
    return image;
}

// An empty array is accepted and gives no images. elementPath names the element itself when it
// isn't an object; faults inside it use the "image." paths, without an index.
std::vector<AiTurnImage> readImages(const Json& array, const char* elementPath) {
    std::vector<AiTurnImage> images;
    for (const auto& element : array) {
        if (!element.is_object())
            fail(elementPath);
        images.push_back(readImage(element));
    }
    return images;
}

// The key is required, unlike the optional fields: an empty list must be written as [], and null
// fails. One non-integer id rejects the whole list under the same path.
std::vector<std::int64_t> readIds(const Json& object, const char* key, const char* path) {
    const Json* v = field(object, key);
    if (!v || !v->is_array())
        fail(path);
    std::vector<std::int64_t> ids;
    for (const auto& id : *v) {
        if (!id.is_number_integer())
            fail(path);
        ids.push_back(id.get<std::int64_t>());
    }
    return ids;
}

}  // namespace

// The local array shares its name with the member, hence this->history in the loop. The time is
// stored through nowText, so the starting offset travels inside the text and needs no key of its
// own.
Json AiHarnessTurn::toJson() const {
    Json history = Json::array();
    for (const auto& m : this->history) {
        history.push_back(Json{{"role", m.role},
                               {"content", m.content},
                               {"providerStateJson", orNull(m.providerStateJson)},
                               {"images", imagesJson(m.images)}});
    }
    return Json{{"version", 1},
                {"prompt", prompt},
                {"attachmentContext", attachmentContext},
                {"images", imagesJson(images)},
                {"history", std::move(history)},
                {"runtimeBudget", runtimeBudget.toJson()},
                {"executionProfile", executionProfileName(executionProfile)},
                {"temperature", temperature},
                {"reasoning", reasoning},
                {"reasoningEffort", orNull(reasoningEffort)},
                {"now", nowText()},
                {"summaryLimits",
                 {{"chunkCharacters", summaryLimits.chunkCharacters},
                  {"partsPerCombine", summaryLimits.partsPerCombine},
                  {"condenseOutputTokens", summaryLimits.condenseOutputTokens},
                  {"combineOutputTokens", summaryLimits.combineOutputTokens}}},
                {"conversationId", orNull(conversationId)},
                {"preferredName", orNull(preferredName)},
                {"customInstruction", orNull(customInstruction)},
                {"openNoteIds", openNoteIds},
                {"editableNoteIds", editableNoteIds},
                {"openFolderId", openFolderId ? Json(*openFolderId) : Json(nullptr)},
                {"harnessTier", harnessTierName(harnessTier)}};
}

// Fields are checked in a fixed order and the first failure ends the read, so moving a block
// changes which path is reported for a record with several faults.
AiHarnessTurn AiHarnessTurn::fromJson(const Json& json) {
    if (!json.is_object())
        fail("turn.version");
    const Json* version = field(json, "version");
    // Any JSON number equal to 1 passes, so 1.0 is accepted while the string "1" is not. A root
    // that isn't an object is reported under the same path.
    if (!version || !version->is_number() || *version != 1)
        fail("turn.version");
    // Only the presence and type of the object are checked this early; its four values are read
    // near the end. A record lacking both this and "prompt" is therefore reported for
    // summaryLimits.
    const Json& limits = readObject(json, "summaryLimits", "turn.summaryLimits");

    AiHarnessTurn turn;
    // A missing or null tier keeps the struct's default, full. A value that is present must be a
    // known name, so a number or an unknown string fails rather than falling back.
    if (const Json* tier = field(json, "harnessTier"); tier && !tier->is_null()) {
        const auto parsed =
            tier->is_string() ? parseHarnessTier(tier->get<std::string>()) : std::nullopt;
        if (!parsed)
            fail("turn.harnessTier");
        turn.harnessTier = *parsed;
    }
    turn.prompt = readString(json, "prompt", "turn.prompt");
    turn.attachmentContext = readString(json, "attachmentContext", "turn.attachmentContext");
    turn.images = readImages(readArray(json, "images", "turn.images"), "turn.image");
    for (const auto& m : readArray(json, "history", "turn.history")) {
        if (!m.is_object())
            fail("turn.message");
        AiTurnMessage message;
        message.role = readString(m, "role", "message.role");
        message.content = readString(m, "content", "message.content");
        message.providerStateJson =
            readOptionalString(m, "providerStateJson", "message.providerStateJson");
        message.images = readImages(readArray(m, "images", "message.images"), "message.image");
        turn.history.push_back(std::move(message));
    }
    turn.runtimeBudget =
        AiRuntimeBudget::fromJson(readObject(json, "runtimeBudget", "turn.budget"));

    // Unlike the tier, the profile has no fallback: missing, wrongly typed and unknown values all
    // end as an empty optional and fail together.
    const Json* profile = field(json, "executionProfile");
    const auto parsedProfile = profile && profile->is_string()
                                   ? parseExecutionProfile(profile->get<std::string>())
                                   : std::nullopt;
    if (!parsedProfile)
        fail("turn.executionProfile");
    turn.executionProfile = *parsedProfile;

    const Json* temperature = field(json, "temperature");
    // JSON text has no NaN or infinity, but a Json value built in memory can hold them, so
    // is_number alone is not enough.
    if (!temperature || !temperature->is_number() || !std::isfinite(temperature->get<double>())) {
        fail("turn.temperature");
    }
    turn.temperature = temperature->get<double>();

    const Json* reasoning = field(json, "reasoning");
    if (!reasoning || !reasoning->is_boolean())
        fail("turn.reasoning");
    turn.reasoning = reasoning->get<bool>();
    turn.reasoningEffort = readOptionalString(json, "reasoningEffort", "turn.reasoningEffort");

    const auto nowText = readString(json, "now", "turn.now");
    const auto now = parseIso8601(nowText);
    if (!now)
        fail("turn.now");
    turn.now = *now;
    // The offset is read from the original text so that nowText can print the turn's own zone
    // again. A time ending in "+01:00" gives 3600; one ending in "Z" leaves the offset empty.
    turn.nowUtcOffsetSeconds = parseUtcOffset(nowText);

    // The values are assigned by position, so their order must match the fields of
    // AiSummaryLimits. Braces also evaluate left to right, which fixes the limit reported first.
    // partsPerCombine needs at least 2, the others at least 1.
    turn.summaryLimits = {
        readLimit(limits, "chunkCharacters", 1, "summary.chunkCharacters"),
        readLimit(limits, "partsPerCombine", 2, "summary.partsPerCombine"),
        readLimit(limits, "condenseOutputTokens", 1, "summary.condenseOutputTokens"),
        readLimit(limits, "combineOutputTokens", 1, "summary.combineOutputTokens")};

    turn.conversationId = readOptionalString(json, "conversationId", "turn.conversationId");
    turn.preferredName = readOptionalString(json, "preferredName", "turn.preferredName");
    turn.customInstruction =
        readOptionalString(json, "customInstruction", "turn.customInstruction");
    turn.openNoteIds = readIds(json, "openNoteIds", "turn.openNoteIds");
    turn.editableNoteIds = readIds(json, "editableNoteIds", "turn.editableNoteIds");
    // No open folder may be written as null or left out; any other value must be an integer.
    if (const Json* folder = field(json, "openFolderId"); folder && !folder->is_null()) {
        if (!folder->is_number_integer())
            fail("turn.openFolderId");
        turn.openFolderId = folder->get<std::int64_t>();
    }
    return turn;
}

}  // namespace kestrova::ai
