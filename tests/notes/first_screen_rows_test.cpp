// The first screenful of a note list read in one statement: the same rows, in the same order, as
// the head of the whole list, the whole list's count, and the summaries of those rows alone.
#include <gtest/gtest.h>

#include "notes/logic/thought_body_facts.h"
#include "notes/providers/note_lists.h"
#include "notes/repositories/rivers_repository.h"
#include "notes/repositories/thoughts_repository.h"
#include "notes_test_support.h"

namespace kestrova::notes {
namespace {

using sensitive::SensitiveAccess;
using testing::openTestDatabase;
using testing::wait;

// Reduces rows to their ids in the order read, so that two lists can be compared for content and
// order at once.
std::vector<std::int64_t> idsOf(const std::vector<db::ResultRow>& rows) {
    std::vector<std::int64_t> ids;
    for (const db::ResultRow& row : rows) {
        ids.push_back(row.read<std::int64_t>("id"));
    }
    return ids;
}

// Builds one database holding notes that belong in the home list and notes that must stay out of
// it, then compares the short read with the head of the full list query for several folders,
// access levels and limits.
TEST(FirstScreenRows, HeadOfTheWholeListWithItsCountAndOnlyItsSummaries) {
    auto db = openTestDatabase();
    ThoughtsRepository repo(*db);
    RiversRepository rivers(*db);
    const auto folder = wait(rivers.createRiver("Folder", 0));
    std::vector<std::int64_t> home;
    for (int i = 0; i < 8; ++i) {
        home.push_back(wait(repo.create("note " + std::to_string(i) + "\nbody")));
    }
    wait(repo.pinThought(home[1]));  // an old pinned note leads the list
    const auto media = home[7];
    // The body is written straight into its column to give this note an image and a doubled space,
    // two facts that the summary checks at the end look for.
    wait(db->customUpdate(
        "UPDATE thoughts SET body_json = ? WHERE id = ?",
        {std::string(R"({"ops":[{"insert":"hello  world\n"},{"insert":{"image":"a.png"}}]})"),
         media},
        {{"thoughts"}}));
    // The archived and the deleted note must appear in neither the rows nor the totals below. The
    // flagged one counts only when sensitive notes are shown.
    const auto archived = wait(repo.create("archived"));
    wait(repo.archiveThought(archived));
    const auto deleted = wait(repo.create("deleted"));
    wait(repo.deleteThought(deleted));
    const auto flagged = wait(repo.create("flagged"));
    wait(repo.setThoughtSensitive(flagged, true));
    std::vector<std::int64_t> filed;
    for (int i = 0; i < 3; ++i) {
        filed.push_back(wait(repo.create("filed " + std::to_string(i), {.riverId = folder})));
    }

    struct Case {
        const char* name;
        std::optional<std::int64_t> river;
        SensitiveAccess access;
        std::int64_t limit;
        std::size_t rows;
        std::int64_t total;
    };
    // The home totals come from the eight plain notes plus the flagged one: 9 when shown, 8 when
    // hidden. The three filed notes count for their folder alone. A limit of 50 reads all 9 rows,
    // and a limit of 0 is raised to 1, while the total stays that of the whole list.
    for (const Case& c : {
             Case{"home, shown", std::nullopt, SensitiveAccess::shown(), 4, 4, 9},
             Case{"home, hidden", std::nullopt, SensitiveAccess::hidden(), 4, 4, 8},
             Case{"home, limit past the end", std::nullopt, SensitiveAccess::shown(), 50, 9, 9},
             Case{"folder", folder, SensitiveAccess::shown(), 2, 2, 3},
             Case{"limit below one reads one row", folder, SensitiveAccess::shown(), 0, 1, 3},
         }) {
        SCOPED_TRACE(c.name);
        std::optional<std::vector<std::int64_t>> riverIds;
        std::vector<db::SqlValue> args;
        // The list query takes the folder id as a bound value, so the argument has to be added
        // together with the folder filter.
        if (c.river) {
            riverIds = std::vector<std::int64_t>{*c.river};
            args.emplace_back(*c.river);
        }
        const auto whole = idsOf(wait(db->customSelect(noteListSql(riverIds, c.access), args)));
        const auto first = wait(db->run(
            [&](db::Session& s) { return readFirstScreenRows(s, c.river, c.access, c.limit); }));
        EXPECT_EQ(first.total, static_cast<std::int64_t>(whole.size()));
        EXPECT_EQ(first.total, c.total);
        const auto ids = idsOf(first.read.rows);
        // This must stop the test on a mismatch: the next line steps c.rows places into the whole
        // list, which would run past its end if that list were shorter.
        ASSERT_EQ(ids.size(), c.rows);
        EXPECT_EQ(ids, std::vector<std::int64_t>(whole.begin(), whole.begin() + c.rows));
        ASSERT_EQ(first.read.summaries.size(), c.rows);
    }

    // The summaries are those of the notes read in full, and list-row notes built from them
    // know their facts without a body.
    const auto first = wait(db->run([&](db::Session& s) {
        // The limit of 50 is above the 9 notes shown, so the loop below meets every kind of note
        // in the home list, the one with the image included.
        return readFirstScreenRows(s, std::nullopt, SensitiveAccess::shown(), 50);
    }));
    EXPECT_EQ(first.read.rows.front().read<std::int64_t>("id"), home[1]);
    const auto listed = notesFromListRowsRead(first.read);
    bool sawMedia = false;
    for (const db::Thought& row : listed) {
        const auto full = wait(repo.getThoughtById(row.id));
        ASSERT_TRUE(full.has_value());
        // A row without its body proves that the facts compared next come from the summary and not
        // from reading the body again.
        EXPECT_FALSE(row.bodyJson.has_value());
        EXPECT_EQ(bodyFactsOf(row), bodyFactsOf(*full)) << row.id;
        EXPECT_EQ(taskStatsOf(row).total, taskStatsOf(*full).total) << row.id;
        if (row.id == media) {
            sawMedia = true;
            EXPECT_TRUE(bodyFactsOf(row).hasImage);
            // The body stores two spaces between the words; the leading text has one.
            EXPECT_EQ(bodyFactsOf(row).leadingText, "hello world");
        }
    }
    // Without this the image checks could be skipped unnoticed if the note were missing from the
    // list.
    EXPECT_TRUE(sawMedia);
}

// With no row to carry the count along, the total must still come back as 0.
TEST(FirstScreenRows, AnEmptyListHasNoRowsAndCountsNothing) {
    auto db = openTestDatabase();
    const auto first = wait(db->run([](db::Session& s) {
        return readFirstScreenRows(s, std::nullopt, SensitiveAccess::shown(), 64);
    }));
    EXPECT_TRUE(first.read.rows.empty());
    EXPECT_EQ(first.total, 0);
}

}  // namespace
}  // namespace kestrova::notes
