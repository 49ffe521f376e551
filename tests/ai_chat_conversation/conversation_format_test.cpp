// The numbers and words of a conversation's bubbles, pinned as tables.
#include <gtest/gtest.h>

#include <cstdlib>

#include "features/ai/chat/logic/ai_chat_conversation_format.h"

namespace kestrova::ai {
namespace {

TEST(ConversationFormat, ReplyDurations) {
    // Whole milliseconds below one second, one decimal below ten seconds, then whole seconds. The
    // minute form starts at 60000 ms and goes by the unrounded value, so 59500 rounds up to "60s"
    // and does not become "1m 00s".
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0ms"},        {999, "999ms"},    {1000, "1.0s"},      {9949, "9.9s"},
        {10000, "10s"},    {59499, "59s"},    {59500, "60s"},      {59999, "60s"},
        {60000, "1m 00s"}, {61000, "1m 01s"}, {754000, "12m 34s"},
    };
    for (const auto& [ms, text] : cases) {
        EXPECT_EQ(formatReplyDuration(ms), text) << ms;
    }
}

// The form of a rate is chosen before it is rounded: 99.96 is below 100, keeps its decimal and
// reads "100.0", while 100 itself has none. Thousands are grouped in rates as in counts, and a
// minus sign does not upset the grouping.
TEST(ConversationFormat, CountsAndRates) {
    EXPECT_EQ(formatTokenCount(0), "0");
    EXPECT_EQ(formatTokenCount(999), "999");
    EXPECT_EQ(formatTokenCount(1234), "1,234");
    EXPECT_EQ(formatTokenCount(1234567), "1,234,567");
    EXPECT_EQ(formatTokenCount(-1234), "-1,234");
    EXPECT_EQ(formatTokenRate(99.96), "100.0 token/s");
    EXPECT_EQ(formatTokenRate(100), "100 token/s");
    EXPECT_EQ(formatTokenRate(12.34), "12.3 token/s");
    EXPECT_EQ(formatTokenRate(1250.4), "1,250 token/s");
}

TEST(ConversationFormat, MessageTimesOnTheTwentyFourHourClock) {
    // Pins the zone so that the expected texts hold on any machine; tzset makes the C library take
    // up the new value. The setting stays in force for tests that run later in the same process.
    setenv("TZ", "UTC", 1);
    tzset();
    const std::tuple<int, int, const char*> cases[] = {
        {0, 5, "00:05"},  {9, 0, "09:00"},   {11, 59, "11:59"},
        {12, 0, "12:00"}, {13, 30, "13:30"}, {23, 9, "23:09"},
    };
    for (const auto& [hour, minute, text] : cases) {
        EXPECT_EQ(formatMessageTime(DateTime::utcFrom(2026, 5, 4, hour, minute)), text);
    }
}

// Takes whole seconds, unlike the reply durations in milliseconds, but changes form at the same
// points: a decimal below 10 and minutes from 60, so 75 gives "1m 15s".
TEST(ConversationFormat, ElapsedSeconds) {
    EXPECT_EQ(formatElapsedSeconds(0), "0.0s");
    EXPECT_EQ(formatElapsedSeconds(9), "9.0s");
    EXPECT_EQ(formatElapsedSeconds(10), "10s");
    EXPECT_EQ(formatElapsedSeconds(59), "59s");
    EXPECT_EQ(formatElapsedSeconds(75), "1m 15s");
}

TEST(ConversationFormat, StatusWords) {
    struct Case {
        const char* role;
        const char* status;
        const char* text;
        std::optional<std::string> word;
    };
    // The text matters for the system role, where a notice about compacting reads "Context". A
    // finished assistant message and a user message have no word at all, which is an empty
    // optional and not an empty string.
    const Case cases[] = {
        {"system", "complete", "Compacting older chat context (3 turns)", "Context"},
        {"system", "streaming", "Anything else", "Thinking"},
        {"assistant", "streaming", "", "Generating"},
        {"assistant", "cancelled", "x", "Stopped"},
        {"assistant", "error", "x", "Error"},
        {"assistant", "complete", "x", std::nullopt},
        {"user", "complete", "x", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(messageStatusWord(c.role, c.status, c.text), c.word) << c.role << c.status;
    }
}

TEST(ConversationFormat, DetailLinesFollowTheStatus) {
    // The rates come from these numbers: 1234 tokens in 500 ms are 2,468 a second, and 300 in 3001
    // ms are 99.97, shown as "100.0". "Took" uses the generation time alone; with the reading time
    // added it would say 3.5s.
    const AiReplyFigures all{.readTokenCount = 1234,
                             .readDurationMs = 500,
                             .generatedTokenCount = 300,
                             .generationDurationMs = 3001};
    EXPECT_EQ(replyDetailLines("complete", all),
              (std::vector<std::string>{"Took 3.0s", "Reading 1,234 tokens \u00b7 2,468 token/s",
                                        "Generating 300 tokens \u00b7 100.0 token/s"}));
    // Only the duration for the other statuses; without one, no details at all.
    for (const char* status : {"error", "cancelled", "streaming"}) {
        EXPECT_EQ(replyDetailLines(status, all), (std::vector<std::string>{"Took 3.0s"}));
        EXPECT_TRUE(replyDetailLines(status, {.readTokenCount = 5}).empty());
    }
    // A count without a duration has no rate; a zero count has no line.
    EXPECT_EQ(replyDetailLines("complete", {.readTokenCount = 0, .generatedTokenCount = 7}),
              (std::vector<std::string>{"Generating 7 tokens"}));
}

TEST(ConversationFormat, ErrorTrailerCut) {
    // A cut also removes the white space before the fence, so no blank lines are left under the
    // message. The opening words match in lower case too. An earlier code block stays, as does a
    // fence that begins in the middle of a line and is never closed.
    const std::pair<std::string, std::string> cases[] = {
        {"Failed.  \n\n```\nCloudAiProviderException: 502\n```", "Failed."},
        {"Failed.\n\n```\nprovider_http_429 slow down\n```", "Failed."},
        {"Denied.\n\n```\ncloudaideniedexception\n```", "Denied."},
        // Only the last fenced block counts, and only its opening words.
        {"A\n\n```\nprovider_http_1\n```\nB\n\n```\nother text provider_http_2\n```",
         "A\n\n```\nprovider_http_1\n```\nB\n\n```\nother text provider_http_2\n```"},
        {"A\n\n```\nsome code\n```\n\n```\nprovider_http_500\n```", "A\n\n```\nsome code\n```"},
        {"No fence at all", "No fence at all"},
        {"Inline ```\nprovider_http_1", "Inline ```\nprovider_http_1"},
    };
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(cutErrorTrailer(text), shown) << text;
    }
}

TEST(ConversationFormat, BodyTextAndRetryLabel) {
    EXPECT_EQ(bubbleBodyText("  Hello \n", "complete"), "Hello");
    // An empty reply that is still streaming shows dots, while a finished one gives a single
    // space, so the body text is never empty.
    EXPECT_EQ(bubbleBodyText(" \n", "streaming"), "...");
    EXPECT_EQ(bubbleBodyText("", "complete"), " ");
    EXPECT_EQ(retryActionLabel(true), "Retry answer (replaces later messages)");
    EXPECT_EQ(retryActionLabel(false), "Retry answer");
}

}  // namespace
}  // namespace kestrova::ai

