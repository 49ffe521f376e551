// The stored harness turn: round trips, the offset of its clock, and every failing field.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "features/ai/harness/common/ai_harness_turn.h"
#include "features/ai/harness/common/ai_recovery_field_error.h"
#include "features/ai/tools/ai_calculate_tools.h"

namespace kestrova::ai {
namespace {

using Json = nlohmann::ordered_json;

// Gives most fields a distinct value, so a field lost or swapped in storage shows up when turns
// are compared. The offset of 3600 seconds matters most: 23:30 UTC on 2 March is already 00:30 on
// 3 March on the turn's own clock, so the two readings of the time disagree about the day.
AiHarnessTurn sampleTurn() {
    AiHarnessTurn turn;
    turn.prompt = "What is in my trip note?";
    turn.attachmentContext = "attached";
    // The byte 255 makes the encoded text end in a slash, which only the standard base64 alphabet
    // uses.
    turn.images = {{"photo", {1, 2, 255}, "image/png"}};
    // The two messages cover provider state both absent and present, and an image that has neither
    // bytes nor a MIME type.
    turn.history = {{"user", "hi", std::nullopt, {}},
                    {"assistant", "hello", "{\"s\":1}", {{"x", {}, std::nullopt}}}};
    turn.runtimeBudget = {8192, 2048, 4, true, 7000};
    turn.executionProfile = AiExecutionProfile::deep;
    turn.temperature = 0.5;
    turn.reasoning = true;
    turn.reasoningEffort = "high";
    turn.now = *parseIso8601("2025-03-02T23:30:00Z");
    turn.nowUtcOffsetSeconds = 3600;
    turn.summaryLimits = {2800, 6, 220, 450};
    turn.conversationId = "c1";
    turn.openNoteIds = {3, 4};
    turn.editableNoteIds = {4};
    turn.openFolderId = 9;
    turn.harnessTier = AiHarnessTier::standard;
    return turn;
}

// Turns the outcome of reading into one comparable string: the error's message, or "accepted" when
// nothing is thrown. Only field errors are caught; another exception type passes through and fails
// the calling test.
std::string failurePath(const Json& json) {
    try {
        AiHarnessTurn::fromJson(json);
    } catch (const AiRecoveryFieldError& e) {
        return e.what();
    }
    return "accepted";
}

TEST(HarnessTurnJsonTest, RoundTripKeepsEveryField) {
    const auto turn = sampleTurn();
    const auto json = turn.toJson();
    // The instant is written in the turn's own offset: 23:30 UTC plus one hour crosses midnight,
    // so the date changes too.
    EXPECT_EQ(json["now"], "2025-03-03T00:30:00+01:00");
    EXPECT_EQ(json["images"][0]["bytes"], "AQL/");
    std::vector<std::string> keys;
    // The ordered JSON type keeps insertion order, so the first and last keys show the order in
    // which fields were written.
    for (const auto& [key, value] : json.items())
        keys.push_back(key);
    EXPECT_EQ(keys.front(), "version");
    EXPECT_EQ(keys.back(), "harnessTier");
    EXPECT_EQ(AiHarnessTurn::fromJson(json), turn);
    // Going through text as well catches a value that would survive only as an in-memory JSON
    // node.
    EXPECT_EQ(AiHarnessTurn::fromJson(Json::parse(json.dump())), turn);
}

// A resumed turn computes with the calendar day it started on, wherever it resumes.
TEST(HarnessTurnJsonTest, ClockKeepsTheDayTheTurnStarted) {
    auto json = sampleTurn().toJson();
    const auto offsetTurn = AiHarnessTurn::fromJson(json);
    EXPECT_EQ(offsetTurn.calculatorNow().day(), 3);
    const AiCalculateTools tools(offsetTurn.calculatorNow());
    // From 3 March to 4 March is one day. Had the calculator taken the UTC day, 2 March, the
    // answer would be 2.
    EXPECT_EQ(tools.calculate({{"expression", "2025-03-04 - today()"}})["result"], "1");

    json["now"] = "2025-03-02T23:30:00Z";  // written before offsets were kept
    const auto utcTurn = AiHarnessTurn::fromJson(json);
    // A trailing Z leaves the offset unset rather than zero, so the day falls back to the UTC one
    // and the turn is written back in UTC form with milliseconds.
    EXPECT_FALSE(utcTurn.nowUtcOffsetSeconds);
    EXPECT_EQ(utcTurn.calculatorNow().day(), 2);
    EXPECT_EQ(utcTurn.toJson()["now"], "2025-03-02T23:30:00.000Z");
    // Five and a half hours are 19800 seconds, and the minus sign must cover the minutes as well
    // as the hours.
    EXPECT_EQ(parseUtcOffset("2025-03-02T10:00:00-05:30"), -19800);
    EXPECT_EQ(parseUtcOffset("2025-03-02"), std::nullopt);

    AiHarnessTurn started;
    // The local hour depends on the machine's time zone, so the check compares with the started
    // turn and not with a fixed number.
    started.startAt(DateTime::utcFrom(2025, 6, 1, 12).toLocal());
    EXPECT_EQ(AiHarnessTurn::fromJson(started.toJson()).calculatorNow().hour(), started.now.hour());
}

TEST(HarnessTurnJsonTest, FailingFields) {
    // One edit to a valid stored turn, with the exact message it must lead to, or "accepted".
    struct Case {
        std::function<void(Json&)> change;
        std::string expected;
    };
    const std::string prefix = "Invalid AI recovery field: ";
    // Pairs of cases mark the limits: partsPerCombine fails at 1 and passes at 2, and a message
    // may lack providerStateJson but not images. Unknown keys are ignored. Messages name the
    // nested object's own field, such as budget.outputTokens.
    const std::vector<Case> cases = {
        {[](Json& j) { j["version"] = 2; }, prefix + "turn.version."},
        {[](Json& j) { j["summaryLimits"]["partsPerCombine"] = 1; },
         prefix + "summary.partsPerCombine."},
        {[](Json& j) { j["summaryLimits"]["partsPerCombine"] = 2; }, "accepted"},
        {[](Json& j) { j["summaryLimits"] = 3; }, prefix + "turn.summaryLimits."},
        {[](Json& j) { j["temperature"] = "0.5"; }, prefix + "turn.temperature."},
        {[](Json& j) { j["temperature"] = std::nan(""); }, prefix + "turn.temperature."},
        {[](Json& j) { j["harnessTier"] = 1; }, prefix + "turn.harnessTier."},
        {[](Json& j) { j["harnessTier"] = "Full"; }, prefix + "turn.harnessTier."},
        {[](Json& j) { j["executionProfile"] = "fast"; }, prefix + "turn.executionProfile."},
        {[](Json& j) {
             // One wrong element rejects the whole list, and the error names the list, not the
             // position.
             j["openNoteIds"] = Json::array({1, "2"});
         },
         prefix + "turn.openNoteIds."},
        {[](Json& j) { j["openFolderId"] = "9"; }, prefix + "turn.openFolderId."},
        {[](Json& j) { j["history"][0].erase("images"); }, prefix + "message.images."},
        {[](Json& j) { j["history"][0]["images"] = Json::array({1}); }, prefix + "message.image."},
        {[](Json& j) { j["history"][0].erase("providerStateJson"); }, "accepted"},
        {[](Json& j) { j["history"] = Json::array({"x"}); }, prefix + "turn.message."},
        {[](Json& j) { j["images"][0]["mimeType"] = 5; }, prefix + "image.mimeType."},
        {[](Json& j) { j["runtimeBudget"].erase("outputTokens"); },
         prefix + "budget.outputTokens."},
        {[](Json& j) { j["runtimeBudget"] = Json::array(); }, prefix + "turn.budget."},
        {[](Json& j) { j["now"] = "yesterday"; }, prefix + "turn.now."},
        {[](Json& j) { j["reasoning"] = 1; }, prefix + "turn.reasoning."},
        {[](Json& j) { j["unknown"] = 1; }, "accepted"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Each case starts from fresh JSON, so an earlier edit can't cause a later failure.
        auto json = sampleTurn().toJson();
        cases[i].change(json);
        EXPECT_EQ(failurePath(json), cases[i].expected) << "case " << i;
    }

    auto json = sampleTurn().toJson();
    json.erase("harnessTier");
    // The sample uses the standard tier, so reading full here can only come from the default for a
    // missing key. A present but wrong tier is rejected above.
    EXPECT_EQ(AiHarnessTurn::fromJson(json).harnessTier, AiHarnessTier::full);
    // A whole number is accepted as a temperature, while a numeric string is not.
    json["temperature"] = 1;
    EXPECT_EQ(AiHarnessTurn::fromJson(json).temperature, 1.0);
    json["images"][0]["bytes"] = "not base64!";
    // Bad base64 surfaces as its own exception type, so this check doesn't go through failurePath.
    // The earlier edits still in this JSON were just shown to be accepted.
    EXPECT_THROW(AiHarnessTurn::fromJson(json), AiBase64FormatError);
}

}  // namespace
}  // namespace kestrova::ai
