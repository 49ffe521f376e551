// Random edit sequences against two simple models: a mirror of block ids patched only through
// the change events (as a view patches its rows), and a plain string that every text edit
// changes the way a text buffer would. After each step both must match the document, and
// undoing everything must give back the very first blocks.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "core/text/utf.h"
#include "document/format_commands.h"
#include "document/key_actions.h"
#include "edit_fixture.h"

namespace kestrova::thought_editor {
namespace {

using namespace testing;

// The document as a text buffer shows it: block texts joined by line feeds, U+FFFC for other
// blocks.
std::u16string bufferText(const Document& doc) {
    std::u16string out;
    for (std::size_t i = 0; i < doc.size(); ++i) {
        // The line feed goes between blocks, not after each: "ab", an image and "c" give "ab\n",
        // U+FFFC, "\nc".
        if (i > 0) {
            out += u'\n';
        }
        out +=
            doc.at(i)->isTextBlock() ? doc.at(i)->text.text : std::u16string(1, kPlaceholderChar);
    }
    return out;
}

// Ties the two models to one editor. The mirror is filled from the document once and from then on
// changes only in the listener, while the buffer is changed by the test itself, next to each edit.
struct Harness {
    explicit Harness(std::vector<BlockPtr> blocks) : f(std::move(blocks)) {
        for (const auto& b : f.editor.document().blocks()) {
            mirror.push_back(b->id);
        }
        // The listener keeps a pointer to this object, so a Harness must stay where it was built
        // and not be copied or moved.
        f.editor.addListener([this](const std::vector<ChangeEvent>& events) {
            // Events are applied in the order they come, and each index refers to the list as the
            // events before it left it. A failed ASSERT leaves only this listener; the test then
            // fails on comparing the mirror with the document.
            for (const auto& e : events) {
                switch (e.type) {
                    case ChangeType::NodeInserted:
                        // An index equal to the size is allowed here because it appends. Removal
                        // and change must point at an existing row, so they use a strict limit.
                        ASSERT_LE(e.index, mirror.size());
                        mirror.insert(mirror.begin() + static_cast<std::ptrdiff_t>(e.index),
                                      e.nodeId);
                        break;
                    case ChangeType::NodeRemoved:
                        ASSERT_LT(e.index, mirror.size());
                        ASSERT_EQ(mirror[e.index], e.nodeId);
                        mirror.erase(mirror.begin() + static_cast<std::ptrdiff_t>(e.index));
                        break;
                    // The content of a block doesn't show in the mirror, so only index and id are
                    // checked.
                    case ChangeType::NodeChanged:
                        ASSERT_LT(e.index, mirror.size());
                        ASSERT_EQ(mirror[e.index], e.nodeId);
                        break;
                    case ChangeType::SelectionChanged:
                        break;
                }
            }
        });
        buffer = bufferText(f.editor.document());
    }
    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        for (const auto& b : f.editor.document().blocks()) {
            out.push_back(b->id);
        }
        return out;
    }
    // Buffer offset of a block's start.
    std::size_t start(std::size_t block) const {
        std::size_t at = 0;
        for (std::size_t i = 0; i < block; ++i) {
            // Adds one for the line feed after each earlier block. With "ab" and an image in
            // front, the third block starts at 3 + 2 = 5.
            at += (f.at(i)->isTextBlock() ? f.at(i)->text.length() : 1) + 1;
        }
        return at;
    }

