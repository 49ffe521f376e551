// Large batches put their new notes into the full-text index together, after the notes: the
// index must come out exactly as the per-note triggers would have left it, whatever else the
// batch does to those notes, and the insert trigger must be back afterwards.
#include "import_test_support.h"

namespace kestrova::cloud_sync {
namespace {

using testing::folderData;
using testing::makeRow;
using testing::noteData;

class NoteIndexImportTest : public testing::ImportDbTest {
  protected:
    std::int64_t matches(const std::string& word) {
        return integer("SELECT COUNT(*) FROM thoughts_fts WHERE thoughts_fts MATCH ?", {word});
    }
    void expectIndexSound() {
        // The index's own structure (its words are checked by the searches below; the check
        // against the notes' text would count tombstones, which are never indexed).
        EXPECT_NO_THROW(exec("INSERT INTO thoughts_fts(thoughts_fts) VALUES('integrity-check')"));
        EXPECT_EQ(integer("SELECT COUNT(*) FROM sqlite_master WHERE name = 'thoughts_fts_ai'"), 1);
    }
};

TEST_F(NoteIndexImportTest, ABatchOfNotesIndexesExactlyTheLiveNotes) {
    for (const bool newerCopyFirst : {false, true}) {
        SCOPED_TRACE(newerCopyFirst);
        exec("DELETE FROM thoughts");
        exec("DELETE FROM rivers");
        // Notes already here, indexed by the trigger: one the batch rewrites, one it deletes.
        exec(
            "INSERT INTO thoughts (body, body_plaintext, sync_id, updated_at, version) "
            "VALUES ('keptword', 'keptword', 'old-1', 0, 1), "
            "('goneword', 'goneword', 'old-2', 0, 1)");
        ASSERT_EQ(matches("keptword"), 1);

        std::vector<SyncRow> rows;
        for (int i = 0; i < 100; ++i) {
            Json extra = Json::object();
            if (i % 10 == 0) {
                extra["riverSyncId"] = "f1";  // linked once the folder pass runs
            }
            rows.push_back(makeRow("thoughts", "note-" + std::to_string(i),
                                   noteData("word" + std::to_string(i) + " common", extra)));
        }
        rows.push_back(makeRow("rivers", "f1", folderData("Folder")));
        rows.push_back(makeRow("thoughts", "old-1", noteData("renamedword"), 500, 2));
        rows.push_back(makeRow("thoughts", "old-2", noteData("goneword"), 500, 2, true));
        SyncRow older = makeRow("thoughts", "dup", noteData("dupolder"), 0, 1);
        SyncRow newer = makeRow("thoughts", "dup", noteData("dupnewer"), 300, 2);
        rows.push_back(newerCopyFirst ? newer : older);
        rows.push_back(newerCopyFirst ? older : newer);
        rows.push_back(makeRow("thoughts", "short-lived", noteData("tombword"), 0, 1));
        rows.push_back(makeRow("thoughts", "short-lived", noteData("tombword"), 300, 2, true));
        rows.push_back(makeRow("thoughts", "bad", Json{{"createdAt", "2025-01-01T00:00:00Z"}}));

        const ImportCounters counters = importRows(rows);
        EXPECT_EQ(counters.skipped, 1);  // the note without a body

        expectIndexSound();
        EXPECT_EQ(matches("common"), 100);
        EXPECT_EQ(matches("word0"), 1);
        EXPECT_EQ(matches("word99"), 1);
        EXPECT_EQ(matches("renamedword"), 1);
        EXPECT_EQ(matches("keptword"), 0);
        EXPECT_EQ(matches("goneword"), 0);
        EXPECT_EQ(matches("dupnewer"), 1);
        EXPECT_EQ(matches("dupolder"), 0);
        EXPECT_EQ(matches("tombword"), 0);
        EXPECT_EQ(integer("SELECT COUNT(*) FROM thoughts WHERE river_id IS NOT NULL"), 10);

        // Notes written after the import are indexed by the trigger again.
        exec(
            "INSERT INTO thoughts (body, body_plaintext, updated_at, version) "
            "VALUES ('laterword', 'laterword', 0, 1)");
        EXPECT_EQ(matches("laterword"), 1);
        exec("DELETE FROM thoughts WHERE body = 'laterword'");
        expectIndexSound();
    }
}

// A run of new notes is inserted with the connection's triggers off: what the sensitive clock's
// insert trigger would stamp, the insert writes itself, a note of the run that a later row of the
// batch changes goes through the update triggers, and every trigger works again after the batch.
TEST_F(NoteIndexImportTest, NewNotesOfABatchKeepWhatTheirTriggersWouldWrite) {
    const std::int64_t before = DateTime::nowUtc().epochMillis();
    std::vector<SyncRow> rows;
    for (int i = 0; i < 80; ++i) {
        rows.push_back(
            makeRow("thoughts", "note-" + std::to_string(i), noteData("word" + std::to_string(i))));
    }
    rows.push_back(
        makeRow("thoughts", "secret-unstamped",
                noteData("secretword", {{"isSensitive", true}, {"sensitiveChangedAt", nullptr}})));
    rows.push_back(
        makeRow("thoughts", "secret-stamped",
                noteData("stampedword", {{"isSensitive", true}, {"sensitiveChangedAt", 1234}})));
    rows.push_back(makeRow("thoughts", "note-7", noteData("rewrittenword"), 300, 2));
    rows.push_back(makeRow("thoughts", "after-the-change", noteData("lastword")));
    EXPECT_EQ(importRows(rows).skipped, 0);

    expectIndexSound();
    EXPECT_EQ(matches("word7"), 0);
    EXPECT_EQ(matches("rewrittenword"), 1);
    EXPECT_EQ(matches("lastword"), 1);
    EXPECT_EQ(matches("word79"), 1);
    const std::int64_t stamped =
        integer("SELECT sensitive_changed_at FROM thoughts WHERE sync_id = 'secret-unstamped'");
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, DateTime::nowUtc().epochMillis());
    EXPECT_EQ(integer("SELECT sensitive_changed_at FROM thoughts WHERE sync_id = 'secret-stamped'"),
              1234);

