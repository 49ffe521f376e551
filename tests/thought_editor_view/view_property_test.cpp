// Random edits applied through the view (buffer inserts and deletes as GtkTextView makes them,
// Enter) and through the model (blocks inserted, replaced and removed, formatting, undo, redo):
// after every step the buffer shows exactly the model, and a twin editor that received the same
// edits as plain requests holds the same document.
#include <random>

#include "document/block_edit_requests.h"
#include "document/body_json.h"
#include "document/format_commands.h"
#include "view_fixture.h"

namespace kestrova::thought_editor::view {
namespace {

using testing::ViewFixture;

Document seedDocument() {
    Block cancelled = *makeTask(AttributedText::fromUtf8("task"), false, 0, "t");
    auto image = std::make_shared<Block>();
    image->id = "img";
    image->kind = BlockKind::Image;
    image->url = "https://example.org/a.png";
    AttributedText styled = AttributedText::fromUtf8("styled text");
    styled.addAttribution(Attribution::bold(), 0, 6);
    return Document({makeParagraph(styled, "paragraph", "a"),
                     makeParagraph(AttributedText::fromUtf8("code"), "code", "c"),
                     std::make_shared<Block>(cancelled), image,
                     makeListItem(AttributedText::fromUtf8("item"), false, 0, "l")});
}

TEST_F(ViewFixture, RandomEditsKeepTheBufferEqualToTheModel) {
    open(seedDocument());
    Editor twin(seedDocument());
    installNoteEditHandlers(twin);
    // One clock for both, a second apart per step, so undo grouping cannot differ by timing.
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    editor->setClock([now] { return *now; });
    twin.setClock([now] { return *now; });

    std::mt19937 random(20261217);
    auto pick = [&](std::size_t n) {
        return static_cast<std::size_t>(
            std::uniform_int_distribution<std::size_t>(0, n - 1)(random));
    };
    const std::vector<std::string> words = {"a", "xyz", " ", "é", "😀", "word ", "Ω"};
    auto both = [&](const std::vector<RequestPtr>& requests) {
        editor->execute(requests);
        twin.execute(requests);
    };
    auto buffer = view->get_buffer();
    int nextId = 0;
    for (int step = 0; step < 250; ++step) {
        *now += std::chrono::seconds(1);
        const Document& doc = editor->document();
        // A text block and an offset in it, with the matching buffer iterator.
        std::vector<std::size_t> textBlocks;
        for (std::size_t i = 0; i < doc.size(); ++i) {
            if (doc.at(i)->isTextBlock()) {
                textBlocks.push_back(i);
            }
        }
        const int op = static_cast<int>(pick(9));
        if (op <= 3 && !textBlocks.empty()) {
            const std::size_t index = textBlocks[pick(textBlocks.size())];
            const Block& block = *doc.at(index);
            const std::size_t chars = bufferChars(block.text).size();
            const std::size_t a = pick(chars + 1);
            const int lineStart = buffer->get_iter_at_line(static_cast<int>(index)).get_offset() +
                                  static_cast<int>(prefixLength(block));
            // Split blocks get random ids, so the twin names its own block at the same index.
            const std::string twinId = twin.document().at(index)->id;
            const DocumentPosition pa{twinId, charsToUtf16(block.text.text, a)};
            if (op <= 1) {
                const std::string text = words[pick(words.size())];
                auto r = std::make_shared<InsertTextRequest>();
                r->position = pa;
                r->text = text;
                twin.execute(r);
                buffer->insert_interactive(buffer->get_iter_at_offset(lineStart + int(a)), text);
            } else if (op == 2 && chars > 0) {
                const std::size_t b = std::min(chars, a + 1 + pick(3));
                auto r = std::make_shared<DeleteContentRequest>();
                r->start = pa;
                r->end = {twinId, charsToUtf16(block.text.text, b)};
                twin.execute(r);
                buffer->erase_interactive(buffer->get_iter_at_offset(lineStart + int(a)),
                                          buffer->get_iter_at_offset(lineStart + int(b)));
            } else {
                auto r = std::make_shared<SplitBlockRequest>();
                r->position = pa;
                twin.execute(r);
                buffer->insert_interactive(buffer->get_iter_at_offset(lineStart + int(a)), "\n");
            }
        } else if (op == 4) {
            auto r = std::make_shared<InsertNodeRequest>();
            r->index = pick(doc.size() + 1);
            r->block = pick(3) == 0 ? makeTask(AttributedText::fromUtf8("new task"), false, 0,
                                               "n" + std::to_string(nextId++))
                                    : makeParagraph(AttributedText::fromUtf8("new"), "header2",
                                                    "n" + std::to_string(nextId++));
            both({r});
        } else if (op == 5 && doc.size() > 1) {
            const std::size_t index = pick(doc.size());
            for (Editor* e : {editor.get(), &twin}) {
                auto r = std::make_shared<DeleteNodeRequest>();
                r->nodeId = e->document().at(index)->id;
                e->execute(r);
            }
        } else if (op == 6 && !textBlocks.empty()) {
            const std::size_t index = textBlocks[pick(textBlocks.size())];
            const auto command = pick(2) == 0 ? FormatCommand::heading(1 + int(pick(3)))
                                              : FormatCommand::of(FormatCommand::Kind::ToggleTask);
            for (Editor* e : {editor.get(), &twin}) {
                auto place = std::make_shared<ChangeSelectionRequest>();
                place->selection = DocumentSelection::collapsed({e->document().at(index)->id, 0});
                e->execute(place);
                auto requests = formatRequests(e->document(), e->selection(), command);
                if (!requests.empty()) {
                    e->execute(requests);
                }
            }
        } else if (op == 7) {
            editor->undo();
            twin.undo();
        } else {
            editor->redo();
            twin.redo();
        }
        gtk_test::pump(0);
        ASSERT_EQ(bufferText(), testing::expectedBufferText(editor->document())) << "step " << step;
        ASSERT_EQ(documentToJson(editor->document()), documentToJson(twin.document()))
            << "step " << step;
    }
}

}  // namespace
}  // namespace kestrova::thought_editor::view

