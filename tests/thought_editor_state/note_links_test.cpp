// Link rules as tables: citation numbers of addresses, completing typed web addresses, and the
// back and forward stacks of in-place navigation.
#include <gtest/gtest.h>

#include "features/thought_editor/state/link_hold.h"
#include "features/thought_editor/state/note_links.h"

namespace kestrova::thought_editor {
namespace {

TEST(NoteLinks, CitationIndexFromUriTable) {
    // The number can follow the scheme with no slash, one or two, or stand after the host as a
    // path or in the place of a port, so ":7" gives 7. Of "/12/more" only the first part counts.
    // Another host, text that is no number or an empty path gives no index.
    const std::vector<std::pair<std::string, std::optional<int>>> cases = {
        {"kestro-citation:3", 3},
        {"kestro-citation://3", 3},
        {"kestro-citation:/3", 3},
        {"https://kestro-citation/3", 3},
        {"https://kestro-citation:7", 7},
        {"http://kestro-citation/12/more", 12},
        {"https://example.org/3", std::nullopt},
        {"kestro-citation:x", std::nullopt},
        {"https://kestro-citation/", std::nullopt},
        {"kestrova://thought/3", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [uri, expected] : cases) {
        EXPECT_EQ(citationIndexFromUri(uri), expected) << uri;
    }
}

TEST(NoteLinks, NormalizeWebAddressTable) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"example.org", "https://example.org"},
        {"  example.org/a?b=1 ", "https://example.org/a?b=1"},
        {"http://example.org", "http://example.org"},
        {"HTTPS://Example.org/x", "https://Example.org/x"},
        {"ftp://example.org", std::nullopt},
        {"   ", std::nullopt},
        {"", std::nullopt},
        {"https://", std::nullopt},
        {"javascript://alert(1)", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(normalizeWebAddress(text), expected) << text;
    }
}

TEST(NoteLinks, CitationSourceTitleTable) {
    struct Case {
        std::optional<std::string> title;
        std::string plain;
        std::string body;
        std::string named;
    };
    // The rows follow the order of fallbacks: the trimmed title, the first line with text in the
    // plain text, the same in the body, then a fixed name. A title of blanks counts as missing,
    // and heading marks from the body are kept.
    const Case cases[] = {
        {"  Paper  ", "text", "text", "Paper"},
        {"   ", "\n \n  First seen line  \nnext", "body", "First seen line"},
        {std::nullopt, "  ", "\n## Heading\nrest", "## Heading"},
        {"", " \n ", "\t\n", "Untitled source"},
    };
    for (const auto& c : cases) {
        db::Thought note;
        note.title = c.title;
        note.bodyPlaintext = c.plain;
        note.body = c.body;
        EXPECT_EQ(citationSourceTitle(note), c.named) << c.plain << " / " << c.body;
    }
}

TEST(NoteLinks, BackAndForwardStacks) {
    NoteNavigationStacks stacks;
    EXPECT_FALSE(stacks.navigate(1, 1));  // the open note itself
    EXPECT_FALSE(stacks.canGoBack());
    // A -> B -> C, back twice, then D.
    EXPECT_TRUE(stacks.navigate(1, 2));
    EXPECT_TRUE(stacks.navigate(2, 3));
    // Going back puts the note being left on the forward stack, so the two steps leave {3, 2}
    // there, with the next one to return to at the end.
    EXPECT_EQ(stacks.back(3), 2);
    EXPECT_EQ(stacks.back(2), 1);
    EXPECT_FALSE(stacks.back(1));
    EXPECT_EQ(stacks.forwardStack(), (std::vector<std::int64_t>{3, 2}));
    // Forward takes the 2 and remembers 1 for going back; the next back undoes exactly that.
    EXPECT_EQ(stacks.forward(1), 2);
    EXPECT_EQ(stacks.back(2), 1);
    // Opening a note by navigation drops the forward stack, which held 3 and 2, and leaves just
    // note 1 to go back to.
    EXPECT_TRUE(stacks.navigate(1, 4));
    EXPECT_FALSE(stacks.canGoForward());
    EXPECT_EQ(stacks.backStack(), (std::vector<std::int64_t>{1}));
    stacks.clear();
    EXPECT_FALSE(stacks.canGoBack());
}

TEST(LinkHold, OnlyFingersAndPensHoldAndAMoveBeyondTwelvePixelsLetsGo) {
    LinkHold hold;
    // A mouse press starts no hold, so there is no point to report.
    EXPECT_FALSE(hold.press({10, 10}, /*isMouse=*/true));
    EXPECT_FALSE(hold.fired());
    EXPECT_TRUE(hold.press({10, 10}, false));
    EXPECT_FALSE(hold.move({22, 10}));  // 12: still held
    // The reported point is where the press began, not where the finger has drifted to.
    EXPECT_EQ(hold.fired(), (HoldPoint{10, 10}));
    EXPECT_TRUE(hold.move({10, 23}));  // 13: gone
    EXPECT_FALSE(hold.fired());
    EXPECT_FALSE(hold.move({10, 40}));  // nothing left to let go
    // A new press forgets the citation the last hold found.
    hold.press({0, 0}, false);
    hold.holdCitation(3);
    hold.press({0, 0}, false);
    EXPECT_FALSE(hold.heldCitation());
}

TEST(LinkHold, ReleasingOpensOnlyTheHeldCitation) {
    struct Case {
        // What the hold found when it fired, against what lies under the pointer when it is
        // released. The citation opens only if both are the same.
        std::optional<int> held;
        std::optional<int> underRelease;
        LinkReleaseAction action;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, LinkReleaseAction::nothing},  // a plain link's tooltip stays
        {std::nullopt, 2, LinkReleaseAction::nothing},
        {2, 2, LinkReleaseAction::openCitation},
        {2, 5, LinkReleaseAction::hideTooltip},  // over another citation: opens nothing
        {2, std::nullopt, LinkReleaseAction::hideTooltip},
    };
    for (const auto& c : cases) {
        LinkHold hold;
        hold.press({5, 5}, false);
        if (c.held) {
            hold.holdCitation(*c.held);
        }
        // The -1 shows whether release() wrote a number: for the pair 2 and 2 it becomes 2, in the
        // other rows it has to stay untouched.
        int opened = -1;
        EXPECT_EQ(hold.release(c.underRelease, &opened), c.action);
        EXPECT_EQ(opened, c.action == LinkReleaseAction::openCitation ? *c.held : -1);
        // Release ends the hold whichever action it returns.
        EXPECT_FALSE(hold.holding());
    }
}

