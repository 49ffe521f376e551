// The routed note page without a database: a stored row is shown editable, typing marks it
// unsaved, and a click below the text continues the note (a new paragraph after code).
#include <gtkmm/clipboard.h>

#include "../notes/notes_test_support.h"
#include "features/thought_editor/view/ui/thought_editor_page.h"
#include "view_fixture.h"

namespace kestrova::thought_editor::view {
namespace {

TEST(ThoughtEditorPage, ASensitiveNoteIsNotCopiedWhileTheVaultHidesIt) {
    if (!design::gallery::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    bool hidden = true;
    ThoughtEditorPage page(nullptr, 3, false, [&hidden] { return hidden; });
    db::Thought row;
    row.id = 3;
    row.body = "secret code 1234";
    row.bodyFormat = "markdown";
    row.isSensitive = true;
    page.showThought(row);
    DocumentView& view = *page.documentView();
    auto clipboard = Gtk::Clipboard::get();
    clipboard->set_text("before");
    view.get_buffer()->select_range(view.get_buffer()->begin(), view.get_buffer()->end());
    g_signal_emit_by_name(view.gobj(), "copy-clipboard");
    EXPECT_EQ(clipboard->wait_for_text(), "before");
    hidden = false;
    g_signal_emit_by_name(view.gobj(), "copy-clipboard");
    EXPECT_EQ(clipboard->wait_for_text(), "secret code 1234");
}

TEST(ThoughtEditorPage, ShowsAStoredNoteEditableAndContinuesItBelowCode) {
    if (!design::gallery::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    ThoughtEditorPage page(nullptr, 7);
    db::Thought row;
    row.id = 7;
    row.body = "# Plan\n\n- [ ] call [Ana](https://example.org)\n\n```\ncode\n```\n";
    row.bodyFormat = "markdown";
    page.showThought(row);
    DocumentView* view = page.documentView();
    ASSERT_NE(view, nullptr);
    const Document& doc = view->editor().document();
    EXPECT_EQ(testing::expectedBufferText(doc),
              view->get_buffer()->get_slice(view->get_buffer()->begin(), view->get_buffer()->end(),
                                            true));
    ASSERT_GE(doc.size(), 3u);
    EXPECT_EQ(doc.at(1)->kind, BlockKind::Task);
    EXPECT_FALSE(page.hasUnsavedChanges());

    const std::size_t before = doc.size();
    page.tapBelowDocument();
    EXPECT_TRUE(page.hasUnsavedChanges());
    EXPECT_EQ(view->editor().document().size(), before + 1);
    EXPECT_TRUE(page.hasUnsavedChanges());
    auto buffer = view->get_buffer();
    buffer->insert_interactive_at_cursor("more");
    EXPECT_EQ(view->editor().document().blocks().back()->text.toUtf8(), "more");
}

}  // namespace
}  // namespace kestrova::thought_editor::view

namespace kestrova::thought_editor::view {
namespace {

// Through the notes repository over a real (in-memory) database: the page loads the note,
// and a typed character reaches the stored body forms.
TEST(ThoughtEditorPage, LoadsANoteAndSavesTheEditedBody) {
    if (!design::gallery::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    auto database = notes::testing::openTestDatabase();
    auto repository = std::make_shared<notes::ThoughtsRepository>(*database);
    notes::NewThoughtFields fields;
    fields.body = "- [ ] call Ana\n\nSee [site](https://example.org)\n";
    const auto id = notes::testing::wait(repository->create("Plan", fields));
    {
        ThoughtEditorPage page(repository, id);
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return page.documentView() != nullptr; }, 5000));
        DocumentView& view = *page.documentView();
        const Document& doc = view.editor().document();
        ASSERT_GE(doc.size(), 2u);
        EXPECT_EQ(doc.at(0)->kind, BlockKind::Task);
        EXPECT_EQ(EditorTagTable::linkAt(view.get_buffer()->get_iter_at_line_offset(1, 5)),
                  "https://example.org");
        auto buffer = view.get_buffer();
        buffer->insert_interactive(buffer->get_iter_at_line_offset(0, 1 + 8), "x");
        EXPECT_TRUE(page.hasUnsavedChanges());
        EXPECT_EQ(view.editor().document().at(0)->text.toUtf8(), "call Anax");
        page.saveNow();
    }
    // The save runs on the database worker after the page is gone.
    std::optional<db::Thought> row;
    gtk_test::pumpUntil(
        [&] {
            row = notes::testing::wait(repository->getThoughtById(id));
            return row && row->bodyJson && row->bodyJson->find("Anax") != std::string::npos;
        },
        5000);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->bodyFormat, "superdoc");
    ASSERT_TRUE(row->bodyJson);
    EXPECT_NE(row->bodyJson->find("call Anax"), std::string::npos) << *row->bodyJson << row->body;
    EXPECT_NE(row->body.find("- [ ] call Anax"), std::string::npos);
    repository->dispose();
}

}  // namespace
}  // namespace kestrova::thought_editor::view
