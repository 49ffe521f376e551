// The routed note page without a database: a stored row is shown editable, typing marks it
// unsaved, and a click below the text continues the note (a new paragraph after code).
#include "features/thought_editor/view/ui/thought_editor_page.h"
#include "view_fixture.h"

namespace kestrova::thought_editor::view {
namespace {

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
    EXPECT_EQ(view->editor().document().size(), before + 1);
    EXPECT_TRUE(page.hasUnsavedChanges());
    auto buffer = view->get_buffer();
    buffer->insert_interactive_at_cursor("more");
    EXPECT_EQ(view->editor().document().blocks().back()->text.toUtf8(), "more");
}

}  // namespace
}  // namespace kestrova::thought_editor::view
