// The formatting action's acceptance: structure may change, no word, number, link or note
// marker may be lost.
#include <gtest/gtest.h>

#include "features/ai/harness/common/ai_format_step.h"

namespace kestrova::ai {
namespace {

TEST(FormatStepTest, AcceptsOnlyWhenNothingIsLost) {
    struct Case {
        const char* section;
        const char* result;
        bool accepted;
    };
    // List numbers may go, as they are structure, but 15:00 may not become 3 pm. Dropping "not" or
    // "never" would reverse the meaning, so it is refused, while an added heading is fine. Case is
    // folded, so Straße matches STRASSE.
    const Case cases[] = {
        {"1. Buy milk\n2. Call Ann", "- Buy milk\n- Call Ann", true},
        {"Meeting at 15:00 with Ann", "## Meeting\nMeeting at 3 pm with Ann", false},
        {"Do not sell the house", "**Do** sell the house", false},
        {"We never go there", "# Plan\nWe go there", false},
        {"Plan: buy bread, eggs", "## Plan\n- buy **bread**\n- eggs", true},
        {"see https://a.example/x/y and [thought:ab-1]",
         "see https://a.example/x and [thought:ab-1]", false},
        {"see [thought:ab-1]", "see [thought:ab-2]", false},
        {"Straße trip", "# STRASSE trip", true},
        {"café au lait", "- café au lait", true},
        {"keep it", "   ", false},
    };
    for (const auto& c : cases) {
        // accept() takes the result first, the reverse of the field order in Case. Both are
        // strings, so the compiler would not notice a swap.
        EXPECT_EQ(AiFormatStep::accept(c.result, c.section).has_value(), c.accepted) << c.result;
    }
    // An accepted result comes back trimmed at both ends.
    EXPECT_EQ(AiFormatStep::accept("  - a\n", "a"), "- a");
}

TEST(FormatStepTest, FencesAndTexts) {
    EXPECT_EQ(AiFormatStep::finalText("```markdown\n# A\n- b\n```"), "# A\n- b");
    EXPECT_EQ(AiFormatStep::finalText("  "), std::nullopt);
    // A preview may stop inside the closing fence, so the two backticks are dropped too.
    EXPECT_EQ(AiFormatStep::preview("```md\n# A\n``"), "# A");
    // An opening fence alone gives nothing to show.
    EXPECT_EQ(AiFormatStep::preview("```\n"), std::nullopt);
    EXPECT_EQ(AiFormatStep::userText("x"), "Section to format:\n\nx");
    // Only the opening of the prompt is pinned.
    EXPECT_TRUE(AiFormatStep::system().starts_with(
        "You are the assistant in Kestrova, a notes app.\nReply in the language of the user's "
        "latest message.\nWrite math as LaTeX: \\(inline\\) or \\[display\\].\n\nTask: format"));
}

}  // namespace
}  // namespace kestrova::ai
