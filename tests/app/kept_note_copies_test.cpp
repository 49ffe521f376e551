// The copies a note's text was kept in when the database refused it, at a later start: which are
// offered, and what restoring one stores.
#include "app/startup/kept_note_copies.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/async/run_until_complete.h"
#include "notes/notes_test_support.h"
#include "support/temp_dir.h"

namespace kestrova::app {
namespace {

namespace fs = std::filesystem;
using notes::testing::openTestDatabase;

// Follows kept text from its file back into a note: parseKeptNoteCopy splits off the title,
// keptNoteCopiesToOffer picks the copies worth showing, and restoreKeptNoteCopy stores one. The
// fixture gives each test its own temporary folder and test database, and the tests write files
// under the names the scan looks for. Scanning and restoring both delete files, so the tests check
// the disk as well as the notes. The asynchronous calls are run to their end one at a time with
// runUntilComplete.
TEST(KeptNoteCopies, ATitleLineIsReadOnlyWhenTheCopyStartsWithOne) {
    struct Case {
        std::string content;
        std::string title;
        std::string markdown;
    };
    // A title needs "# " at the start and a blank line after it. "# Plans\n\nBuy milk\n" loses
    // both lines and keeps "Buy milk\n" with its final newline, while "# Plans\nno blank line"
    // stays whole as text. "# \n\ntext" has an empty title, yet its first two lines are still
    // removed.
    const std::vector<Case> cases = {
        {"# Plans\n\nBuy milk\n", "Plans", "Buy milk\n"},
        {"Buy milk\n", "", "Buy milk\n"},
        {"# Plans\nno blank line", "", "# Plans\nno blank line"},
        {"# \n\ntext", "", "text"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        const auto copy = parseKeptNoteCopy(7, "note-7.md", c.content);
        EXPECT_EQ(copy.thoughtId, 7);
        EXPECT_EQ(copy.title, c.title);
        EXPECT_EQ(copy.markdown, c.markdown);
    }
}

class KeptNoteCopiesTest : public ::testing::Test {
  protected:
    void write(const std::string& name, const std::string& content) {
        fs::create_directories(folder());
        // Binary mode keeps the newlines as written. The stream is a temporary that closes at the
        // end of the statement, so the text is on disk before a scan reads it.
        std::ofstream(folder() / name, std::ios::binary) << content;
    }
    fs::path folder() const { return dir.path() / "unsaved-notes"; }

    kestrova::testing::TempDir dir;
    // Must stay above `thoughts`: members are initialized in declaration order, and the repository
    // is built from *database.
    std::shared_ptr<db::AppDatabase> database = openTestDatabase();
    std::shared_ptr<notes::ThoughtsRepository> thoughts =
        std::make_shared<notes::ThoughtsRepository>(*database);
};

TEST_F(KeptNoteCopiesTest, CopiesTheirNotesAlreadyHoldGoWithoutBeingOffered) {
    const auto changed = runUntilComplete(thoughts->create("Plans", {.body = "old text"}));
    // The copy written for this note ends in a newline that the stored body lacks. "same text\n"
    // still counts as held by the note, so the file is deleted and not offered.
    const auto stored = runUntilComplete(thoughts->create("Stored", {.body = "same text"}));
    write("note-" + std::to_string(changed) + ".md", "# Plans\n\nnew text\n");
    write("note-" + std::to_string(stored) + ".md", "# Stored\n\nsame text\n");
    // Neither this name nor note-x.md has the form note-<number>.md, so both are passed over. The
    // scan must also leave such files on disk, as checked below for this one.
    write("notes.txt", "not a copy");
    write("note-x.md", "not a copy either");

    const auto offered = runUntilComplete(keptNoteCopiesToOffer(thoughts, {folder()}));
    // ASSERT, because the lines below index into the list.
    ASSERT_EQ(offered.size(), 1U);
    EXPECT_EQ(offered[0].thoughtId, changed);
    EXPECT_EQ(offered[0].markdown, "new text\n");
    EXPECT_FALSE(fs::exists(folder() / ("note-" + std::to_string(stored) + ".md")));
    EXPECT_TRUE(fs::exists(folder() / "notes.txt"));
    // A folder that does not exist gives an empty list and no error.
    EXPECT_TRUE(
        runUntilComplete(keptNoteCopiesToOffer(thoughts, {dir.path() / "missing"})).empty());
}

TEST_F(KeptNoteCopiesTest, CopiesInTheFallbackFolderAreOfferedAndOfTwoCopiesTheNewerWins) {
    // A full disk sent the later copies of a note elsewhere; an older one stayed behind.
    const auto both = runUntilComplete(thoughts->create("Both", {.body = "stored"}));
    // This note has a copy in the fallback folder alone, which shows that the second folder is
    // searched for its own sake and not just to compare ages.
    const auto only = runUntilComplete(thoughts->create("Only", {.body = "stored"}));
    const fs::path fallback = dir.path() / "run" / "kestrova-unsaved-notes";
    const std::string bothName = "note-" + std::to_string(both) + ".md";
    write(bothName, "# Both\n\nolder words\n");
    fs::create_directories(fallback);
    std::ofstream(fallback / bothName) << "# Both\n\nnewer words\n";
    std::ofstream(fallback / ("note-" + std::to_string(only) + ".md")) << "# Only\n\nkept\n";
    // Two files written in a row can get the same time, so the age is set by hand: the copy in the
    // first folder becomes five minutes older than the one in the fallback folder.
    fs::last_write_time(folder() / bothName,
                        fs::last_write_time(fallback / bothName) - std::chrono::minutes(5));

    const auto offered = runUntilComplete(keptNoteCopiesToOffer(thoughts, {folder(), fallback}));
    ASSERT_EQ(offered.size(), 2U);
    EXPECT_EQ(offered[0].thoughtId, both);
    EXPECT_EQ(offered[0].markdown, "newer words\n");
    EXPECT_EQ(offered[0].file, fallback / bothName);
    EXPECT_FALSE(fs::exists(folder() / bothName)) << "the older copy would come back later";
    EXPECT_EQ(offered[1].thoughtId, only);
    EXPECT_EQ(offered[1].file.parent_path(), fallback);
}

TEST_F(KeptNoteCopiesTest, RestoringStoresTheTextInItsNoteOrInANewOneWhenItWasDeleted) {
    const auto kept = runUntilComplete(thoughts->create("Plans", {.body = "old text"}));
    const auto deleted = runUntilComplete(thoughts->create("Gone", {.body = "old"}));
    // The note goes but its copy stays. With no stored text to match it, the copy must still be
    // offered.
    runUntilComplete(thoughts->deleteThought(deleted));
    write("note-" + std::to_string(kept) + ".md", "# Plans again\n\nnew **text**\n");
    write("note-" + std::to_string(deleted) + ".md", "# Gone\n\nstill wanted\n");
    auto offered = runUntilComplete(keptNoteCopiesToOffer(thoughts, {folder()}));
    ASSERT_EQ(offered.size(), 2U);

    // The return value is the id of the note that now holds the text: the same id here, a
    // different one below where the note was deleted.
    EXPECT_EQ(runUntilComplete(restoreKeptNoteCopy(thoughts, offered[0])), kept);
    const auto note = runUntilComplete(thoughts->getThoughtById(kept));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->title, "Plans again");
    // The body keeps the Markdown marks, while the plain text beside it has "new text" without the
    // asterisks, so restoring has to update both.
    EXPECT_NE(note->body.find("new **text**"), std::string::npos) << note->body;
    EXPECT_NE(note->bodyPlaintext.find("new text"), std::string::npos) << note->bodyPlaintext;
    // The file goes once its text is stored; left behind, it could turn up at another start.
    EXPECT_FALSE(fs::exists(offered[0].file));

    const auto holder = runUntilComplete(restoreKeptNoteCopy(thoughts, offered[1]));
    EXPECT_NE(holder, deleted);
    const auto restored = runUntilComplete(thoughts->getThoughtById(holder));
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->title, "Gone");
    EXPECT_NE(restored->body.find("still wanted"), std::string::npos);
    EXPECT_FALSE(fs::exists(offered[1].file));
    EXPECT_TRUE(runUntilComplete(keptNoteCopiesToOffer(thoughts, {folder()})).empty());
}

// Text kept for a note the database never made: offered as it is, and restored into a note of its
// own, never into the note whose id has the same digits.
TEST_F(KeptNoteCopiesTest, TextForANoteNeverMadeIsOfferedAndRestoredIntoANewNote) {
    const auto existing = runUntilComplete(thoughts->create("Existing", {.body = "its own"}));
    const std::string digits = std::to_string(existing);
    write("new-note-" + digits + ".md", "typed ahead\nof the note\n");
    // A title with no text under it is still worth offering.
    write("new-note-9" + digits + ".md", "# Buy seeds\n\n");
    auto offered = runUntilComplete(keptNoteCopiesToOffer(thoughts, {folder()}));
    ASSERT_EQ(offered.size(), 2U);
    // A note that was never made gets its digits as a negative id, which cannot clash with a real
    // one. If `existing` is 1, new-note-1.md gives -1, and new-note-91.md is listed ahead of it.
    EXPECT_EQ(offered[1].thoughtId, -existing);
    EXPECT_EQ(offered[1].markdown, "typed ahead\nof the note\n");

    const auto untitled = runUntilComplete(restoreKeptNoteCopy(thoughts, offered[1]));
    const auto titled = runUntilComplete(restoreKeptNoteCopy(thoughts, offered[0]));
    EXPECT_NE(untitled, existing);
    const auto note = runUntilComplete(thoughts->getThoughtById(untitled));
    ASSERT_TRUE(note);
    // The copy has no title line, so the new note gets this fixed title.
    EXPECT_EQ(note->title, "Restored note");
    EXPECT_NE(note->body.find("of the note"), std::string::npos) << note->body;
    EXPECT_EQ(runUntilComplete(thoughts->getThoughtById(titled))->title, "Buy seeds");
    // The note whose id has the same digits must keep its own text.
    EXPECT_EQ(runUntilComplete(thoughts->getThoughtById(existing))->body, "its own");
    EXPECT_TRUE(runUntilComplete(keptNoteCopiesToOffer(thoughts, {folder()})).empty());
}

}  // namespace
}  // namespace kestrova::app
