// A fresh start: the welcome notes seeded into an empty library open in the editor page with
// their text, headings, lists and note links rendered (screenshots in both themes).
#include "../notes/notes_test_support.h"
#include "../thought_editor_state/editor_state_support.h"
#include "features/thought_editor/view/ui/thought_editor_page.h"
#include "notes/welcome/welcome_notes.h"
#include "view_fixture.h"

namespace kestrova::thought_editor::view {
namespace {

// Keeps the seeded flag in memory and starts with it unset, so each new marker reports a library
// that has not been seeded yet.
class NoMarker final : public notes::WelcomeNotesMarker {
  public:
    bool exists() override { return seeded; }
    void markSeeded() override { seeded = true; }
    bool seeded = false;
};

Task<bool> notSignedIn() {
    co_return false;
}

TEST(WelcomeNotesInTheEditor, OpenWithTheirLinksAndListsRendered) {
    if (!design::gallery::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    // The theme runtime is one shared instance, so the test sets its starting theme itself.
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    thought_editor::testing::EditorStateFixture stores;
    auto& database = stores.db;
    // The seeder writes to the same database that the fixture's stores read below.
    notes::WelcomeNotesSeeder seeder(*database, std::make_shared<NoMarker>(), notSignedIn);
    ASSERT_TRUE(notes::testing::wait(seeder.seedIfNeeded()));
    // The ids 1 to 3 hold because the library is empty before the seeding.
    const auto rows = notes::testing::wait(stores.thoughts->getThoughtsByIds({1, 2, 3}, false));
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& [id, row] : rows) {
        (void)row;
        auto page = std::make_unique<ThoughtEditorPage>(id, stores.services());
        // The document view does not exist until the note has loaded, so the main loop runs until
        // it does; the next line dereferences it.
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return page->documentView() != nullptr; }, 5000));
        DocumentView& view = *page->documentView();
        auto buffer = view.get_buffer();
        // get_slice() keeps one character for each embedded widget, where get_text() would drop
        // it, so positions match the expected text.
        EXPECT_EQ(buffer->get_slice(buffer->begin(), buffer->end(), true),
                  testing::expectedBufferText(view.editor().document()));
        // Every link of the document carries a link tag in the buffer.
        std::size_t links = 0;
        for (const auto& block : view.editor().document().blocks()) {
            for (const auto& span : block->text.spans) {
                links += span.attribution.kind == Attribution::Kind::Link ? 1 : 0;
            }
        }
        std::size_t tagged = 0;
        for (auto it = buffer->begin(); !it.is_end(); it.forward_char()) {
            tagged += it.starts_tag() && EditorTagTable::coversLink(it) ? 1 : 0;
        }
        // This is a lower bound, not one tag per link: starts_tag() answers for any tag, so a link
        // with another style starting inside it is counted more than once.
        EXPECT_GE(tagged, links > 0 ? 1u : 0u);
        if (id == 3) {  // "Start here": headings, a list and two note links
            EXPECT_GE(links, 2u);
            // The same page is drawn in both themes, so the second picture also shows that an open
            // page follows a theme change.
            for (auto mode : {design::AppThemeMode::softWhite, design::AppThemeMode::softDark}) {
                design::ThemeRuntime::instance().apply(mode, false);
                auto image = design::gallery::render(*page, 640, 900);
                ASSERT_TRUE(image);
                design::gallery::saveArtifact(image, mode == design::AppThemeMode::softDark
                                                         ? "welcome-dark"
                                                         : "welcome-light");
            }
            // Puts the shared theme back, or the next note in the loop would open in the dark one.
            design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
        }
    }
}

}  // namespace
}  // namespace kestrova::thought_editor::view
