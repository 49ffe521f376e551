// The blank-note test on a real in-memory database.
#include <gtest/gtest.h>

#include "../notes/notes_test_support.h"
#include "notes/repositories/thoughts_repository.h"

namespace kestrova::notes {
namespace {

using testing::openTestDatabase;
using testing::wait;

TEST(BlankNote, OnlyALiveNoteWithNothingInItIsBlank) {
    auto db = openTestDatabase();
    ThoughtsRepository repo(*db);
    // Writes straight to the tables, to set up states that the repository's create call does not
    // produce here.
    const auto sql = [&](const std::string& statement, std::vector<db::SqlValue> args) {
        wait(db->customUpdate(statement, std::move(args), {{"thoughts"}}));
    };
    const std::int64_t blank = wait(repo.create("", {}));
    // Blanks, tabs and line breaks in both the title and the plain text still count as nothing.
    sql("UPDATE thoughts SET title = ?, body_plaintext = ? WHERE id = ?",
        {std::string(" \n\t"), std::string("  "), blank});
    EXPECT_TRUE(wait(repo.isBlankThought(blank)));

    const std::int64_t titled = wait(repo.create("Groceries", {}));
    EXPECT_FALSE(wait(repo.isBlankThought(titled)));

    const std::int64_t drafted = wait(repo.create("", {}));
    // The note's own row stays empty and only the draft holds text, so the check has to look
    // beyond the thoughts table.
    sql("INSERT INTO thought_drafts (thought_id, draft_body_plaintext) VALUES (?, 'typed')",
        {drafted});
    EXPECT_FALSE(wait(repo.isBlankThought(drafted)));

    const std::int64_t attached = wait(repo.create("", {}));
    // The attachment is marked deleted, yet its row alone is enough to keep the note from being
    // blank.
    sql("INSERT INTO media_assets (asset_id, thought_id, deleted) VALUES ('a1', ?, 1)", {attached});
    EXPECT_FALSE(wait(repo.isBlankThought(attached)));

    const std::int64_t deleted = wait(repo.create("", {}));
    sql("UPDATE thoughts SET deleted = 1 WHERE id = ?", {deleted});
    EXPECT_FALSE(wait(repo.isBlankThought(deleted)));
    // An unknown id answers false as a deleted note does, so false does not prove that the note
    // has content.
    EXPECT_FALSE(wait(repo.isBlankThought(9999)));
    repo.dispose();
}

}  // namespace
}  // namespace kestrova::notes