namespace kestrova::thought_editor::view {
namespace {

// Random keys through GTK's key path at random carets and selections: Enter, Backspace and
// Delete at block edges, Tab and Shift+Tab, formatting and undo shortcuts, dead keys and plain
// letters. Whatever the key table and the text view make of them, the buffer shows the model.
TEST_F(ViewFixture, RandomKeysKeepTheBufferEqualToTheModel) {
    for (unsigned seed : {7u, 1234u, 99991u}) {
        open(seedDocument());
        std::mt19937 random(seed);
        auto pick = [&](std::size_t n) {
            return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
        };
        const std::vector<std::pair<guint, guint>> keys = {
            {GDK_KEY_a, 0},
            {GDK_KEY_b, 0},
            {GDK_KEY_space, 0},
            {GDK_KEY_Return, 0},
            {GDK_KEY_Return, GDK_SHIFT_MASK},
            {GDK_KEY_BackSpace, 0},
            {GDK_KEY_Delete, 0},
            {GDK_KEY_Tab, 0},
            {GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK},
            {GDK_KEY_b, GDK_CONTROL_MASK},
            {GDK_KEY_i, GDK_CONTROL_MASK},
            {GDK_KEY_z, GDK_CONTROL_MASK},
            {GDK_KEY_z, GDK_CONTROL_MASK | GDK_SHIFT_MASK},
            {GDK_KEY_dead_acute, 0},
            {GDK_KEY_Left, 0},
            {GDK_KEY_Right, GDK_SHIFT_MASK},
        };
        for (int step = 0; step < 200; ++step) {
            const Document& doc = editor->document();
            if (pick(4) == 0 && !doc.empty()) {
                const Block& block = *doc.at(pick(doc.size()));
                const std::size_t length = block.isTextBlock() ? block.text.length() : 1;
                const std::size_t a = pick(length + 1);
                const std::size_t b = pick(3) == 0 ? pick(length + 1) : a;
                // Keep surrogate pairs whole: the caret never stands inside one.
                select({block.id, charsToUtf16(block.text.text, utf16ToChars(block.text.text, a))},
                       {block.id, charsToUtf16(block.text.text, utf16ToChars(block.text.text, b))});
            }
            const auto [keyval, state] = keys[pick(keys.size())];
            key(keyval, state);
            gtk_test::pump(0);
            ASSERT_EQ(bufferText(), testing::expectedBufferText(editor->document()))
                << "seed " << seed << " step " << step;
        }
        TearDown();
    }
}

}  // namespace
}  // namespace kestrova::thought_editor::view
