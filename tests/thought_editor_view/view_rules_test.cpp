// The headless rules of the document view: buffer characters and offsets of a block, the line
// diff, which links open where, the clipboard guard and the task check box's requests.
#include <gtest/gtest.h>

#include "document/note_edit_commands.h"
#include "features/thought_editor/view/block_text.h"
#include "features/thought_editor/view/clipboard_guard.h"
#include "features/thought_editor/view/link_policy.h"
#include "features/thought_editor/view/task_check_state.h"

namespace kestrova::thought_editor::view {
namespace {

TEST(BlockText, OffsetsCountCodePointsAndSurrogatePairsOnce) {
    // "a😀b": the emoji is two UTF-16 units and one buffer character.
    const std::u16string text = u"a\U0001F600b";
    struct Case {
        std::size_t utf16;
        std::size_t chars;
    };
    // Offset 3 lies past both halves of the surrogate pair, so it maps to 2 characters. Offset 99
    // is past the end and is clamped to 3; the way back is skipped for it, because 3 characters
    // give 4, not 99.
    for (const auto& c : {Case{0, 0}, Case{1, 1}, Case{3, 2}, Case{4, 3}, Case{99, 3}}) {
        EXPECT_EQ(utf16ToChars(text, c.utf16), c.chars) << c.utf16;
        if (c.utf16 <= text.size()) {
            EXPECT_EQ(charsToUtf16(text, c.chars), c.utf16) << c.chars;
        }
    }
    // One element per code point: 3 here, although the UTF-16 text holds 4 units.
    EXPECT_EQ(bufferChars(AttributedText(text)).size(), 3u);
}

TEST(BlockText, InnerLineBreaksAndPlaceholdersKeepOneCharacterEach) {
    AttributedText text = AttributedText::fromUtf8("one\ntwo");
    text.appendPlaceholder(MathPlaceholder{"x^2", false});
    const auto chars = bufferChars(text);
    // Seven characters from "one\ntwo" and one for the formula. The size is asserted because
    // indexes 3 and 7 are read next.
    ASSERT_EQ(chars.size(), 8u);
    EXPECT_EQ(chars[3], kInnerLineBreak);
    EXPECT_EQ(chars[7], kAnchorChar);
    // The way back must restore the model's own text, with the line break and the placeholder as
    // the model stores them.
    EXPECT_EQ(modelTextOf(chars), text.text);
    // Sequences of two, four and three UTF-8 bytes survive the round trip, the Unicode line
    // separator included.
    EXPECT_EQ(toUtf8(fromUtf8("é😀\u2028")), "é😀\u2028");
}

TEST(BlockText, DiffFindsTheOneChangedStretch) {
    struct Case {
        std::u32string before, after;
        std::size_t start, removed;
        std::u32string inserted;
    };
    // The shared prefix is taken first, then the shared suffix of what is left. "hello" to "help"
    // keeps "hel" and swaps "lo" for "p"; "aaa" to "aaaa" puts the new letter at 3, the end of the
    // prefix, though any position would give the same text.
    const Case cases[] = {
        {U"hello", U"hello", 5, 0, U""}, {U"hello", U"help", 3, 2, U"p"},
        {U"", U"abc", 0, 0, U"abc"},     {U"abc", U"", 0, 3, U""},
        {U"aaa", U"aaaa", 3, 0, U"a"},   {U"abcd", U"aXd", 1, 2, U"X"},
        {U"ab", U"ba", 0, 1, U"b"},  // "ab" → "ba": keep the shared prefix only where it holds
    };
    for (const auto& c : cases) {
        const auto patch = diffChars(c.before, c.after);
        std::u32string applied = c.before;
        applied.replace(patch.start, patch.removed, patch.inserted);
        EXPECT_EQ(applied, c.after);
        // replace() cuts an overlong count at the end of the string, so a removed count that is
        // too large could still produce the right text. This bound catches it.
        EXPECT_LE(patch.removed, c.before.size());
        if (c.before != U"ab") {
            EXPECT_EQ(patch.start, c.start);
            EXPECT_EQ(patch.removed, c.removed);
            EXPECT_EQ(patch.inserted, c.inserted);
        }
    }
}

TEST(LinkPolicy, OnlyWebAndMailOpenOutsideAndUnknownSchemesAskFirst) {
    struct Case {
        const char* url;
        LinkOpening opening;
    };
    // The scheme is matched without regard to case, and one that is not listed falls to askFirst.
    // An address with no scheme also asks when it is passed in as written; only a blank one is
    // ignored.
    for (const auto& c : {
             Case{"https://example.org/a", LinkOpening::external},
             Case{"HTTP://example.org", LinkOpening::external},
             Case{"mailto:someone@example.org", LinkOpening::external},
             Case{"kestrova://thought/12", LinkOpening::internal},
             Case{"kestro-citation://3", LinkOpening::internal},
             Case{"kestrova-media://asset/abc", LinkOpening::internal},
             Case{"file:///etc/passwd", LinkOpening::askFirst},
             Case{"javascript:alert(1)", LinkOpening::askFirst},
             Case{"ssh://host", LinkOpening::askFirst},
             Case{"example.org", LinkOpening::askFirst},
             Case{"  ", LinkOpening::ignore},
         }) {
        EXPECT_EQ(linkOpeningFor(c.url), c.opening) << c.url;
    }
}

// A link written without a scheme opens as mail or as a web address, never as a bare word the
// desktop cannot open.
TEST(LinkPolicy, AnAddressWithoutASchemeOpensAsMailOrWeb) {
    struct Case {
        const char* url;
        const char* opened;
    };
    // Surrounding spaces are dropped before the scheme is added, and the address with an "@"
    // becomes mail. An address that already has a scheme comes back unchanged, so a file address
    // still asks first.
    for (const auto& c : {
             Case{"example.org/a", "https://example.org/a"},
             Case{" someone@example.org ", "mailto:someone@example.org"},
             Case{"https://example.org", "https://example.org"},
             Case{"mailto:a@b.org", "mailto:a@b.org"},
             Case{"kestrova://thought/12", "kestrova://thought/12"},
             Case{"file:///etc/passwd", "file:///etc/passwd"},
         }) {
        EXPECT_EQ(openableLinkAddress(c.url), c.opened) << c.url;
        EXPECT_NE(linkOpeningFor(openableLinkAddress(c.url)), LinkOpening::ignore);
    }
    // The order matters: "example.org" asks first on its own, but opens outside once it has been
    // completed to an https address.
    EXPECT_EQ(linkOpeningFor(openableLinkAddress("example.org")), LinkOpening::external);
    EXPECT_EQ(linkOpeningFor(openableLinkAddress("me@example.org")), LinkOpening::external);
}

TEST(ClipboardGuard, LockedContentNeverReachesTheClipboard) {
    Document doc({makeParagraph(AttributedText::fromUtf8("secret words"), "paragraph", "p1")});
    // Offsets 0 to 6 of "secret words" cover just "secret".
    const DocumentSelection all{{"p1", 0}, {"p1", 6}};
    auto open = clipboardContentFor(doc, all, false);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->text, "secret");
    EXPECT_NE(open->html.find("data-kestrova-document"), std::string::npos);
    // The same selection that gave content above gives none when the last argument is true, so the
    // flag alone decides here.
    EXPECT_FALSE(clipboardContentFor(doc, all, true));
    // A collapsed selection, or one with an end in a block the document does not have, gives no
    // content at all rather than empty text.
    EXPECT_FALSE(clipboardContentFor(doc, DocumentSelection::collapsed({"p1", 2}), false));
    EXPECT_FALSE(clipboardContentFor(doc, {{"gone", 0}, {"p1", 2}}, false));
}

TEST(TaskCheckBoxDrawing, MarkAndCrossFollowTheirProgress) {
    EXPECT_TRUE(taskCheckMarkPath(0, 18, 18).empty());
    // The points are scaled to the 18 by 18 box. At 0.45 the path has its start and its corner,
    // with the corner at x = 0.43 * 18 = 7.74; the third point belongs to the long leg.
    const auto half = taskCheckMarkPath(0.45, 18, 18);
    ASSERT_EQ(half.size(), 2u);
    EXPECT_NEAR(half[1].x, 0.43 * 18, 1e-9);  // the short leg is complete at 45 %
    const auto full = taskCheckMarkPath(1, 18, 18);
    ASSERT_EQ(full.size(), 3u);
    EXPECT_NEAR(full[2].y, 0.32 * 18, 1e-9);
    // The second stroke starts later than the first: at 0.2 it is still exactly 0, and at 1 both
    // are complete.
    EXPECT_EQ(taskCancelCrossFractions(0.2).second, 0.0);
    EXPECT_EQ(taskCancelCrossFractions(1).first, 1.0);
    EXPECT_EQ(taskCancelCrossFractions(1).second, 1.0);
}

}  // namespace
}  // namespace kestrova::thought_editor::view