TEST(LinkHold, TheTooltipBoxStaysInTheWindowAndFlipsAboveInTheLowerPart) {
    struct Case {
        HoldPoint anchor;
        double width, height;
        TooltipBox box;
    };
    // The box lists left, top and width. In the first row 400 less half of 320 gives 240, and 100
    // plus 14 gives 114. Above the point the top is 58 less, so 500 gives 442. On the right, 800 -
    // 12 - 320 limits the left edge to 468. In the short window 50 plus 14 would be 64, but 100 -
    // 56 holds it at 44.
    const Case cases[] = {
        {{400, 100}, 800, 600, {240, 114, 320}},  // centred, below the point
        {{400, 500}, 800, 600, {240, 442, 320}},  // lower part: above it
        {{0, 0}, 800, 600, {12, 26, 320}},        // anchor kept 12 from the edges
        {{790, 300}, 800, 600, {468, 314, 320}},  // pushed back inside on the right
        {{100, 590}, 200, 600, {12, 530, 176}},   // a narrow window: 24 less than its width
        {{100, 50}, 200, 100, {12, 44, 176}},     // a short window: below, ending 56 short
    };
    for (const auto& c : cases) {
        EXPECT_EQ(linkTooltipBox(c.anchor, c.width, c.height), c.box)
            << c.anchor.x << "," << c.anchor.y;
    }
}

}  // namespace
}  // namespace kestrova::thought_editor
