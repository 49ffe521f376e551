/*
 * Checks how thought citations and thought links in a reply become numbered labels, tap addresses
 * and source titles. A numbering pass collects the keys, and its result is handed with the same
 * text to the labelling pass. The label lookups go in rounds: begin hands out keys, finish takes
 * the answers in that same order, and labelFor gives a placeholder while a key has no title. The
 * resolver that supplies such titles is a coroutine, run to its end here against a fake finder.
 */
#include "features/ai/chat/markdown/ai_markdown_citations.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/async/run_until_complete.h"

namespace kestrova::ai {
namespace {

const std::string kSyncKey = "0f8fad5b-d9cb-469f-a165-70867728950e";

TEST(AiMarkdownCitations, NumbersFollowFirstAppearanceAcrossCitationsAndLinks) {
    // The link takes number 2 but keeps its own text "Plan" on show. The second 12 reuses (1), and
    // the 99 in backticks is code, so it gets neither a number nor a link.
    const std::string text = "See [thought:12], then [Plan](kestrova://thought/" + kSyncKey +
                             ") and [thought:12] again, `[thought:99]` is quoted.";
    const auto numbers = numberAiCitations(text);
    EXPECT_EQ(numbers.keys, (std::vector<std::string>{"12", kSyncKey}));
    EXPECT_EQ(numbers.labels.at("12"), "(1)");
    EXPECT_EQ(numbers.labels.at(kSyncKey), "(2)");
    EXPECT_EQ(labelAiCitations(text, numbers),
              "See [[(1)|12]], then [[Plan|" + kSyncKey +
                  "]] and [[(1)|12]] again, `[thought:99]` is quoted.");
}

TEST(AiMarkdownCitations, KeyZeroIsAThoughtLinkThatOpensNothing) {
    const std::string text = "Odd [thought:0] cite";
    const auto numbers = numberAiCitations(text);
    // Key 0 takes no number, so it leaves no gap in the numbering of real sources.
    EXPECT_TRUE(numbers.keys.empty());
    EXPECT_EQ(labelAiCitations(text, numbers), "Odd [[Thought|0]] cite");
    EXPECT_EQ(aiCitationTapUri("0"), std::nullopt);
    EXPECT_EQ(aiCitationTapUri(" 12 "), "kestrova://thought/12");
    EXPECT_EQ(aiCitationTapUri(kSyncKey), "kestrova://thought/" + kSyncKey);
    // Only a positive number, trimmed of blanks, or a sync key makes an address here; a link
    // target that is plain text gives none.
    EXPECT_EQ(aiCitationTapUri("Some title"), std::nullopt);
}

TEST(AiMarkdownCitations, HeadingsAndPlaceholders) {
    EXPECT_EQ(aiSourcesHeading(1), "Source");
    EXPECT_EQ(aiSourcesHeading(2), "Sources");
    EXPECT_EQ(aiCitationPlaceholder("41"), "Thought #41");
    EXPECT_EQ(aiCitationPlaceholder(kSyncKey), "Note");
    EXPECT_EQ(cleanResolvedCitationLabel(std::string("  Trip \n\t plan  ")), "Trip plan");
    EXPECT_EQ(cleanResolvedCitationLabel(std::string(" \n ")), std::nullopt);
    EXPECT_EQ(cleanResolvedCitationLabel(std::nullopt), std::nullopt);
}

TEST(AiMarkdownCitations, FortyFiveCitationsNumberAllAndLookUpForty) {
    std::string text;
    for (int i = 1; i <= 45; ++i) {
        text += "Fact [thought:" + std::to_string(i) + "]. ";
    }
    const auto numbers = numberAiCitations(text);
    ASSERT_EQ(numbers.keys.size(), 45u);
    EXPECT_EQ(numbers.labels.at("45"), "(45)");

    AiCitationLabels labels;
    const auto wanted = labels.begin(text);
    ASSERT_EQ(wanted.size(), 40u);
    // The limit cuts in order of appearance: 41 to 45 are numbered above but not looked up.
    EXPECT_EQ(wanted.back(), "40");
    // While they run, a rebuild asks for nothing twice.
    EXPECT_TRUE(labels.begin(text).empty());
    std::vector<std::optional<std::string>> answers(40, std::string("Title"));
    answers[1] = std::string("   ");  // blank counts as no label
    answers[2] = std::nullopt;        // a failed key
    EXPECT_TRUE(labels.finish(wanted, answers));
    EXPECT_EQ(labels.labelFor("1"), "Title");
    EXPECT_EQ(labels.labelFor("2"), "Thought #2");
    EXPECT_EQ(labels.labelFor("44"), "Thought #44");
    // A failed key must leave the pending state too, or the next begin would skip it for good.
    EXPECT_FALSE(labels.pending("3"));
    // Keys without a label are asked again on the next run; labelled ones never.
    EXPECT_EQ(labels.begin(text), (std::vector<std::string>{"2", "3"}));
    // False says that no label was gained: both answers are empty, so what is shown stays the
    // same.
    EXPECT_FALSE(labels.finish({"2", "3"}, {std::nullopt, std::nullopt}));
}

}  // namespace
}  // namespace kestrova::ai

namespace kestrova::ai {
namespace {

TEST(AiMarkdownCitations, ResolverLabelsMissingNotesAndKeepsThePlaceholderOnFailure) {
    const AiCitationThoughtFinder find =
        [](std::string key) -> Task<std::optional<AiCitedThought>> {
        if (key == "9") {
            throw std::runtime_error("database closed");
        }
        if (key == "8") {
            co_return std::nullopt;
        }
        AiCitedThought t;
        t.id = 7;
        // A blank title forces the label to come from the preview, which at 59 characters is long
        // enough to be cut.
        t.title = "   ";
        t.preview = std::string("A preview that is longer than forty-eight characters in all");
        co_return t;
    };
    // A note that is not found is an answer and gets a label of its own. A lookup that throws
    // gives nullopt, which finish counts as no label, so the key can be asked again.
    EXPECT_EQ(runUntilComplete(resolveAiThoughtCitationLabel("8", find)), "Unavailable note");
    EXPECT_EQ(runUntilComplete(resolveAiThoughtCitationLabel("9", find)), std::nullopt);
    const auto label = runUntilComplete(resolveAiThoughtCitationLabel("7", find));
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->starts_with("A preview that")) << *label;
    EXPECT_TRUE(label->ends_with("…")) << *label;
}

}  // namespace
}  // namespace kestrova::ai
