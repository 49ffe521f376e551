// The reasoning record of a finished reply, its steps, and the progress lines they come from.
#include <gtest/gtest.h>

#include "core/text/utf.h"
#include "features/ai/chat/models/ai_message_reasoning.h"
#include "features/ai/chat/services/ai_reply_progress.h"

namespace kestrova::ai {
namespace {

using Json = nlohmann::ordered_json;

// Reads a record and writes it again. The result is a JSON string holding the written text, so
// comparisons also cover key order. A text that is refused gives a null value.
Json parsed(const std::string& text) {
    const auto reasoning = AiMessageReasoning::tryParse(text);
    return reasoning ? Json(reasoning->toJson()) : Json();
}

// Unset fields leave no key, and the empty preview of `full` is left out as well. The comparison
// is on the dumped text, so the order of the keys counts.
TEST(ReasoningStep, JsonWritesOnlyWhatIsSetInOrder) {
    AiReasoningStep bare{.label = "Plan"};
    EXPECT_EQ(bare.toJson().dump(), R"({"label":"Plan"})");
    AiReasoningStep full{.label = "Searched",
                         .details = "why",
                         .failed = true,
                         .tool = "search",
                         .verb = "search",
                         .preview = "",
                         .ms = 1500,
                         .error = "timeout",
                         .notes = {"a"}};
    EXPECT_EQ(
        full.toJson().dump(),
        R"({"label":"Searched","details":"why","failed":true,"tool":"search","verb":"search","ms":1500,"error":"timeout","notes":["a"]})");
    // The empty preview has no key in the JSON, so a full comparison would depend on how a missing
    // preview reads back; this checks one field. The bare step below comes back equal as a whole.
    EXPECT_EQ(AiReasoningStep::fromJson(full.toJson())->failed, true);
    EXPECT_EQ(AiReasoningStep::fromJson(bare.toJson()), bare);
}

TEST(ReasoningStep, ReadingIsLenientWhereItMayBe) {
    struct Case {
        const char* json;
        std::optional<AiReasoningStep> step;
    };
    // A step without a label, or with an empty one, is no step at all. Elsewhere bad values are
    // dropped: a `failed` that is not a boolean reads as false, 1500.0 reads as 1500, and the
    // number among the notes is skipped.
    const std::vector<Case> cases = {
        {R"({"details":"x"})", std::nullopt},
        {R"({"label":""})", std::nullopt},
        {R"({"label":"L","details":"","failed":"yes"})", AiReasoningStep{.label = "L"}},
        {R"({"label":"L","ms":1500.0,"notes":["a",3,"b"]})",
         AiReasoningStep{.label = "L", .ms = 1500, .notes = {"a", "b"}}},
        {R"({"label":"L","notes":"x"})", AiReasoningStep{.label = "L"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AiReasoningStep::fromJson(Json::parse(c.json)), c.step) << c.json;
    }
    // A `tool` or `ms` of the wrong type is an error, unlike a wrong `failed` or `notes`, which is
    // ignored.
    EXPECT_THROW(AiReasoningStep::fromJson(Json::parse(R"({"label":"L","tool":3})")),
                 std::invalid_argument);
    EXPECT_THROW(AiReasoningStep::fromJson(Json::parse(R"({"label":"L","ms":"1"})")),
                 std::invalid_argument);
}

TEST(MessageReasoning, ThinkingIsKeptWholeUpTo24000Characters) {
    const std::string exact(24000, 'a');
    EXPECT_EQ(AiMessageReasoning::capture(5, {}, exact, std::nullopt).thinking, exact);
    // One character over the limit: 6000 + 1 + 18000 = 24001. The first 6000 and the last 18000
    // are kept, so just the "x" is lost.
    const std::string longer =
        std::string(6000, 'h') + std::string(1, 'x') + std::string(18000, 't');
    const std::string kept = AiMessageReasoning::capture(5, {}, longer, 0).thinking;
    EXPECT_EQ(kept, std::string(6000, 'h') + "\n\n…\n\n" + std::string(18000, 't'));
    // The marker adds five units, two line breaks on either side of the ellipsis. The kept text is
    // thus 24005 units long, more than the limit and more than the input.
    EXPECT_EQ(text::utf16Length(kept), 6000u + 5u + 18000u);
    // Counted in UTF-16 units: a long thinking text of emoji is cut between whole characters.
    std::string emoji;
    // Each emoji takes two UTF-16 units, so 12001 of them make 24002 and the text has to be cut.
    // The head is then 3000 emoji and the tail 9000.
    for (int i = 0; i < 12001; ++i) {
        emoji += "😀";
    }
    EXPECT_TRUE(text::isValidUtf8(keptThinkingText(emoji)));
}

TEST(MessageReasoning, CaptureJsonAndReadBack) {
    const auto none = AiMessageReasoning::capture(1200, {}, "", 0);
    EXPECT_FALSE(none.thinkingMs);  // 0 ms of thinking is none
    EXPECT_EQ(none.toJson(), R"({"v":1,"durationMs":1200})");
    EXPECT_FALSE(AiMessageReasoning::tryParse(none.toJson()));  // nothing to show

    // Keys are written in a fixed order, whatever order the values were captured in, and the
    // record reads back equal.
    auto record = AiMessageReasoning::capture(4000, {AiReasoningStep{.label = "Read"}}, "hmm", 900);
    EXPECT_EQ(
        record.toJson(),
        R"({"v":1,"thinking":"hmm","steps":[{"label":"Read"}],"durationMs":4000,"thinkingMs":900})");
    EXPECT_EQ(AiMessageReasoning::tryParse(record.toJson()), record);

    // A review is enough by itself to make a record worth reading back, even without thinking or
    // steps.
    AiMessageReasoning reviewOnly;
    reviewOnly.review = "Saved memory";
    reviewOnly.reviewDetails = {"x"};
    EXPECT_EQ(AiMessageReasoning::tryParse(reviewOnly.toJson()), reviewOnly);
    reviewOnly.review = "";
    EXPECT_EQ(reviewOnly.toJson(), R"({"v":1})");  // no details without a review

    // Blank text, broken JSON and a field of the wrong type give no record instead of an
    // exception, so a damaged row can still be read.
    EXPECT_FALSE(AiMessageReasoning::tryParse("  "));
    EXPECT_FALSE(AiMessageReasoning::tryParse("{not json"));
    EXPECT_FALSE(AiMessageReasoning::tryParse(R"({"thinking":3})"));
    // Bad steps are dropped one by one: the empty label and the 7 go, and "ok" and the thinking
    // text stay.
    EXPECT_EQ(parsed(R"({"thinking":"t","steps":[{"label":""},{"label":"ok"},7]})"),
              Json(R"({"v":1,"thinking":"t","steps":[{"label":"ok"}]})"));
}

// The activity line is filled in only when a tool is given. Tests use this to compare items with
// the same key with and without a line.
AiProgressItem item(std::string key, AiProgressItemState state,
                    std::optional<std::string> tool = std::nullopt) {
    AiProgressItem i;
    i.key = std::move(key);
    i.message = "m";
    i.state = state;
    if (tool) {
        i.line = AiActivityLine{.tool = *tool,
                                .verb = "v",
                                .preview = "p",
                                .elapsedMs = 3,
                                .error = std::nullopt,
                                .notes = {}};
    }
    return i;
}

TEST(ProgressItems, VisibleLinesAndTheirSteps) {
    using S = AiProgressItemState;
    const std::vector<AiProgressItem> items = {
        item("retrieving_candidates", S::done),            // a task state line: not a step
        item("retrieving_candidates", S::done, "search"),  // with an activity line it is
        item("model_plan", S::done),
        item("runtime_status", S::running),
        item("tool_x", S::pending, "read"),
        item("model_fallback", S::done),
        item("tool_m", S::failed, "model"),
        item("tool_a", S::done, "answer"),
    };
    // Four of the eight items are visible by default. With the flag off three remain, and the last
    // of them is the failed "tool_m".
    EXPECT_EQ(visibleProgressItems(items).size(), 4u);
    const auto quiet = visibleProgressItems(items, false);
    ASSERT_EQ(quiet.size(), 3u);
    EXPECT_EQ(quiet[2].key, "tool_m");  // a failed model step stays visible

    // Without an activity line the step has just the item's message as its label.
    const AiReasoningStep bare = reasoningStepOf(item("model_fallback", S::done));
    EXPECT_EQ(bare.toJson().dump(), R"({"label":"m"})");
    // The failed state becomes the step's flag, and the line's elapsed time of 3 becomes `ms`.
    const AiReasoningStep failed = reasoningStepOf(item("tool_m", S::failed, "model"));
    EXPECT_TRUE(failed.failed);
    EXPECT_EQ(failed.ms, 3);
    EXPECT_TRUE(reasoningStepsOf(std::nullopt).empty());
}

// The first flag chooses the memory sentence and the second the reasoning sentence. The closing
// reason also depends on the prompt: with reasoning on, "check my notes" is still explained by its
// note intent, while "prove it" counts as a complex task.
TEST(ProgressItems, RequestSummaryAndCards) {
    EXPECT_EQ(requestSummary("hi", false, false),
              "Local memory: not needed. Deliberate reasoning: not needed. Simple prompt.");
    EXPECT_EQ(requestSummary("What's in Kestrova?", true, false),
              "Local memory: searching automatically. Deliberate reasoning: not needed. "
              "App/domain entity detected.");
    EXPECT_EQ(requestSummary("check my notes", true, true),
              "Local memory: searching automatically. Deliberate reasoning: enabled "
              "automatically. Local-note intent detected.");
    EXPECT_EQ(requestSummary("prove it", false, true),
              "Local memory: not needed. Deliberate reasoning: enabled automatically. Complex "
              "task detected.");
}

}  // namespace
}  // namespace kestrova::ai
