// The one-time move of markdown-only notes to the full stored form.
#include "notes/services/markdown_migration_service.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>

#include "db/query/errors.h"
#include "notes/services/body_forms.h"

#include "notes/repositories/thoughts_repository.h"
#include "notes_test_support.h"

namespace kestrova::notes {
namespace {

using testing::openTestDatabase;
using testing::wait;

// Inserts by SQL so that the row holds markdown alone, with neither JSON nor plain text given. A
// missing due date is bound as NULL.
std::int64_t insertMarkdown(db::AppDatabase& db, const std::string& body, bool isTask,
                            bool withDue = false) {
    return wait(db.customInsert(
        "INSERT INTO thoughts (body, body_format, is_task, due_date) VALUES (?, 'markdown', ?, ?)",
        {body, std::int64_t{isTask ? 1 : 0}, withDue ? db::SqlValue(std::int64_t{100}) : nullptr},
        {{"thoughts"}}));
}

// Counts the batches for a mixed set of notes and checks which task notes lose their task flag on
// the way.
TEST(MarkdownMigration, MigratesInBatchesAndFixesChecklistTasks) {
    auto db = openTestDatabase();
    ThoughtsRepository notes(*db);
    // With nothing to convert, the pass does not even open a transaction.
    EXPECT_EQ(wait(MarkdownMigrationService(*db).run()).transactions, 0);
    // The two spaces before the line feed are a markdown hard break. They are easily lost in a
    // conversion, and the check on the stored body below would notice.
    const std::string body = "Line one  \n- [ ] buy milk";
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 15; ++i) {
        ids.push_back(insertMarkdown(*db, "note " + std::to_string(i), false));
    }
    const auto checklist = insertMarkdown(*db, body, true);
    const auto dated = insertMarkdown(*db, body, true, true);
    const auto plainTask = insertMarkdown(*db, "just text", true);
    insertMarkdown(*db, "   ", false);  // not selected

    const auto stats = wait(MarkdownMigrationService(*db).run());
    // Fifteen plain notes and three tasks make 18; the blank note is not picked up. In batches of
    // 8 that gives 8, 8 and 2.
    EXPECT_EQ(stats.transactions, 3);  // 8, 8 and 2
    EXPECT_EQ(stats.written, 18);
    const db::Thought migrated = *wait(notes.getThoughtById(checklist));
    EXPECT_EQ(migrated.body, body);
    EXPECT_EQ(migrated.bodyFormat, "superdoc");
    // A task note whose body holds a checklist line stops being a task itself. One with a due date
    // keeps the flag despite the same body, and so does one without a checklist.
    EXPECT_FALSE(migrated.isTask);
    EXPECT_EQ(migrated.version, 2);
    EXPECT_TRUE(wait(notes.getThoughtById(dated))->isTask);
    EXPECT_TRUE(wait(notes.getThoughtById(plainTask))->isTask);
    // Converted notes are no longer selected, so running the pass again does no harm.
    EXPECT_EQ(wait(MarkdownMigrationService(*db).run()).written, 0);
}

TEST(MarkdownMigration, KeepsEachNotesTimeWhileVersionAndWriterMove) {
    auto db = openTestDatabase();
    ThoughtsRepository notes(*db);
    // More notes than one conversion slice, with their own times in the past.
    constexpr int kNotes = 600;
    // The recursive query makes all rows in one statement. On an empty table the ids run from 1 to
    // 600 like i, which lets the loop below work out each note's expected time from its id.
    wait(db->customInsert(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(kNotes) +
            ") INSERT INTO thoughts (body, body_format, created_at, updated_at, version) "
            "SELECT '# Title ' || i || char(10) || '- [ ] item ' || i, 'markdown', "
            "1600000000 + i, 1650000000 + i, 3 FROM n",
        {}, {{"thoughts"}}));
    const std::string device = wait(db::getDeviceId(*db));

    const auto stats = wait(MarkdownMigrationService(*db).run());
    EXPECT_EQ(stats.written, kNotes);
    const auto rows = wait(db->customSelect(
        "SELECT id, updated_at, version, last_writer_device_id, body_format, body_json, "
        "body_plaintext FROM thoughts ORDER BY id"));
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kNotes));
    int wrong = 0;
    for (const db::ResultRow& row : rows) {
        const auto i = row.read<std::int64_t>("id");
        // The joined conditions add at most 1 for each row, so the sum is the number of wrong
        // notes. Version 3 must have become 4, while note 7, for example, still shows 1650000007.
        wrong += row.read<std::int64_t>("updated_at") != 1650000000 + i ||
                 row.read<std::int64_t>("version") != 4 ||
                 row.readNullable<std::string>("last_writer_device_id") != device ||
                 row.read<std::string>("body_format") != "superdoc" ||
                 row.read<std::string>("body_plaintext").find("item " + std::to_string(i)) ==
                     std::string::npos;
    }
    EXPECT_EQ(wrong, 0);
}

