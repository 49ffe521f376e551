/*
 * Table-driven checks of the small pure helpers behind the runtimes: finding the end of a JSON
 * object inside text, encoding JSON with a fallback, and turning session counters into the metrics
 * of one run. The cases share no state.
 */
#include <gtest/gtest.h>

#include "features/ai/runtime/services/runtime_routines.h"

namespace kestrova::ai {
namespace {

TEST(RuntimeRoutines, MatchingBraceEnd) {
    struct Case {
        std::string text;
        std::size_t start;
        std::optional<std::size_t> end;
    };
    // The end is an index into the whole text, one past the closing brace: in the "xx" case the
    // object starts at 2, is 7 long and ends at 9. Braces inside strings do not count, even after
    // an escaped quote.
    const std::vector<Case> cases{
        {R"({"a":"}"})", 0, 9},
        {R"({"a":{"b":1}})", 0, 13},
        {R"({"a":{"b":1})", 0, std::nullopt},
        {R"({"a":"\"}"})", 0, 11},
        {R"(xx{"a":1} tail)", 2, 9},
        {"", 0, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(matchingBraceEnd(c.text, c.start), c.end) << c.text;
    }
}

TEST(RuntimeRoutines, EncodeJsonOrText) {
    EXPECT_EQ(encodeJsonOrText(Json{{"a", 1}}), R"({"a":1})");
    EXPECT_EQ(encodeJsonOrText(Json("plain")), R"("plain")");
    // The byte 0xff is not valid UTF-8 and cannot be encoded as JSON, so the text comes back raw
    // and without quotes.
    EXPECT_EQ(encodeJsonOrText(Json(std::string("bad\xff"))), "bad\xff");
}

TEST(RuntimeRoutines, MetricsAddAndEmptiness) {
    const AiInferenceMetrics zero;
    const AiInferenceMetrics some{3, 4, 5, 6};
    EXPECT_EQ(some.add(zero), some);
    EXPECT_TRUE(isEmptyMetrics(zero));
    EXPECT_FALSE(isEmptyMetrics(AiInferenceMetrics{0, 0, 0, 1}));
}

TEST(RuntimeRoutines, MetricsFromSessionCounters) {
    struct Case {
        const char* name;
        AiSessionCounters after;
        AiSessionCounters before;
        std::int64_t elapsed;
        AiInferenceMetrics expected;
    };
    // Counters that went back are taken whole, as from a new session: 3 at speed 10 take 300 of
    // the 1000, leaving 700. In the last case 6 at speed 1 would take 6000, so the share is cut to
    // 800.
    const std::vector<Case> cases{
        {"unchanged", {10, 5, 100.0, 20.0}, {10, 5, {}, {}}, 500, {0, 0, 0, 0}},
        {"went back", {4, 3, {}, 10.0}, {10, 5, {}, {}}, 1000, {4, 3, 700, 300}},
        {"no speed, no first token", {20, 8, {}, {}}, {10, 2, {}, {}}, 800, {10, 6, 800, 0}},
        {"first token", {20, 8, 300.0, {}}, {10, 2, {}, {}}, 800, {10, 6, 300, 500}},
        {"speed clamps", {20, 8, {}, 1.0}, {10, 2, {}, {}}, 800, {10, 6, 0, 800}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(metricsFromSessionCounters(c.after, c.before, c.elapsed), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace kestrova::ai
