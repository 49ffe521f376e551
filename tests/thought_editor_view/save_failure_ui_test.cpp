// Typing into a note whose database refuses writes: the page turns its saving badge into "Not
// saved" at once, its details say why and where the copy is, and "Try again" saves once the
// database takes writes again.
#include <gdk/gdkkeysyms.h>

#include "core/platform/app_directories.h"
#include "page_fixture.h"

namespace kestrova::thought_editor::view {
namespace {

class SaveFailurePage : public PageFixture {
  protected:
    void SetUp() override {
        PageFixture::SetUp();
        folder = std::filesystem::temp_directory_path() /
                 ("kv-save-failure-ui-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        AppDirectoryOverrides overrides;
        overrides.applicationSupport = folder;
        dirs.emplace(overrides);
    }
    void TearDown() override {
        PageFixture::TearDown();
        wait(pending->unsaved().settled());
        dirs.reset();
        std::filesystem::remove_all(folder);
    }
    void readOnly(bool on) {
        wait(db->customStatement(on ? "PRAGMA query_only = 1" : "PRAGMA query_only = 0"));
    }
    void typeKeys(const std::string& ascii) {
        for (char c : ascii) {
            key(view(), gdk_unicode_to_keyval(static_cast<unsigned char>(c)));
        }
    }

    std::filesystem::path folder;
    std::optional<ScopedAppDirectories> dirs;
};

TEST_F(SaveFailurePage, TypingIntoAReadOnlyDatabaseShowsNotSavedAndTryAgainSaves) {
    const auto id = createNote("Diary\nmonday");
    auto& p = open(id);
    readOnly(true);
    view().grab_focus();
    auto buffer = view().get_buffer();
    auto end = buffer->get_iter_at_line(0);
    end.forward_to_line_end();
    buffer->place_cursor(end);
    typeKeys(" rain");
    EXPECT_EQ(p.state().document().at(0)->text.toUtf8(), "monday rain");
    EXPECT_FALSE(p.saveFailureBadge().get_reveal_child());

    advance(50ms);  // the draft write is refused
    EXPECT_TRUE(p.saveFailureBadge().get_reveal_child());
    EXPECT_FALSE(p.savingBadge().isShown()) << "no endless Saving";
    const std::string message = p.saveFailureBadge().message().get_text();
    EXPECT_NE(message.find("read-only"), std::string::npos) << message;

    advance(200ms);
    wait(pending->waitForAll());
    settle();
    const auto copy = pending->unsaved().copyPath(id);
    const std::string where = p.saveFailureBadge().copy().get_text();
    EXPECT_NE(where.find(copy.string()), std::string::npos) << where;
    ASSERT_TRUE(std::filesystem::exists(copy));
    p.saveFailureBadge().button().clicked();
    EXPECT_TRUE(
        gtk_test::pumpUntil([&] { return p.saveFailureBadge().details().get_visible(); }, 5000));
    EXPECT_TRUE(p.saveFailureBadge().details().get_visible());
    screenshot("save-failure");

    // Still refused: trying again keeps the badge.
    p.state().retryFailedWrite();
    settle();
    EXPECT_TRUE(p.saveFailureBadge().get_reveal_child());

    readOnly(false);
    p.state().retryFailedWrite();
    settle();
    wait(pending->waitForAll());
    wait(pending->unsaved().settled());
    settle();
    EXPECT_FALSE(p.saveFailureBadge().get_reveal_child());
    EXPECT_NE(row(id).body.find("monday rain"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(copy));
}

// The note cannot be read (here its drafts' table is out of the way, as a full disk or a locked
// folder makes every read fail): the page says so in words, never with the error's code or SQL,
// and shows the note by itself once it can be read again.
TEST_F(SaveFailurePage, ANoteThatCannotBeReadSaysSoPlainlyAndOpensOnceItCan) {
    const auto id = createNote("Diary\nmonday");
    wait(db->customStatement("ALTER TABLE thought_drafts RENAME TO thought_drafts_away"));
    auto& p = open(id);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !p.statusText().empty(); }, 5000));
    const std::string shown = p.statusText();
    EXPECT_EQ(shown.find("SqliteException"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("thought_drafts"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("SELECT"), std::string::npos) << shown;
    EXPECT_NE(shown.find("can't be opened"), std::string::npos) << shown;
    EXPECT_EQ(p.statusTitle(), "Error");

    // Nothing is written meanwhile, so only the page's own retry can bring the note back.
    wait(db->customStatement("ALTER TABLE thought_drafts_away RENAME TO thought_drafts"));
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            settle();
            return p.statusText().empty() && p.state().currentThought();
        },
        10000));
    EXPECT_EQ(p.state().document().at(0)->text.toUtf8(), "monday");
}

}  // namespace
}  // namespace kestrova::thought_editor::view