TEST(MarkdownMigration, NotesWhoseMarkdownYieldsNoTextStayAsTheyAreAndTheRestConvert) {
    // More than a conversion slice of them, before the notes that convert.
    auto db = openTestDatabase();
    // A line of three dashes is a horizontal rule in markdown and yields no text. These 700 notes
    // come first by id, so the pass must step over them to reach the five that convert.
    wait(db->customInsert(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 700) "
        "INSERT INTO thoughts (body, body_format) SELECT '---', 'markdown' FROM n",
        {}, {{"thoughts"}}));
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 5; ++i) {
        ids.push_back(insertMarkdown(*db, "after " + std::to_string(i), false));
    }
    const auto stats = wait(MarkdownMigrationService(*db).run());
    EXPECT_EQ(stats.written, 5);
    const auto left =
        wait(db->customSelect("SELECT COUNT(*) AS n FROM thoughts WHERE body_format = 'markdown'"));
    // The skipped notes keep the markdown format, so a later pass meets them again, writes nothing
    // and still comes to an end.
    EXPECT_EQ(left.at(0).read<std::int64_t>("n"), 700);
    EXPECT_EQ(wait(MarkdownMigrationService(*db).run()).written, 0);
}

TEST(MarkdownMigration, LeavesAPlainTextThatIsAlreadyRightUnwritten) {
    auto db = openTestDatabase();
    ThoughtsRepository notes(*db);
    // The stored plain text already equals what the markdown yields once the asterisks are gone.
    // The other note starts with an empty one.
    const auto same = wait(db->customInsert(
        "INSERT INTO thoughts (body, body_format, body_plaintext) VALUES ('**Same** words', "
        "'markdown', 'Same words')",
        {}, {{"thoughts"}}));
    const auto differs = wait(db->customInsert(
        "INSERT INTO thoughts (body, body_format, body_plaintext) VALUES ('**New** words', "
        "'markdown', '')",
        {}, {{"thoughts"}}));
    // What the full-text triggers see: the notes whose plain text column was written.
    wait(db->customStatement(
        "CREATE TEMP TABLE written (id INTEGER); CREATE TEMP TRIGGER count_plain AFTER UPDATE OF "
        "body_plaintext ON thoughts BEGIN INSERT INTO written VALUES (new.id); END;"));

    // Both notes are converted, yet only the one whose plain text differs appears in the trigger's
    // table.
    EXPECT_EQ(wait(MarkdownMigrationService(*db).run()).written, 2);
    const auto rows = wait(db->customSelect("SELECT id FROM written"));
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].read<std::int64_t>("id"), differs);
    EXPECT_EQ(wait(notes.getThoughtById(same))->bodyPlaintext, "Same words");
    EXPECT_EQ(wait(notes.getThoughtById(differs))->bodyPlaintext, "New words");
    EXPECT_EQ(wait(notes.getThoughtById(same))->bodyFormat, "superdoc");
}

// Asks the full-text index directly and returns the matching row ids in rising order, so that
// results can be compared with lists built in insertion order.
std::vector<std::int64_t> searchIds(db::AppDatabase& db, const std::string& words) {
    std::vector<std::int64_t> ids;
    for (const db::ResultRow& row :
         wait(db.customSelect("SELECT rowid FROM thoughts_fts WHERE thoughts_fts MATCH ? "
                              "ORDER BY rowid",
                              {words}))) {
        ids.push_back(row.read<std::int64_t>("rowid"));
    }
    return ids;
}

