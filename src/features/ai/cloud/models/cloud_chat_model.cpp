/*
 * Builds the cloud model table once and answers lookups by id from it. Lookups hand out pointers
 * and references into that one table, which is not changed after it is built, so callers may keep
 * them while the program runs. The consent version check stands apart from the table.
 */
#include "features/ai/cloud/models/cloud_chat_model.h"

namespace kestrova::ai {
namespace {

CloudThinkingLevel option(const char* level, int score, const char* date) {
    return {level, score, date};
}

// Rows are filled by position, so their values must follow the field order of CloudChatModel; a
// field inserted in the middle shifts the ones after it. In each row the default thinking level is
// one of the row's own levels.
std::vector<CloudChatModel> buildTable() {
    constexpr const char* kEarly = "2026-10-06";
    std::vector<CloudChatModel> table;
    // This row must stay first, because cloudChatModelOrDefault falls back to the front of the
    // table.
    table.push_back(
        {"sarvo-cloud",
         "gpt-6-sarvo",
         "GPT-6 Sarvo",
         "Sarvo",
         "GPT-6 Sarvo",
         "OpenAI",
         false,
         {option("off", 18, kEarly), option("low", 22, kEarly), option("medium", 30, kEarly),
          option("high", 33, kEarly), option("xhigh", 35, kEarly), option("max", 38, kEarly)},
         "medium",
         {262144, 32768, 16000},
         CloudModelIcon::circle,
         false,
         false,
         10000});
    // The weight of 200000 basis points is 20 times the 10000 of the other rows.
    table.push_back({"velkar-cloud",
                     "gpt-6.1-velkar",
                     "GPT-6.1 Velkar",
                     "Velkar",
                     "GPT-6.1 Velkar",
                     "OpenAI",
                     false,
                     {option("low", 42, "2026-10-16")},
                     "low",
                     {65536, 8192, 16000},
                     CloudModelIcon::roundedSun,
                     true,
                     false,
                     200000});
    // Its values are not settled: it stays out of release builds, and the fields it lacks take
    // the first row's (the "high" score, capacity, icon, weight); its default is its lowest level.
    table.push_back({"grok-cloud",
                     "grok-4.6",
                     "Grok (Cloud)",
                     "Grok",
                     "Grok 4.6",
                     "xAI",
                     false,
                     {option("low", 35, kEarly), option("high", 33, kEarly)},
                     "low",
                     {262144, 32768, 16000},
                     CloudModelIcon::circle,
                     true,
                     false,
                     10000});
    // The last true before the weight is verifiable, which makes the tool loop driver record a
    // verification for each finished utility generation.
    table.push_back({"near-glm-cloud",
                     "z-ai/glm-5.3-flash",
                     "GLM 5.3 Flash (NEAR AI)",
                     "GLM",
                     "GLM-5.3-Flash",
                     "NEAR AI",
                     true,
                     {option("on", 42, kEarly)},
                     "on",
                     {262144, 8192, 16000},
                     CloudModelIcon::roundedLock,
                     true,
                     true,
                     10000});
    return table;
}

}  // namespace

const std::vector<CloudChatModel>& cloudChatModels() {
    // A function-local static is built on first use, and the language makes that happen once even
    // with several threads.
    static const std::vector<CloudChatModel> kTable = buildTable();
    return kTable;
}

// The id must match exactly, including case; a missing or unknown id gives null.
const CloudChatModel* cloudChatModelForId(std::optional<std::string_view> id) {
    if (!id) {
        return nullptr;
    }
    for (const auto& model : cloudChatModels()) {
        if (model.id == *id) {
            return &model;
        }
    }
    return nullptr;
}

const CloudChatModel& cloudChatModelOrDefault(std::optional<std::string_view> id) {
    const auto* found = cloudChatModelForId(id);
    return found ? *found : cloudChatModels().front();
}

bool isCloudChatModelId(std::optional<std::string_view> id) {
    return cloudChatModelForId(id) != nullptr;
}

// Plain text comparison orders the versions correctly as long as they are written year first with
// zero-padded parts: month 10 sorts before 11, but an unpadded 9 would sort after it. A version
// later than this build's also passes.
bool isCurrentCloudAiConsentVersion(const std::optional<std::string>& version) {
    return version && *version >= kCurrentCloudAiConsentVersion;
}

}  // namespace kestrova::ai
