// The styled markdown field: every raw UTF-16 unit keeps one drawn position in every whitespace
// case, markers reveal near the caret, links collapse, tasks toggle and the caret skips wiki
// targets.
#include <gtest/gtest.h>

#include "core/text/utf.h"
#include "features/markdown_field/logic/markdown_spans.h"

namespace kestrova::home {
namespace {

// A caret is a selection whose base and extent are equal. A default MdSelection is used where the
// field has no caret at all.
MdSelection caret(long at) {
    return {at, at};
}

// Segments cover the raw text in order without gaps, one position per unit.
void expectPositionsMatch(const std::string& text, MdSelection selection, bool hide = false) {
    const auto spans = buildMarkdownSpans(text, selection, hide);
    // The variable next is where the coming segment must start, and positions adds up what is
    // drawn. Comparing both with the text length catches a gap or overlap as well as a segment
    // that draws more or fewer positions than it covers.
    std::size_t next = 0, positions = 0;
    for (const auto& seg : spans) {
        EXPECT_EQ(seg.start, next) << text;
        next = seg.start + seg.length;
        positions += seg.positions();
        // A placeholder takes exactly one position, so it may replace only one raw unit. A longer
        // collapsed stretch needs one placeholder for each of its units, or caret offsets behind
        // it would shift.
        if (seg.kind != MdPlaceholder::none) {
            EXPECT_EQ(seg.length, 1u) << text;
        }
    }
    // Lengths are in UTF-16 units, not bytes or characters: an emoji such as the one in these
    // texts counts as two.
    EXPECT_EQ(next, text::utf16Length(text)) << text;
    EXPECT_EQ(positions, text::utf16Length(text)) << text;
}

// The result points into the given vector and is null when the offset lies behind the last
// segment. With a temporary vector it may be used only within the same full expression, as the
// one-line checks below do.
const MdSegment* segmentAt(const std::vector<MdSegment>& spans, std::size_t offset) {
    for (const auto& seg : spans) {
        if (seg.start <= offset && offset < seg.start + seg.length)
            return &seg;
    }
    return nullptr;
}

TEST(MarkdownSpans, EveryRawUnitKeepsOnePosition) {
    const std::vector<std::string> texts{
        "",
        "a\n",
        "plain 😀 text\n\n",
        "   ---   ",
        "——-",
        "#   Heading  with  gaps",
        "###### six",
        "####### seven",
        "#x",
        ">   quoted **bold**",
        "   > > nested",
        "- [ ]task without space",
        "- [x]     done with spaces",
        "\t  - [X] mixed indent",
        "-    bullet with spaces",
        "12.\t\tnumbered",
        "1) plain",
        "\u00a0\u00a0 nbsp indent",
        " \r carriage",
        "[[😀 label|target]] and [[|orphan target]] and [[empty|]]",
        "[chip 😀](https://example.org/a_(b)) tail",
        "[open](no close",
        "**bold** ~~gone~~ *it* _em_ snake_case_word $$x^2$$",
        "****",
        "**a *b*",
    };
    for (const auto& text : texts) {
        // Here -1 stands for no caret, and 40 lies behind the end of many of these texts, so an
        // out-of-range caret is covered too. Each position runs with and without hidden markers.
        for (long at : {-1L, 0L, 1L, 3L, 7L, 40L}) {
            expectPositionsMatch(text, at < 0 ? MdSelection{} : caret(at));
            expectPositionsMatch(text, at < 0 ? MdSelection{} : caret(at), true);
        }
        // Selecting the whole text touches every marker at once.
        expectPositionsMatch(text, {0, static_cast<long>(text::utf16Length(text))});
    }
}

TEST(MarkdownSpans, LinesAreClassified) {
    auto spans = buildMarkdownSpans("---", caret(0));
    EXPECT_EQ(spans[0].kind, MdPlaceholder::rulePrimary);  // a caret at an end keeps the rule
    // With the caret between the dashes the raw text is shown, so it can be edited.
    EXPECT_EQ(buildMarkdownSpans("---", caret(1))[0].style.role, MdRole::syntax);
    EXPECT_EQ(buildMarkdownSpans("--", {})[0].style.role, MdRole::base);
    // Dashes with blanks between them are not a rule: the first becomes a list bullet.
    spans = buildMarkdownSpans("- - -", caret(99));
    EXPECT_EQ(spans[0].text, "•");

    // The marker "## " takes units 0 to 2, so a caret at 3 still touches its end and shows it. At
    // 6 the caret is inside the title and the marker is hidden.
    spans = buildMarkdownSpans("## Title", caret(3));
    EXPECT_EQ(spans[0].style.role, MdRole::syntax);
    EXPECT_EQ(spans[0].style.headingLevel, 2);
    EXPECT_EQ(buildMarkdownSpans("## Title", caret(6))[0].style.role, MdRole::hiddenMarker);

    // Behind a quote marker the task syntax is not recognised, so no segment may carry a checkbox.
    spans = buildMarkdownSpans("> - [ ] not a task", caret(99));
    EXPECT_EQ(spans[0].kind, MdPlaceholder::quoteBar);
    for (const auto& seg : spans)
        EXPECT_NE(seg.kind, MdPlaceholder::todoGlyph);

    spans = buildMarkdownSpans("- [x] done", caret(99));
    EXPECT_EQ(spans[0].kind, MdPlaceholder::todoGlyph);
    EXPECT_TRUE(spans[0].checked);
    EXPECT_EQ(spans.back().style.role, MdRole::doneTask);
    EXPECT_EQ(buildMarkdownSpans("- [ ] open", caret(2))[0].style.role, MdRole::syntax);
    // The task marker "- [ ] " is six units long. Unlike with a heading, a caret right behind it
    // does not reveal it; only one inside, as at 2 above, does.
    EXPECT_EQ(buildMarkdownSpans("- [ ] open", caret(6))[0].kind, MdPlaceholder::todoGlyph);
    EXPECT_EQ(buildMarkdownSpans("1) x", {})[0].style.role, MdRole::base);
}

TEST(MarkdownSpans, InlineMarkersRevealWhereTheCaretTouches) {
    const std::string text = "a **bold** b";
    // The markers lie at 2 to 3 and 8 to 9, the bold word at 4 to 7. A caret at 6 touches neither
    // marker, so both stay hidden.
    auto spans = buildMarkdownSpans(text, caret(6));
    EXPECT_EQ(segmentAt(spans, 2)->style.role, MdRole::hiddenMarker);
    EXPECT_EQ(segmentAt(spans, 8)->style.role, MdRole::hiddenMarker);
    EXPECT_TRUE(segmentAt(spans, 5)->style.bold);
    // At 4 the caret touches the end of the opening marker. Only that one is revealed; the closing
    // one of the same pair stays hidden.
    spans = buildMarkdownSpans(text, caret(4));
    EXPECT_EQ(segmentAt(spans, 2)->style.role, MdRole::syntax);
    EXPECT_EQ(segmentAt(spans, 8)->style.role, MdRole::hiddenMarker);
    // The third argument keeps markers hidden even where the caret touches them. Index 1 is the
    // opening marker, behind the plain "a ".
    EXPECT_EQ(buildMarkdownSpans(text, caret(4), true)[1].style.role, MdRole::hiddenMarker);

    // Underscores inside a word do not start emphasis; offset 6 is the "c" of "case".
    EXPECT_FALSE(segmentAt(buildMarkdownSpans("snake_case_word", {}), 6)->style.italic);
    EXPECT_TRUE(segmentAt(buildMarkdownSpans("an _em_ word", caret(0)), 4)->style.italic);
    // Two stars open but only one closes. The first star stays plain text and the second pairs
    // with the last, so the word is italic and not bold.
    spans = buildMarkdownSpans("**word*", caret(0));
    EXPECT_EQ(segmentAt(spans, 0)->style.role, MdRole::base);
    EXPECT_TRUE(segmentAt(spans, 3)->style.italic);
    EXPECT_EQ(segmentAt(buildMarkdownSpans("x $$m$$", caret(0)), 4)->style.role, MdRole::math);
}

TEST(MarkdownSpans, LinksCollapseAwayFromTheCaret) {
    const std::string link = "see [site](https://a.org/(x)) end";
    auto spans = buildMarkdownSpans(link, caret(0));
    // The link covers units 4 to 28 and its label starts at 5, where the chip sits. The other
    // units, such as 12 in the address, become ghosts that keep their positions.
    const auto* chip = segmentAt(spans, 5);
    ASSERT_EQ(chip->kind, MdPlaceholder::linkChip);
    // The address contains a pair of brackets of its own, so it ends at the matching closing
    // bracket and not at the first one.
    EXPECT_EQ(chip->linkAddress, "https://a.org/(x)");
    EXPECT_EQ(chip->linkLabel, "site");
    EXPECT_EQ(segmentAt(spans, 12)->kind, MdPlaceholder::collapsedGhost);
    // The link opens up from one unit before its "[" (3) to right behind its ")" (29). At 30 the
    // caret has left it and the chip is back.
    EXPECT_EQ(segmentAt(buildMarkdownSpans(link, caret(3)), 5)->style.role, MdRole::rawLinkLabel);
    EXPECT_EQ(segmentAt(buildMarkdownSpans(link, caret(29)), 5)->style.role, MdRole::rawLinkLabel);
    EXPECT_EQ(segmentAt(buildMarkdownSpans(link, caret(30)), 5)->kind, MdPlaceholder::linkChip);

    spans = buildMarkdownSpans("[[Label|Target Note]]", caret(0));
    // A wiki link stays collapsed even with the caret at its start, and its label is drawn unit by
    // unit, not as one chip.
    EXPECT_EQ(segmentAt(spans, 2)->kind, MdPlaceholder::wikiLinkChar);
    EXPECT_EQ(segmentAt(spans, 2)->target, "Target Note");
    EXPECT_EQ(segmentAt(spans, 7)->kind, MdPlaceholder::collapsedGhost);
    // Blanks around the name are not part of the target.
    EXPECT_EQ(segmentAt(buildMarkdownSpans("[[ Plain ]]", {}), 3)->target, "Plain");
}

TEST(MarkdownSpans, CaretSkipsCollapsedTargets) {
    const std::string text = "[[Label|Target]] x";  // "|" at 7, target 8..14, "]]" at 14
    // The second argument is the old selection, the third the new one. The direction of the step
    // decides the side: going right from 7 lands behind the target at 14, going left from 14 lands
    // before the "|" at 7.
    EXPECT_EQ(adjustMarkdownCaret(text, caret(7), caret(8)).base, 14);
    EXPECT_EQ(adjustMarkdownCaret(text, caret(14), caret(13)).base, 7);
    EXPECT_EQ(adjustMarkdownCaret(text, caret(3), caret(4)).base, 4);
    const MdSelection range{8, 10};
    // A selection that is not collapsed is left as it is, even with an end inside the target.
    EXPECT_EQ(adjustMarkdownCaret(text, caret(7), range).extent, 10);
}

TEST(MarkdownSpans, TaskToggle) {
    // The offset is the start of the task's line in the whole text, here 2, right after "a" and
    // the line break. Nothing but the mark changes; the missing blank in the next case stays
    // missing.
    EXPECT_EQ(toggleTodoAt("a\n- [ ] buy", 2, false), "a\n- [x] buy");
    EXPECT_EQ(toggleTodoAt("- [X]buy", 0, true), "- [ ]buy");
    // The last argument is the state the checkbox was drawn with. If the text no longer agrees,
    // there is no result, so a late tap does not flip the box the wrong way.
    EXPECT_EQ(toggleTodoAt("- [ ] buy", 0, true), std::nullopt);  // changed since drawing
    EXPECT_EQ(toggleTodoAt("- [", 0, false), std::nullopt);
}

}  // namespace
}  // namespace kestrova::home
