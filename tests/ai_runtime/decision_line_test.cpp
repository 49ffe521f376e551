/*
 * Feeds the reader one streamed piece at a time and checks two outputs: the text each call returns
 * for display, and the decision line handed to the callback. A line is taken only at the start of
 * the answer text or from within the reasoning, and once text has been shown or the line settled,
 * later text passes through. Calls on one reader build on each other, so their order within a test
 * matters.
 */
#include <gtest/gtest.h>

#include "features/ai/runtime/services/ai_decision_line_reader.h"

namespace kestrova::ai {
namespace {

struct RecordingSink {
    std::vector<std::string> lines;
};

// `sink` is declared before `reader` because the callback's capture copies it while `reader` is
// being initialized.
struct Reader {
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    AiDecisionLineReader reader{[lines = sink](const std::string& inside, int lookups) {
                                    lines->lines.push_back(inside + "@" + std::to_string(lookups));
                                },
                                2};
};

TEST(DecisionLineReader, SplitTagIsHeldThenRemoved) {
    Reader r;
    EXPECT_EQ(r.reader.addText("<dec"), "");
    EXPECT_EQ(r.reader.addText("ide>route=notes"), "");
    EXPECT_EQ(r.reader.addText("</decide>"), "");
    EXPECT_EQ(r.sink->lines, std::vector<std::string>{"route=notes@2"});
    EXPECT_EQ(r.reader.addText(" word"), " word");
    EXPECT_EQ(r.reader.flush(), "");
}

TEST(DecisionLineReader, PlainTextPassesAtOnce) {
    Reader r;
    EXPECT_EQ(r.reader.addText("Hello"), "Hello");
    EXPECT_EQ(r.reader.addText("<decide>x</decide>"), "<decide>x</decide>");
    EXPECT_TRUE(r.sink->lines.empty());
}

TEST(DecisionLineReader, LeadingBlanksAndMixedCase) {
    Reader r;
    // Blanks before the tag and the newline after it are dropped; the inside keeps its case.
    EXPECT_EQ(r.reader.addText("  <DeCiDe>Route=Direct</DECIDE>\nThe answer"), "The answer");
    EXPECT_EQ(r.sink->lines, std::vector<std::string>{"Route=Direct@2"});
}

TEST(DecisionLineReader, UnclosedLineGivesUpPastFourHundred) {
    Reader r;
    // 388 characters with the tag are held; 20 more make 408, and everything held comes out as
    // text.
    EXPECT_EQ(r.reader.addText("<decide>" + std::string(380, 'a')), "");
    const std::string more(20, 'b');
    const std::string shown = r.reader.addText(more);
    EXPECT_EQ(shown, "<decide>" + std::string(380, 'a') + more);
    EXPECT_TRUE(r.sink->lines.empty());

    Reader closed;
    EXPECT_EQ(closed.reader.addText("<decide>" + std::string(300, 'a') + "</decide>ok"), "ok");
}

// An opened line is dropped at the flush, but "<de" may be ordinary text and is given back.
TEST(DecisionLineReader, UnfinishedLineAtSegmentEndIsDropped) {
    Reader r;
    EXPECT_EQ(r.reader.addText("<decide>route="), "");
    EXPECT_EQ(r.reader.flush(), "");
    Reader partialTag;
    EXPECT_EQ(partialTag.reader.addText("<de"), "");
    EXPECT_EQ(partialTag.reader.flush(), "<de");
}

TEST(DecisionLineReader, ReasoningDecidesFirstInLowerCase) {
    Reader r;
    r.reader.addThinking("I think <DECIDE>Route=");
    r.reader.addThinking("Notes</decide> then");
    EXPECT_EQ(r.sink->lines, std::vector<std::string>{"route=notes@2"});
    // The reasoning has already decided, so this line is still cut from the answer but not
    // recorded.
    EXPECT_EQ(r.reader.addText("<decide>route=other</decide>Answer"), "Answer");
    EXPECT_EQ(r.sink->lines.size(), 1u);
}

// The turn's decisions get the line's answers.
TEST(DecisionLineReader, RecordsIntoTheTurnsDecisions) {
    auto decisions = std::make_shared<AiTurnDecisions>(true, false, false, "Hi");
    AiDecisionLineReader reader(decisions, 0);
    EXPECT_EQ(reader.addText("<decide>route=chat depth=quick</decide>Hello"), "Hello");
    EXPECT_EQ(decisions->route(), AiTurnRoute::chat);
    EXPECT_TRUE(decisions->isQuick());
}

}  // namespace
}  // namespace kestrova::ai