// This INSERT is a command to SQLite's full-text module and adds no row. The check fails with an
// error when the index does not agree with itself or its content, which is turned into false here.
bool indexIntact(db::AppDatabase& db) {
    return wait(db.run([](db::Session& s) {
        try {
            s.execute("INSERT INTO thoughts_fts(thoughts_fts) VALUES('integrity-check');");
            return true;
        } catch (const db::SqliteException&) {
            return false;
        }
    }));
}

// Notes stored with their markdown as plain text. Even ones: the derived text has the same words
// (its entry can stay); odd ones link to a page whose address words the derived text drops.
std::vector<std::int64_t> insertStoredAsMarkdown(db::AppDatabase& db, int count) {
    std::vector<std::int64_t> ids;
    for (int i = 0; i < count; ++i) {
        // Body and plain text get the same markdown string, so the index first holds the words of
        // link addresses such as "orchard" too.
        const std::string body =
            i % 2 == 0 ? "# Garden " + std::to_string(i) + "\n\n- [ ] **plant** beans"
                       : "Read [the guide](https://orchard.example/" + std::to_string(i) + ")";
        ids.push_back(wait(db.customInsert(
            "INSERT INTO thoughts (title, body, body_format, body_plaintext) VALUES "
            "('Note', ?, 'markdown', ?)",
            {body, body}, {{"thoughts"}})));
    }
    return ids;
}

// The pass may leave an index entry in place when the words do not change and must replace it when
// they do. Searches before and after tell the two kinds of note apart.
TEST(MarkdownMigration, SearchFindsUpgradedNotesByTheirNewTextOnly) {
    auto db = openTestDatabase();
    ThoughtsRepository notes(*db);
    const auto ids = insertStoredAsMarkdown(*db, 12);
    // This stored plain text does not come from the body at all, so the old entry has to go and
    // one for "fresh words" has to take its place.
    const auto stale = wait(db->customInsert(
        "INSERT INTO thoughts (title, body, body_format, body_plaintext) VALUES ('Note', "
        "'fresh words', 'markdown', 'stale words')",
        {}, {{"thoughts"}}));
    // The six odd notes are found by their address before the pass, which gives the empty result
    // below its meaning.
    ASSERT_EQ(searchIds(*db, "orchard").size(), 6U);

    EXPECT_EQ(wait(MarkdownMigrationService(*db).run()).written, 13);
    EXPECT_TRUE(indexIntact(*db));
    std::vector<std::int64_t> gardens;
    std::vector<std::int64_t> guides;
    // Sorts the ids by the same even and odd rule that the insert helper used, keeping them in
    // rising order for the comparisons.
    for (std::size_t i = 0; i < ids.size(); ++i) {
        (i % 2 == 0 ? gardens : guides).push_back(ids[i]);
    }
    EXPECT_EQ(searchIds(*db, "garden AND plant AND beans"), gardens);
    EXPECT_EQ(searchIds(*db, "guide"), guides);
    EXPECT_TRUE(searchIds(*db, "orchard").empty()) << "the link's address is no longer text";
    EXPECT_EQ(searchIds(*db, "fresh"), std::vector<std::int64_t>{stale});
    EXPECT_TRUE(searchIds(*db, "stale").empty());

    // The connection's triggers are on again: an ordinary edit moves the note's entry.
    db::Thought edited = *wait(notes.getThoughtById(gardens.front()));
    edited.body = "Walnut trees";
    edited.bodyPlaintext = "Walnut trees";
    wait(notes.updateThought(edited));
    EXPECT_EQ(searchIds(*db, "walnut"), std::vector<std::int64_t>{gardens.front()});
    // The edited note has lost its old words, so one garden fewer is found.
    EXPECT_EQ(searchIds(*db, "garden").size(), gardens.size() - 1);
    EXPECT_TRUE(indexIntact(*db));
}