namespace kestrova::ai {
namespace {

// The English name may be missing, as in the first food, but id, nb and url are required. The last
// entry of a values row is the amount per 100 g, here 3.5.
TEST(ConversationFormat, ReplyCardFoods) {
    const auto cards = replyCardFoods(
        R"({"v":1,"foods":[{"id":"a","nb":"Eple","url":"u"},)"
        R"({"id":"b","nb":"Melk","en":"Milk","url":"v","values":[["fat","Fat","Fett","g",1,null,3.5]]}]})");
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[1].en, "Milk");
    ASSERT_EQ(cards[1].values.size(), 1u);
    EXPECT_EQ(cards[1].values[0].per100g, 3.5);
    // Anything else gives no cards: one food that does not read spoils the set.
    for (const char* text :
         {"", "  ", "not json", "[]", R"({"v":2,"foods":[{"id":"a","nb":"E","url":"u"}]})",
          R"({"v":"1","foods":[]})", R"({"v":1})", R"({"v":1,"foods":[]})",
          R"({"v":1,"foods":[{"id":"a","nb":"E","url":"u"},7]})",
          R"({"v":1,"foods":[{"id":"a","nb":"E","url":"u"},{"id":"b"}]})",
          R"({"v":1,"foods":[{"id":3,"nb":"E","url":"u"}]})"}) {
        EXPECT_TRUE(replyCardFoods(std::string(text)).empty()) << text;
    }
    EXPECT_TRUE(replyCardFoods(std::nullopt).empty());
}

}  // namespace
}  // namespace kestrova::ai

#include "features/ai/chat/logic/ai_thinking_selector_text.h"

namespace kestrova::ai {
namespace {

AiModelRating rated(int score) {
    AiModelRating rating;
    rating.score = score;
    return rating;
}

// The figure is relative to the best score among the options, not the score itself: with 42 as the
// highest, 42 reads 100 and 21 reads 50. Adding a better level would therefore lower the figures
// of the others.
TEST(ConversationFormat, ThinkingSelectorTexts) {
    AiThinkingOptions options;
    options.options = {{AiThinkingLevel::off, rated(21)},
                       {AiThinkingLevel::on, rated(42)},
                       {AiThinkingLevel::high, AiModelRating()}};
    const AiThinkingSelectorText on = thinkingSelectorText(options, AiThinkingLevel::on);
    EXPECT_EQ(on.label, "Thinking");
    EXPECT_EQ(on.figure, "100");
    // The word appears twice because the level "on" is itself labelled "Thinking", after the fixed
    // prefix.
    EXPECT_EQ(on.tooltip, "Thinking: Thinking \u00b7 Intelligence 100");
    EXPECT_EQ(on.accessibleName, "Thinking Thinking, intelligence 100");
    EXPECT_EQ(thinkingSelectorText(options, AiThinkingLevel::off).figure, "50");
    // A level without a score shows a dash.
    EXPECT_EQ(thinkingSelectorText(options, AiThinkingLevel::high).figure, "\u2014");
    // The label depends on the level alone, so levels that are not among the options above have
    // one too.
    const std::pair<AiThinkingLevel, const char*> labels[] = {
        {AiThinkingLevel::off, "No thinking"}, {AiThinkingLevel::on, "Thinking"},
        {AiThinkingLevel::low, "Low"},         {AiThinkingLevel::medium, "Medium"},
        {AiThinkingLevel::high, "High"},       {AiThinkingLevel::xhigh, "Extra high"},
        {AiThinkingLevel::max, "Max"}};
    for (const auto& [level, label] : labels) {
        EXPECT_EQ(thinkingSelectorLabel(level), label);
    }
}

}  // namespace
}  // namespace kestrova::ai