    // After the batch the connection's triggers run again: the sensitive clock stamps a bare flip.
    exec("UPDATE thoughts SET is_sensitive = 1 WHERE sync_id = 'note-1'");
    EXPECT_GE(integer("SELECT COALESCE(sensitive_changed_at, 0) FROM thoughts "
                      "WHERE sync_id = 'note-1'"),
              before);
    exec(
        "INSERT INTO thoughts (body, body_plaintext, updated_at, version, is_sensitive) "
        "VALUES ('laterword', 'laterword', 0, 1, 1)");
    EXPECT_EQ(matches("laterword"), 1);
    EXPECT_GE(integer("SELECT COALESCE(sensitive_changed_at, 0) FROM thoughts "
                      "WHERE body = 'laterword'"),
              before);
}

// A run of new notes is inserted with the table's CHECK constraints off, the import checking
// the values itself: a note whose status is not one of the three fails alone as it did, the
// others keep theirs, and the checks hold again after the batch.
TEST_F(NoteIndexImportTest, NewNotesOfABatchMeetTheTablesChecksAsBefore) {
    std::vector<SyncRow> rows;
    for (int i = 0; i < 80; ++i) {
        rows.push_back(
            makeRow("thoughts", "note-" + std::to_string(i), noteData("word" + std::to_string(i))));
    }
    rows.push_back(makeRow("thoughts", "done", noteData("doneword", {{"status", "done"}})));
    rows.push_back(
        makeRow("thoughts", "someday", noteData("somedayword", {{"status", "someday"}})));
    rows.push_back(makeRow("thoughts", "cancelled",
                           noteData("cancelledword", {{"status", "cancelled"}, {"isTask", true}})));
    rows.push_back(makeRow("thoughts", "after", noteData("afterword")));
    EXPECT_EQ(importRows(rows).skipped, 1);

    expectIndexSound();
    EXPECT_EQ(integer("SELECT COUNT(*) FROM thoughts WHERE sync_id = 'someday'"), 0);
    EXPECT_EQ(matches("somedayword"), 0);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM thoughts"), 83);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM thoughts WHERE status = 'open'"), 81);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM thoughts WHERE sync_id = 'done' AND status = 'done'"),
              1);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM thoughts WHERE sync_id = 'cancelled' AND "
                      "status = 'cancelled' AND is_task = 1"),
              1);
    EXPECT_EQ(matches("afterword"), 1);

    EXPECT_ANY_THROW(
        exec("INSERT INTO thoughts (body, body_plaintext, updated_at, version, status) "
             "VALUES ('x', 'x', 0, 1, 'someday')"));
    EXPECT_ANY_THROW(
        exec("INSERT INTO thoughts (body, body_plaintext, updated_at, version, is_task) "
             "VALUES ('x', 'x', 0, 1, 2)"));
}

}  // namespace
}  // namespace kestrova::cloud_sync