TEST(MarkdownMigration, AnInterruptedPassLeavesTheIndexConsistent) {
    auto db = openTestDatabase();
    const auto ids = insertStoredAsMarkdown(*db, 16);
    // The thirteenth note's write fails after the rest of its batch was written, inside the
    // scope that keeps entries: the first batch stays, the second is rolled back.
    wait(db->customStatement(
        "CREATE TEMP TRIGGER fail_one BEFORE UPDATE ON thoughts WHEN new.id = " +
        std::to_string(ids[12]) + " BEGIN SELECT RAISE(ABORT, 'disk gone'); END;"));
    EXPECT_ANY_THROW(wait(MarkdownMigrationService(*db).run()));
    EXPECT_TRUE(indexIntact(*db));
    const auto formats = wait(db->customSelect("SELECT body_format FROM thoughts ORDER BY id"));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // The first eight notes stay converted. The notes of the second batch are all back to
        // markdown, also those written before the failing one.
        EXPECT_EQ(formats[i].read<std::string>("body_format"), i < 8 ? "superdoc" : "markdown")
            << i;
    }
    // Each note is found by the text it holds now: the upgraded guides no longer by the address.
    EXPECT_EQ(searchIds(*db, "orchard"),
              (std::vector<std::int64_t>{ids[9], ids[11], ids[13], ids[15]}));
    // The even notes of both halves are found, since "garden" stands in the markdown as well as in
    // the derived text.
    EXPECT_EQ(searchIds(*db, "garden").size(), 8U);

    // With the cause gone, a new pass takes up the eight notes left over and does not write the
    // first eight again.
    wait(db->customStatement("DROP TRIGGER temp.fail_one"));
    EXPECT_EQ(wait(MarkdownMigrationService(*db).run()).written, 8);
    EXPECT_TRUE(indexIntact(*db));
    EXPECT_TRUE(searchIds(*db, "orchard").empty());
    EXPECT_EQ(searchIds(*db, "guide").size(), 8U);
}

// Runs the pass as a coroutine and puts its result in *out, so a caller can see that it has ended
// by the optional being filled. The service is a local of the coroutine and so lives until the
// awaited run is done; db and out must live as long.
Task<void> runPass(db::AppDatabase* db, std::optional<MarkdownMigrationStats>* out) {
    MarkdownMigrationService service(*db);
    auto running = service.run();
    *out = co_await std::move(running);
}

// Forces an edit into the time between reading a note and writing its converted form, which the
// pass must notice by itself.
TEST(MarkdownMigration, LeavesANoteEditedWhileItsBodyConvertsAlone) {
    auto db = openTestDatabase();
    ThoughtsRepository notes(*db);
    const auto edited = insertMarkdown(*db, "first", false);
    const auto other = insertMarkdown(*db, "second", false);
    // The conversion (on a worker) holds until the note has been edited on the main thread.
    std::atomic<bool> converting{false};
    std::promise<void> release;
    // A shared future can be copied along with the function object that holds it, and waited on
    // for each note converted. After the release every wait returns at once.
    std::shared_future<void> released = release.get_future().share();
    BodyFormConverter held = editorBodyFormConverter();
    // The real conversion is copied into the lambda before the assignment replaces it, so the held
    // version calls the original and not itself.
    held.markdownToForms = [&converting, released,
                            convert = held.markdownToForms](std::string_view markdown) {
        converting = true;
        released.wait();
        return convert(markdown);
    };
    setBodyFormConverter(held);
    std::optional<MarkdownMigrationStats> stats;
    // The pass is started without waiting for it. Blocking here would leave nobody to make the
    // edit and release the worker.
    spawn(runPass(db.get(), &stats));
    // Once this holds, the note's old body has been read and its conversion has begun, so the edit
    // that follows surely comes in between.
    ASSERT_TRUE(db::testing::pumpUntil([&] { return converting.load(); }));
    wait(db->customUpdate("UPDATE thoughts SET body = 'mine', version = version + 1 WHERE id = ?",
                          {edited}, {{"thoughts"}}));
    release.set_value();
    const bool finished = db::testing::pumpUntil([&] { return stats.has_value(); });
    // The converter goes back before the assertion, which leaves the test on failure. The held one
    // refers to a local flag and must not stay installed after the test.
    setBodyFormConverter(editorBodyFormConverter());
    ASSERT_TRUE(finished);

    EXPECT_EQ(stats->written, 1);
    const db::Thought kept = *wait(notes.getThoughtById(edited));
    EXPECT_EQ(kept.body, "mine");
    EXPECT_EQ(kept.bodyFormat, "markdown");
    // The 2 comes from the edit alone; the pass left the newer body, its format and its version
    // untouched, while the other note was still converted.
    EXPECT_EQ(kept.version, 2);
    EXPECT_EQ(wait(notes.getThoughtById(other))->bodyFormat, "superdoc");
}

}  // namespace
}  // namespace kestrova::notes