    EditFixture f;
    std::vector<std::string> mirror;
    std::u16string buffer;
};

TEST(EditProperty, EventsPatchAMirrorAndTextEditsActLikeABuffer) {
    // The last but one is an emoji: four bytes in UTF-8 but two UTF-16 units. Together with the
    // accented letter it shows up any mix of byte and unit offsets.
    const std::vector<std::string> words{"a", "bc", " ", "d\xC3\xA9", "\xF0\x9F\x98\x80", "xyz"};
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        // Plain modulo is used because the output of the standard distribution classes differs
        // between libraries. The argument must not be 0, so lengths are passed with one added,
        // which also lets the end of the text be chosen.
        auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
        Harness h({para("first line"), task("a task", false, 1), image(), listItem("item"),
                   para("last")});
        // A copy of the block pointers, kept for the comparison after everything is undone.
        const auto initial = h.f.editor.document().blocks();
        for (int step = 0; step < 120; ++step) {
            const auto& doc = h.f.editor.document();
            const std::size_t bi = pick(doc.size());
            // Held by its own pointer, because the edit may take this block out of the document
            // while its id is still needed.
            const BlockPtr b = doc.at(bi);
            const std::size_t len = b->text.length();
            std::size_t off = pick(len + 1);
            // Never inside a surrogate pair.
            if (off > 0 && off < len && b->text.text[off - 1] >= 0xD800 &&
                b->text.text[off - 1] <= 0xDBFF) {
                // An emoji at units 3 and 4 with offset 4 gives offset 3, in front of the whole
                // pair.
                --off;
            }
            // Worked out before the edit, since start reads the current document.
            const std::size_t at = h.start(bi) + off;
            // Values 0 and 1 both insert text, which makes typing twice as likely as each other
            // edit. 7 is undo and 8 is redo.
            auto op = pick(9);
            if (!b->isTextBlock() && op <= 6) {
                op = 7;  // text edits go to text blocks
            }
            switch (op) {
                case 0:
                case 1: {
                    const std::string& w = words[pick(words.size())];
                    if (w == " ") {
                        break;  // a typed space may run a markdown shortcut: not a plain buffer
                                // edit
                    }
                    h.f.editor.execute(request<InsertTextRequest>([&](InsertTextRequest& r) {
                        r.position = {b->id, off};
                        r.text = w;
                    }));
                    h.buffer.insert(at, text::toUtf16(w));
                    break;
                }
                case 2:
                    h.f.editor.execute(request<SplitBlockRequest>([&](SplitBlockRequest& r) {
                        r.position = {b->id, off};
                    }));
                    h.buffer.insert(at, u"\n");
                    break;
                case 3:
                    // With a text block in front, merging means no more than deleting the line
                    // feed between the two. In other cases the step does nothing.
                    if (bi > 0 && doc.at(bi - 1)->isTextBlock()) {
                        const std::size_t lineFeed = h.start(bi) - 1;
                        h.f.editor.execute(request<MergeBackwardRequest>(
                            [&](MergeBackwardRequest& r) { r.nodeId = b->id; }));
                        h.buffer.erase(lineFeed, 1);
                    }
                    break;
                case 4: {
                    // A range from here to somewhere in a later (or the same) block.
                    const std::size_t bj = bi + pick(std::min<std::size_t>(3, doc.size() - bi));
                    // The range ends at most two blocks further on and never past the last one:
                    // from block 3 of 5 it can reach 3 or 4.
                    const BlockPtr e = doc.at(bj);
                    if (!e->isTextBlock()) {
                        break;
                    }
                    // In the same block the end is picked from the start offset onwards, so the
                    // range never runs backwards.
                    std::size_t eoff =
                        bj == bi ? off + pick(len - off + 1) : pick(e->text.length() + 1);
                    if (eoff > 0 && eoff < e->text.length() && e->text.text[eoff - 1] >= 0xD800 &&
                        e->text.text[eoff - 1] <= 0xDBFF) {
                        // The end moves forward so that the whole pair is deleted. It stays within
                        // the text because it was below the length.
                        ++eoff;
                    }
                    const std::size_t end = h.start(bj) + eoff;
                    h.f.editor.execute(request<DeleteContentRequest>([&](DeleteContentRequest& r) {
                        r.start = {b->id, off};
                        r.end = {e->id, eoff};
                    }));
                    // Blocks inside the range go too, an image as its single U+FFFC with the line
                    // feeds around it.
                    h.buffer.erase(at, end - at);
                    break;
                }
                case 5:
                    // Formatting must not change any characters, so the buffer is left alone here
                    // and in the next case, and the comparison below proves it.
                    h.f.caret(bi, off);
                    applyFormatCommand(h.f.editor,
                                       FormatCommand::of(pick(2) ? FormatCommand::Kind::ToggleTask
                                                                 : FormatCommand::Kind::Indent));
                    break;
                case 6:
                    h.f.select(bi, 0, bi, len);
                    applyFormatCommand(h.f.editor, FormatCommand::inlineStyle(Attribution::bold()));
                    break;
                case 7:
                    h.f.editor.undo();
                    // The buffer keeps no history, so it is read anew after undo and redo. The
                    // mirror is not: it has to follow through the events alone.
                    h.buffer = bufferText(h.f.editor.document());
                    break;
                default:
                    h.f.editor.redo();
                    h.buffer = bufferText(h.f.editor.document());
                    break;
            }
            ASSERT_EQ(h.mirror, h.ids()) << "seed " << seed << " step " << step;
            // Both sides are turned into UTF-8 so that a failure prints readable text.
            ASSERT_EQ(text::fromUtf16(h.buffer), text::fromUtf16(bufferText(h.f.editor.document())))
                << "seed " << seed << " step " << step;
        }
        while (h.f.editor.canUndo()) {
            h.f.editor.undo();
        }
        // The entries are pointers, so undo must bring back the very same block objects and not
        // just equal ones.
        EXPECT_EQ(h.f.editor.document().blocks(), initial) << "seed " << seed;
        ASSERT_EQ(h.mirror, h.ids());
    }
}

