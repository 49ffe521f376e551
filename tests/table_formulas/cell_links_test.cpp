// Links in table cells and the note picker's title match.

#include <gtest/gtest.h>

#include "document/formulas/cell_links.h"

namespace kestrova::formulas {
namespace {

using thought_editor::AttributedText;
using thought_editor::Attribution;

// Checks how a link is put into a cell's text, how the link at a selection is found, how a typed
// address is cleaned, and how the note picker matches titles. Offsets are half-open throughout,
// and an edit comes back as a new text with its selection.
TEST(CellLinks, CaretInsertsLinkedTextAndRangesBecomeTheLink) {
    const auto text = AttributedText::fromUtf8("see  word here");
    auto caret = applyLinkToCellText(text, 4, 4, "https://a.test", std::nullopt);
    ASSERT_TRUE(caret);
    EXPECT_EQ(caret->text.toUtf8(), "see https://a.test word here");
    EXPECT_TRUE(caret->text.hasAttributionAt(Attribution::link("https://a.test"), 4));
    // Caret 4 plus the 14 characters of the address.
    EXPECT_EQ(caret->selectionStart, 18u);
    auto titled = applyLinkToCellText(text, 0, 0, "kestrova://thought/x", std::string("Plan"));
    EXPECT_EQ(titled->text.toUtf8(), "Plansee  word here");
    EXPECT_TRUE(titled->text.hasAttributionAt(Attribution::link("kestrova://thought/x"), 3));
    EXPECT_FALSE(titled->text.hasAttributionAt(Attribution::link("kestrova://thought/x"), 4));

    // A selection " word " links only the word; a longer link over it goes entirely.
    AttributedText linked = text;
    linked.addAttribution(Attribution::link("https://old.test"), 0, 14);
    // The selection 4 to 10 is trimmed to 5 to 9, so the spaces at 4 and 9 stay unlinked. The old
    // link is removed even at 0, outside the selection.
    auto range = applyLinkToCellText(linked, 4, 10, "https://b.test", std::nullopt);
    ASSERT_TRUE(range);
    EXPECT_FALSE(range->text.hasAttributionAt(Attribution::link("https://old.test"), 0));
    EXPECT_FALSE(range->text.hasAttributionAt(Attribution::link("https://b.test"), 4));
    EXPECT_TRUE(range->text.hasAttributionAt(Attribution::link("https://b.test"), 5));
    EXPECT_FALSE(range->text.hasAttributionAt(Attribution::link("https://b.test"), 9));
    // Offsets 3 to 5 hold two spaces; trimming leaves nothing to link, so there is no result.
    EXPECT_FALSE(applyLinkToCellText(text, 3, 5, "https://c.test", std::nullopt));
}

TEST(CellLinks, LinkAtTheCaretAndTypedAddresses) {
    AttributedText text = AttributedText::fromUtf8("ab cd");
    text.addAttribution(Attribution::link("https://a.test"), 0, 2);
    // The link ends at 2, so the character after the caret is not linked; the one before it
    // counts.
    EXPECT_EQ(linkAtCellSelection(text, 2, 2), "https://a.test");  // the character before
    EXPECT_EQ(linkAtCellSelection(text, 4, 4), std::nullopt);
    text.addAttribution(Attribution::link("https://b.test"), 3, 5);
    EXPECT_EQ(linkAtCellSelection(text, 0, 5), std::nullopt);  // two links
    EXPECT_EQ(cleanedLinkAddress("  https://x.test/a  "), "https://x.test/a");
    EXPECT_EQ(cleanedLinkAddress("   "), std::nullopt);
    // Spaces around an address are trimmed, but one inside makes it invalid.
    EXPECT_EQ(cleanedLinkAddress("https://x.test/a b"), std::nullopt);
}

TEST(NotePicker, MatchesTitlesIgnoringCaseAcrossScripts) {
    const std::vector<NotePickerEntry> notes = {
        {1, "s1", "Straße plans"}, {2, std::nullopt, "ÉCOLE notes"}, {3, "s3", std::nullopt}};
    auto ids = [](const std::vector<NotePickerEntry>& found) {
        std::vector<std::int64_t> out;
        for (const auto& e : found) {
            out.push_back(e.id);
        }
        return out;
    };
    // Case folding has to reach beyond ASCII for É to match é.
    EXPECT_EQ(ids(matchNotesByTitle(notes, "école")), (std::vector<std::int64_t>{2}));
    EXPECT_EQ(ids(matchNotesByTitle(notes, " PLANS ")), (std::vector<std::int64_t>{1}));
    // An empty query lists untitled notes as well, such as note 3.
    EXPECT_EQ(ids(matchNotesByTitle(notes, "")), (std::vector<std::int64_t>{1, 2, 3}));
    // The limit keeps the first entries in their given order.
    EXPECT_EQ(ids(matchNotesByTitle(notes, "", 2)), (std::vector<std::int64_t>{1, 2}));
    EXPECT_TRUE(matchNotesByTitle(notes, "zebra").empty());
}

}  // namespace
}  // namespace kestrova::formulas
