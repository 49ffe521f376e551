// The "Link to note" panel's rules: rows and highlight, the create row, what a row shows, the
// placement around the caret, and the text a chosen row writes.
#include <gtest/gtest.h>

#include "core/text/utf.h"
#include "features/thought_editor/state/wiki_link_panel.h"

namespace kestrova::thought_editor {
namespace {

// A set insight id makes the note a source note, the kind that dropSourceNotes removes and
// wikiLinkSourceLine describes.
db::Thought note(std::int64_t id, std::string title, std::optional<std::int64_t> insight = {}) {
    db::Thought t;
    t.id = id;
    t.title = std::move(title);
    t.insightId = insight;
    return t;
}

TEST(WikiLinkPanel, RowsHighlightWrapsAndSourcesLeave) {
    WikiLinkPanelModel model;
    model.results = {note(1, "A"), note(2, "B", 9), note(3, "C")};
    // With a create title set, the create row takes row 0 and pushes the notes down by one. Three
    // notes make 4 rows, row 1 is results[0], and row 4 is already past the end.
    model.createTitle = "New";
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_TRUE(model.isCreateRow(0));
    EXPECT_EQ(model.noteAt(0), nullptr);
    EXPECT_EQ(model.noteAt(1)->id, 1);
    EXPECT_EQ(model.noteAt(4), nullptr);
    model.moveHighlight(-1);  // up on row 0 wraps to the last row
    EXPECT_EQ(model.highlight, 3);
    model.moveHighlight(+1);
    EXPECT_EQ(model.highlight, 0);
    model.highlight = 3;
    // Removes note 2, the one with an insight id. That leaves two notes and the create row, so the
    // highlight at 3 no longer names a row and goes back to 0.
    model.dropSourceNotes();
    EXPECT_EQ(model.results.size(), 2u);
    EXPECT_EQ(model.highlight, 0);
    model.highlight = 7;
    // Clamping stops at the last row: with 3 rows, 7 becomes 2. It does not go back to the top as
    // dropSourceNotes did above.
    model.clampHighlight();
    EXPECT_EQ(model.highlight, 2);
    // With no rows there is no count to wrap by and no last row to clamp to, so both calls must
    // leave the highlight at 0.
    WikiLinkPanelModel empty;
    empty.moveHighlight(1);
    empty.clampHighlight();
    EXPECT_EQ(empty.highlight, 0);
}

TEST(WikiLinkPanel, NewResultsHighlightTheBestNoteUnlessTheUserMoved) {
    struct Case {
        const char* what;
        std::vector<db::Thought> results;
        std::optional<std::string> create;
        int expected;
    };
    for (const auto& c : {
             Case{"a note and the create row: the note", {note(1, "Gr"), note(2, "Gra")}, "gr", 1},
             Case{"no note: the create row", {}, "Trip", 0},
             Case{"notes only: the first", {note(1, "A")}, std::nullopt, 0},
         }) {
        // A fresh model for each case, because a model remembers that its highlight was moved.
        WikiLinkPanelModel model;
        model.results = c.results;
        model.createTitle = c.create;
        model.highlightBestRow();
        EXPECT_EQ(model.highlight, c.expected) << c.what;
    }
    // Once the user moved, later results of the same query leave the highlight; a new query
    // starts over.
    WikiLinkPanelModel model;
    model.results = {note(1, "A"), note(2, "B")};
    model.createTitle = "x";
    model.highlightBestRow();
    // Goes up from row 1, the best note, to the create row at 0, and marks the highlight as moved
    // by the user. The next highlightBestRow must therefore not pull it back to 1.
    model.moveHighlight(-1);
    ASSERT_TRUE(model.isCreateRow(model.highlight));
    model.highlightBestRow();
    EXPECT_TRUE(model.isCreateRow(model.highlight));
    // Forgets the user's move, so the best note can take the highlight again.
    model.resetHighlight();
    model.highlightBestRow();
    EXPECT_EQ(model.highlight, 1);
}

TEST(WikiLinkPanel, CreateTitleTable) {
    // The stored title has spaces around it and a capital letter, so it matches "groceries" only
    // if both sides are trimmed and compared without case.
    const std::vector<db::Thought> results = {note(1, "  Groceries "), note(2, "")};
    struct Case {
        std::string query;
        std::string openTitle;
        std::optional<std::string> expected;
    };
    // An empty result means that no create row is offered. Otherwise the query comes back trimmed
    // with its case kept, so "Trip " gives "Trip". The "ÉTÉ" case needs Unicode case rules, since
    // lower-casing ASCII letters alone would leave É and é different.
    const std::vector<Case> cases = {
        {"", "Mine", std::nullopt},
        {"   ", "Mine", std::nullopt},
        {"groceries", "Mine", std::nullopt},  // a listed note's title, any case
        {"mine ", "Mine", std::nullopt},      // the open note's own title
        {"Trip ", "Mine", "Trip"},
        {"Trip", "", "Trip"},  // a blank title never counts as equal
        {"ÉTÉ", "été", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(wikiLinkCreateTitle(c.query, results, c.openTitle), c.expected);
    }
}

TEST(WikiLinkPanel, RecentThenRecommendedAtMostEight) {
    std::vector<db::Thought> recent = {note(1, "r1"), note(2, "r2"), note(3, "r3")};
    std::vector<db::Thought> recommended;
    // The ids are 2 and then 11 to 19. Id 2 is already listed as recent, so 3 recent and 9 new
    // notes compete for 8 places, and 11 to 15 get the last five.
    for (int i = 0; i < 10; ++i) {
        recommended.push_back(note(i == 0 ? 2 : 10 + i, "x"));  // one repeats a recent note
    }
    WikiLinkPanelModel model;
    setRecentAndRecommended(model, recent, recommended);
    ASSERT_EQ(model.results.size(), 8u);
    EXPECT_EQ(model.sources.at(1), WikiLinkSuggestionSource::recent);
    EXPECT_EQ(model.sources.at(2), WikiLinkSuggestionSource::recent);
    EXPECT_EQ(model.sources.at(11), WikiLinkSuggestionSource::recommended);
    // The repeated note is skipped without using up a place, so the first recommended row holds
    // 11.
    EXPECT_EQ(model.results[3].id, 11);
    EXPECT_EQ(wikiLinkSourceBadge(model.sources.at(11)), "Recommended");
    EXPECT_EQ(wikiLinkSourceBadge(model.sources.at(1)), "Recently edited");
}

TEST(WikiLinkPanel, RowTexts) {
    auto source = note(4, "   ", 9);
    EXPECT_EQ(wikiLinkRowTitle(source), "Untitled");
    EXPECT_EQ(wikiLinkSourceLine(source, {}), "Source of Untitled insight");
    EXPECT_EQ(wikiLinkSourceLine(source, {{4, "  "}}), "Source of Untitled insight");
    // The map is keyed by the note's own id, 4, and not by its insight id, 9.
    EXPECT_EQ(wikiLinkSourceLine(source, {{4, "Big idea"}}), "Source of Big idea");
    // A title in the map is not enough: note 5 has no insight id, so it gets no source line.
    EXPECT_EQ(wikiLinkSourceLine(note(5, "x"), {{5, "Big idea"}}), std::nullopt);
    // The row reads the note's plain text, not its stored Markdown.
    source.body = "  **body** text ";
    source.bodyPlaintext = "  body text ";
    EXPECT_EQ(wikiLinkPreviewLine(source), "body text");
    // A preview that is set wins over the plain body, and it is trimmed as well.
    source.preview = " preview ";
    EXPECT_EQ(wikiLinkPreviewLine(source), "preview");
    EXPECT_EQ(wikiLinkPreviewLine(note(6, "x")), std::nullopt);
    // A preview that only repeats the title gives way to the body, so no row shows it twice.
    auto saved = note(8, "Kitchen plans");
    saved.preview = "Kitchen plans";
    EXPECT_EQ(wikiLinkPreviewLine(saved), std::nullopt);
    saved.bodyPlaintext = "tiles and paint";
    EXPECT_EQ(wikiLinkPreviewLine(saved), "tiles and paint");
    auto synced = note(7, "x");
    // Without a sync id the local id stands in as the link target. Once there is one, it is used
    // trimmed.
    EXPECT_EQ(wikiLinkTargetText(synced), "7");
    synced.syncId = " abc-1 ";
    EXPECT_EQ(wikiLinkAddress(wikiLinkTargetText(synced)), "kestrova://thought/abc-1");
}

TEST(WikiLinkPanel, PlacementTable) {
    struct Case {
        double x, y, w, h;
        int rows;
        std::optional<WikiLinkPanelPlacement> expected;
    };
    // The expected numbers show the gaps. Below the caret, the top is y + 24, so 100 gives 124.
    // Above it, the bottom edge is y - 24: 446 + 230 = 676 = 700 - 24. At the right, 208 + 380 =
    // 588 keeps 12 from the width of 600.
    const std::vector<Case> cases = {
        // Room below: 3 rows want 230.
        {200, 100, 600, 800, 3, WikiLinkPanelPlacement{12, 124, 380, 230, false}},
        // Near the bottom: above, as far up as the panel needs.
        {500, 700, 600, 800, 3, WikiLinkPanelPlacement{208, 446, 380, 230, true}},
        // Narrow overlay: width W - 24, kept 12 from the left.
        {10, 100, 300, 800, 0, WikiLinkPanelPlacement{12, 124, 276, 96, false}},
        // No room on either side.
        {100, 40, 600, 100, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        const auto got = placeWikiLinkPanel(c.x, c.y, c.w, c.h, c.rows);
        // Must be an ASSERT, because the block below reads `expected` whenever `got` is set, and
        // reading an empty optional is undefined.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_DOUBLE_EQ(got->left, c.expected->left);
            EXPECT_DOUBLE_EQ(got->top, c.expected->top);
            EXPECT_DOUBLE_EQ(got->width, c.expected->width);
            EXPECT_DOUBLE_EQ(got->height, c.expected->height);
            EXPECT_EQ(got->above, c.expected->above);
        }
    }
}

TEST(WikiLinkPanel, ReplacementConsumesClosingBracketsAndKeepsWholeStyles) {
    AttributedText text = AttributedText::fromUtf8("see [[Pla]] now");
    // End offsets are exclusive: "[[Pla" fills 4 to 8. A style survives only if it covers the
    // whole trigger, so bold passes to "Plan" and italics over the query alone does not.
    text.addAttribution(Attribution::bold(), 4, 9);     // all of "[[Pla"
    text.addAttribution(Attribution::italics(), 6, 9);  // only "Pla"
    // The caret at 9 is just before "]]". Offsets 4 to 10, brackets included, are replaced by the
    // 4 letters of "Plan", which puts the caret at 8.
    const auto out = replaceWikiLinkTrigger(text, 9, {4, "Pla"}, "Plan", "kestrova://thought/7");
    ASSERT_TRUE(out);
    EXPECT_EQ(out->text.toUtf8(), "see Plan now");
    EXPECT_EQ(out->caret, 8u);
    EXPECT_TRUE(out->text.hasAttributionAt(Attribution::bold(), 4));
    EXPECT_TRUE(out->text.hasAttributionAt(Attribution::bold(), 7));
    EXPECT_FALSE(out->text.hasAttributionAt(Attribution::italics(), 5));
    EXPECT_TRUE(out->text.hasAttributionAt(Attribution::link("kestrova://thought/7"), 7));
    EXPECT_FALSE(out->text.hasAttributionAt(Attribution::link("kestrova://thought/7"), 8));

    const auto plain = AttributedText::fromUtf8("[[été");
    // Offsets count UTF-16 units: "[[été" has 5 of them but 7 bytes in UTF-8. There are no closing
    // brackets here, and the replacement works without them.
    const auto accented = replaceWikiLinkTrigger(plain, 5, {0, "été"}, "Été", "kestrova://x");
    ASSERT_TRUE(accented);
    EXPECT_EQ(accented->text.toUtf8(), "Été");
    // Stale or empty: nothing.
    EXPECT_FALSE(replaceWikiLinkTrigger(plain, 5, {0, "ete"}, "x", "kestrova://x"));
    // The trigger ends at 0 + 2 + 3 = 5, so a caret at 4 no longer fits it.
    EXPECT_FALSE(replaceWikiLinkTrigger(plain, 4, {0, "été"}, "x", "kestrova://x"));
    EXPECT_FALSE(replaceWikiLinkTrigger(plain, 5, {0, "été"}, "", "kestrova://x"));
}

}  // namespace
}  // namespace kestrova::thought_editor