// Random keys at random carets and selections over every kind of block: the mirror keeps
// matching, ids stay unique, the document never empties, and undo takes everything back.
TEST(EditProperty, RandomKeysKeepTheDocumentWholeAndUndoable) {
    const std::vector<KeyChord> chords{
        {keys::kReturn, false, false, false, false},
        {keys::kReturn, false, true, false, false},
        {keys::kBackSpace, false, false, false, false},
        {keys::kDelete, false, false, false, false},
        {keys::kTab, false, false, false, false},
        {keys::kIsoLeftTab, false, true, false, false},
        {'b', true, false, false, false},
        {'l', true, false, false, false},
        {'2', true, false, false, false},
        {'X', true, true, false, false},
    };
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
        // Text blocks of several types stand between an image and a rule, so keys also meet blocks
        // without text. The buffer is not followed in this test.
        Harness h({para("Title", "header1"), task("task", true, 2), image(), listItem("item", true),
                   para("let x = 1;\n", "code"), rule(), para("end", "blockquote")});
        const auto initial = h.f.editor.document().blocks();
        for (int step = 0; step < 150; ++step) {
            const auto& doc = h.f.editor.document();
            const std::size_t a = pick(doc.size());
            // About two times in three both ends are in one block. Otherwise the second end may
            // come before the first, which gives backward selections too.
            const std::size_t b = pick(3) == 0 ? pick(doc.size()) : a;
            auto offsetIn = [&](std::size_t i) {
                const auto& blk = doc.at(i);
                // A block without text has two positions, 0 and 1.
                return blk->isTextBlock() ? pick(blk->text.length() + 1) : pick(2);
            };
            h.f.select(a, offsetIn(a), b, offsetIn(b));
            const auto action =
                resolveKeyAction(chords[pick(chords.size())],
                                 caretContextFor(h.f.editor.document(), *h.f.editor.selection()));
            // A chord may mean nothing at this place; the checks then show that selecting alone
            // left the blocks as they were.
            if (action) {
                performKeyAction(h.f.editor, *action);
            }
            const auto ids = h.ids();
            ASSERT_EQ(h.mirror, ids) << "seed " << seed << " step " << step;
            // An empty document would also make the next pick divide by zero.
            ASSERT_FALSE(ids.empty());
            // A set drops duplicates, so a smaller size means that two blocks share an id.
            ASSERT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
        }
        while (h.f.editor.canUndo()) {
            h.f.editor.undo();
        }
        EXPECT_EQ(h.f.editor.document().blocks(), initial) << "seed " << seed;
    }
}

}  // namespace
}  // namespace kestrova::thought_editor
