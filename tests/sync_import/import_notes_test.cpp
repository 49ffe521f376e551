// Note and folder rows: newest wins, echoes of this device, notes being edited, tombstones,
// deferred links and the folder link passes.
#include "import_test_support.h"

namespace kestrova::cloud_sync {
namespace {

using testing::at;
using testing::folderData;
using testing::makeRow;
using testing::noteData;

// Each test seeds local rows, runs a batch through importRows, then checks the tables together
// with what the import reported to the editor and links members. GoogleTest builds a new fixture
// for every test, but a loop inside one test keeps using the same one, so the loops delete the
// thoughts rows themselves.
class NoteImportTest : public testing::ImportDbTest {
  protected:
    // Writes the row with plain SQL, so it stands for a state that was there before the import and
    // has passed no merge rule. The updated_at column holds whole seconds, hence the division by
    // 1000. The default writer is the id the echo cases treat as this device. Returns the row id,
    // which the draft tests hand to the editor and the options.
    std::int64_t localNote(const std::string& syncId, const std::string& body, int seconds,
                           std::int64_t version, const std::string& writer = "device-local",
                           bool deleted = false) {
        return exec(
            "INSERT INTO thoughts (body, sync_id, updated_at, version, last_writer_device_id, "
            "deleted) VALUES (?, ?, ?, ?, ?, ?)",
            {body, syncId, at(seconds).epochMillis() / 1000, version, writer,
             std::int64_t{deleted}});
    }
    // Reads tombstones too, since there is no filter on deleted; a test that cares about the flag
    // has to query it separately.
    std::string body(const std::string& syncId) {
        return text("SELECT body FROM thoughts WHERE sync_id = ?", {syncId});
    }
};

TEST_F(NoteImportTest, NewNoteTakesTheDefaultsAndSeedsItsHistory) {
    const auto counters = importRows({makeRow("thoughts", "n1", noteData("hello"))});
    EXPECT_EQ(counters.imported, 1);
    // Joining the three columns checks them at once: in SQL a NULL in any of them makes the whole
    // result NULL, so a default left unset cannot match.
    EXPECT_EQ(text("SELECT body_format || '|' || status || '|' || body_plaintext FROM thoughts"),
              "markdown|open|hello");
    EXPECT_EQ(integer("SELECT deleted FROM thoughts WHERE sync_id = 'n1'"), 0);
    EXPECT_EQ(editor.seeded, 1u);
}

// Each case puts one local copy of n1 against one incoming copy. Times are offsets in seconds
// passed to at(), so only the distance between the two matters for the skew.
TEST_F(NoteImportTest, MergeDecisionsAgainstALocalNote) {
    struct Case {
        const char* name;
        int localSeconds;
        std::int64_t localVersion;
        std::string localWriter;
        int incomingSeconds;
        std::int64_t incomingVersion;
        std::string incomingWriter;
        bool forced;
        bool replaced;
    };
    // The cases hold the skew window between two bounds: 60 seconds apart still counts as within
    // it (version 2 beats version 1 although it is older), while 121 seconds is beyond it (version
    // 1 beats version 9). Inside the window the order of comparison is version, then time, and a
    // full tie stays local.
    const std::vector<Case> cases = {
        {"older by more than the skew loses", 500, 1, "a", 300, 9, "b", false, false},
        {"newer by more than the skew wins over a higher version", 0, 9, "a", 121, 1, "b", false,
         true},
        {"within the skew the higher version wins", 0, 1, "a", -60, 2, "b", false, true},
        {"within the skew and equal versions the later time wins", 0, 1, "a", 30, 1, "b", false,
         true},
        {"an exact tie keeps the local note", 0, 1, "a", 0, 1, "b", false, false},
        {"an echo of this device is skipped", 0, 1, "device-local", 0, 1, "device-local", false,
         false},
        {"a forced echo replaces a note that is not newer", 0, 1, "device-local", 0, 1,
         "device-local", true, true},
        {"a forced row still loses to a note newer beyond the skew", 500, 1, "a", 0, 5, "b", true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the n1 of the previous case would still be there and the merge could be
        // judged against the wrong copy.
        exec("DELETE FROM thoughts");
        localNote("n1", "local", c.localSeconds, c.localVersion, c.localWriter);
        // Fresh options for every case keep a forced key from carrying over into the cases after
        // it.
        auto o = options();
        if (c.forced) {
            // Forced keys are written as table name, slash, sync id. Forcing lifts the echo and
            // tie rules, but as the last case shows, it does not beat a local note that is newer
            // beyond the skew.
            o.forcedRowKeys = {"thoughts/n1"};
        }
        importRows({makeRow("thoughts", "n1", noteData("cloud"), c.incomingSeconds,
                            c.incomingVersion, false, c.incomingWriter)},
                   o);
        EXPECT_EQ(body("n1"), c.replaced ? "cloud" : "local");
    }
}

// A note inserted earlier in the same batch is read back when a later copy of it arrives, so the
// later copy is judged against what was really stored, in either order.
TEST_F(NoteImportTest, TwoCopiesOfOneNoteInABatchKeepTheNewer) {
    // With the older copy first, the second row is an update that wins; with the newer copy first,
    // the second row is one that loses. Both orders must end in the same single row.
    for (const bool newerFirst : {false, true}) {
        SCOPED_TRACE(newerFirst);
        exec("DELETE FROM thoughts");
        SyncRow older = makeRow("thoughts", "n1", noteData("older"), 0, 1, false, "b");
        SyncRow newer = makeRow("thoughts", "n1", noteData("newer"), 300, 2, false, "c");
        const auto counters = importRows(newerFirst ? std::vector<SyncRow>{newer, older}
                                                    : std::vector<SyncRow>{older, newer});
        // A copy that merely loses the merge is not counted as skipped; in the malformed rows test
        // that counter goes up for rows that fail.
        EXPECT_EQ(counters.skipped, 0);
        EXPECT_EQ(body("n1"), "newer");
        EXPECT_EQ(integer("SELECT version FROM thoughts WHERE sync_id = 'n1'"), 2);
        EXPECT_EQ(integer("SELECT COUNT(*) FROM thoughts"), 1);
        // The search index has to follow the row: a leftover entry for the losing text would make
        // the note turn up under words it no longer contains.
        EXPECT_EQ(integer("SELECT COUNT(*) FROM thoughts_fts WHERE thoughts_fts MATCH 'newer'"), 1);
        EXPECT_EQ(integer("SELECT COUNT(*) FROM thoughts_fts WHERE thoughts_fts MATCH 'older'"), 0);
    }
}

// The local note starts as a tombstone at 0 seconds, version 1. The live row at 500 seconds,
// version 2, wins, so it must reset deleted as well as replace the body.
TEST_F(NoteImportTest, AcceptedRowRecordsHistoryClearsTheDraftAndRevivesATombstone) {
    const std::int64_t id = localNote("n1", "old", 0, 1, "a", true);
    importRows({makeRow("thoughts", "n1", noteData("new"), 500, 2)});
    EXPECT_EQ(body("n1"), "new");
    EXPECT_EQ(integer("SELECT deleted FROM thoughts WHERE id = ?", {id}), 0);
    // An accepted change reports the incoming body to the editor for the history and clears the
    // draft by local row id, not by sync id.
    ASSERT_EQ(editor.cloudChanges.size(), 1u);
    EXPECT_EQ(editor.cloudChanges.front().second, "new");
    EXPECT_EQ(editor.cleared, std::vector<std::int64_t>{id});
}

// Two conditions protect a note: its id is in editingProtectedIds and the editor reports a dirty
// draft. The second half keeps the first and drops the second, which shows that being open is not
// enough.
TEST_F(NoteImportTest, NoteWithADirtyDraftKeepsItsRowAndTakesOnlyTheFlag) {
    const std::int64_t id = localNote("n1", "mine", 0, 1, "a");
    editor.dirtyDrafts = {id};
    auto o = options();
    o.editingProtectedIds = {id};
    importRows({makeRow("thoughts", "n1",
                        noteData("theirs", {{"isSensitive", true}, {"sensitiveChangedAt", 1234}}),
                        500, 2)},
               o);
    EXPECT_EQ(body("n1"), "mine");
    // The incoming version is not lost when the row is kept: its content goes to the editor as a
    // snapshot, while the sensitive flag and its clock are still written to the row.
    ASSERT_EQ(editor.snapshots.size(), 1u);
    EXPECT_EQ(editor.snapshots.front().second.body, "theirs");
    EXPECT_EQ(integer("SELECT is_sensitive FROM thoughts WHERE id = ?", {id}), 1);
    EXPECT_EQ(integer("SELECT sensitive_changed_at FROM thoughts WHERE id = ?", {id}), 1234);

    // Open without unsaved changes: overwritten like any note, its draft kept.
    editor.dirtyDrafts.clear();
    importRows({makeRow("thoughts", "n1", noteData("theirs again"), 900, 3)}, o);
    EXPECT_EQ(body("n1"), "theirs again");
    // Covers both imports: the draft of a protected note is left alone whether or not its row was
    // overwritten.
    EXPECT_TRUE(editor.cleared.empty());
}

// The same time and version are sent twice, first live and then deleted. The live copy loses the
// tie, the tombstone wins it.
TEST_F(NoteImportTest, TombstonesWinTiesAndNeverCreateRows) {
    localNote("n1", "local", 0, 1, "a");
    importRows({makeRow("thoughts", "n1", noteData("x"), 0, 1, false, "b")});
    EXPECT_EQ(body("n1"), "local");
    // Tombstones carry an empty object here, so the body that a live row must have is not required
    // of them. The one for ghost matches no local note and must not insert a deleted row for it.
    importRows({makeRow("thoughts", "n1", Json::object(), 0, 1, true, "b"),
                makeRow("thoughts", "ghost", Json::object(), 0, 1, true)});
    EXPECT_EQ(integer("SELECT deleted FROM thoughts WHERE sync_id = 'n1'"), 1);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM thoughts WHERE sync_id = 'ghost'"), 0);
}

// Each bad row breaks a different field: an optional date, the creation time, a missing body and a
// wrong JSON type. The good row comes last, so it is imported only if the batch carries on after
// all four failures.
TEST_F(NoteImportTest, MalformedRowsFailAloneAndLeaveNothingBehind) {
    const auto counters = importRows({
        makeRow("thoughts", "bad-date", noteData("x", {{"dueDate", "not a date"}})),
        makeRow("thoughts", "bad-created", {{"body", "x"}, {"createdAt", "yesterday"}}),
        makeRow("thoughts", "no-body", {{"createdAt", "2025-01-01T00:00:00Z"}}),
        makeRow("thoughts", "bad-kind", noteData("x", {{"isTask", "yes"}})),
        makeRow("thoughts", "good", noteData("fine")),
    });
    EXPECT_EQ(counters.imported, 1);
    // A malformed row raises both counters, skipped and failedRows.
    EXPECT_EQ(counters.skipped, 4);
    EXPECT_EQ(counters.failedRows, 4);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM thoughts"), 1);
    EXPECT_EQ(body("good"), "fine");

    // An unreadable creation time fails an update too, though the update would not write it.
    const auto update = importRows(
        {makeRow("thoughts", "good", {{"body", "changed"}, {"createdAt", "soon"}}, 900, 2)});
    EXPECT_EQ(update.failedRows, 1);
    EXPECT_EQ(body("good"), "fine");
}

// A new note is written without a savepoint of its own: the database refusing its insert must
// still leave nothing of it (its row, its link, its index entry) and let the rest of the batch in,
// in a small batch and in one large enough to index its notes together.
TEST_F(NoteImportTest, ANewNoteTheDatabaseRefusesLeavesNothingOfItselfBehind) {
    // An AFTER INSERT trigger fires once the row is in the table, so the refusal has to undo
    // something already written. ABORT undoes the failing statement but leaves the surrounding
    // transaction open, which lets the other notes stay.
    exec(
        "CREATE TRIGGER refuse_note AFTER INSERT ON thoughts WHEN NEW.sync_id = 'refused' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    for (const int notes : {3, 100}) {
        SCOPED_TRACE(notes);
        exec("DELETE FROM thoughts");
        std::vector<SyncRow> rows;
        for (int i = 0; i < notes; ++i) {
            rows.push_back(makeRow("thoughts", "note-" + std::to_string(i),
                                   noteData("kept" + std::to_string(i) + " common")));
        }
        // The refused note goes into the middle, at index 1 of 3 or 50 of 100, so there are
        // accepted notes on both sides of it. Its folder does not exist, which would leave a
        // pending link if the note had been accepted.
        rows.insert(
            rows.begin() + notes / 2,
            makeRow("thoughts", "refused", noteData("refusedword", {{"riverSyncId", "nowhere"}})));
        const ImportCounters counters = importRows(rows);
        EXPECT_EQ(counters.imported, notes);
        EXPECT_EQ(counters.skipped, 1);
        EXPECT_EQ(counters.failedRows, 1);
        EXPECT_EQ(integer("SELECT COUNT(*) FROM thoughts WHERE sync_id = 'refused'"), 0);
        EXPECT_EQ(integer("SELECT COUNT(*) FROM thoughts"), notes);
        EXPECT_TRUE(links.empty());
        EXPECT_EQ(integer("SELECT COUNT(*) FROM thoughts_fts WHERE thoughts_fts MATCH 'common'"),
                  notes);
        EXPECT_EQ(
            integer("SELECT COUNT(*) FROM thoughts_fts WHERE thoughts_fts MATCH 'refusedword'"), 0);
        // This command makes the full-text index check itself and raises an error if it is
        // damaged, so not throwing is the passing result.
        EXPECT_NO_THROW(exec("INSERT INTO thoughts_fts(thoughts_fts) VALUES('integrity-check')"));
    }
}

// The child is listed before its insight, so its link can only be set if the batch order is not
// followed blindly. The folder is in neither the batch nor the database, so river_id stays NULL
// and the link is handed back for later.
TEST_F(NoteImportTest, InsightsFirstAndMissingFoldersBecomePendingLinks) {
    importRows({
        makeRow("thoughts", "child",
                noteData("c", {{"insightSyncId", "insight"}, {"riverSyncId", "nowhere"}})),
        makeRow("thoughts", "insight", noteData("i", {{"isInsight", true}})),
    });
    // The comparison gives 1 only if both ids are set and equal; an unset insight_id would give
    // NULL.
    EXPECT_EQ(integer("SELECT c.insight_id = i.id FROM thoughts c, thoughts i WHERE "
                      "c.sync_id = 'child' AND i.sync_id = 'insight'"),
              1);
    EXPECT_TRUE(db::isSqlNull(scalar("SELECT river_id FROM thoughts WHERE sync_id = 'child'")));
    const std::vector<PendingLink> expected = {{PendingLinkKind::thoughtRiver, "child", "nowhere"}};
    EXPECT_EQ(links, expected);
}

// The parent is listed after the child and also created a month later, so neither batch order nor
// creation order brings it in first. The link therefore has to be set once both folders exist.
TEST_F(NoteImportTest, FolderParentArrivingLaterIsSetByTheParentPass) {
    importRows({
        makeRow("rivers", "child",
                folderData(
                    "c", {{"parentRiverSyncId", "parent"}, {"createdAt", "2025-01-01T00:00:00Z"}})),
        makeRow("rivers", "parent", folderData("p", {{"createdAt", "2025-02-01T00:00:00Z"}})),
        makeRow("thoughts", "n", noteData("x", {{"riverSyncId", "child"}})),
    });
    EXPECT_EQ(integer("SELECT c.parent_river_id = p.id FROM rivers c, rivers p WHERE "
                      "c.sync_id = 'child' AND p.sync_id = 'parent'"),
              1);
    EXPECT_EQ(integer("SELECT t.river_id = r.id FROM thoughts t, rivers r WHERE "
                      "t.sync_id = 'n' AND r.sync_id = 'child'"),
              1);
}

TEST_F(NoteImportTest, FolderParentCyclesAreRefused) {
    importRows({makeRow("rivers", "a", folderData("a")),
                makeRow("rivers", "b", folderData("b", {{"parentRiverSyncId", "a"}}))});
    // a under b while b is under a: refused by the row import and by the parent pass.
    importRows({makeRow("rivers", "a", folderData("a2", {{"parentRiverSyncId", "b"}}), 500, 2)});
    EXPECT_EQ(text("SELECT name FROM rivers WHERE sync_id = 'a'"), "a2");
    EXPECT_TRUE(db::isSqlNull(scalar("SELECT parent_river_id FROM rivers WHERE sync_id = 'a'")));
    // A folder named as its own parent is the shortest cycle and must be refused in the same way.
    importRows({makeRow("rivers", "a", folderData("a3", {{"parentRiverSyncId", "a"}}), 900, 3)});
    EXPECT_TRUE(db::isSqlNull(scalar("SELECT parent_river_id FROM rivers WHERE sync_id = 'a'")));
}

TEST_F(NoteImportTest, WinningFolderRowRevivesALocallyDeletedFolder) {
    exec("INSERT INTO rivers (name, sync_id, updated_at, deleted) VALUES ('gone', 'r', ?, 1)",
         {at(0).epochMillis() / 1000});
    importRows({makeRow("rivers", "r", folderData("back"), 500, 2)});
    EXPECT_EQ(text("SELECT name || '|' || deleted FROM rivers WHERE sync_id = 'r'"), "back|0");
}

// The local folder is newer, at 1000 seconds and version 5, so the name from the cloud is dropped.
// The sensitive flag is taken even from a losing row.
TEST_F(NoteImportTest, LosingFolderRowWritesOnlyADifferentSensitiveFlag) {
    exec("INSERT INTO rivers (name, sync_id, updated_at, version) VALUES ('local', 'r', ?, 5)",
         {at(1000).epochMillis() / 1000});
    importRows({makeRow("rivers", "r",
                        folderData("cloud", {{"isSensitive", true}, {"sensitiveChangedAt", 99}}))});
    EXPECT_EQ(text("SELECT name FROM rivers WHERE sync_id = 'r'"), "local");
    EXPECT_EQ(integer("SELECT is_sensitive FROM rivers WHERE sync_id = 'r'"), 1);
    // Taking over the flag must not raise the version, or the folder would look like a newer local
    // edit than it is.
    EXPECT_EQ(integer("SELECT version FROM rivers WHERE sync_id = 'r'"), 5);
}

// Both folders exist, so the second import could move the note to r2 if the folder pass read links
// from rows that had lost the merge.
TEST_F(NoteImportTest, NoteFolderPassUsesOnlyAcceptedRows) {
    importRows({makeRow("rivers", "r1", folderData("r1")),
                makeRow("rivers", "r2", folderData("r2")),
                makeRow("thoughts", "n", noteData("x", {{"riverSyncId", "r1"}}), 1000, 5)});
    // An older copy of the note naming another folder loses the merge and moves nothing.
    importRows({makeRow("thoughts", "n", noteData("old", {{"riverSyncId", "r2"}}), 0, 1)});
    EXPECT_EQ(integer("SELECT t.river_id = r.id FROM thoughts t, rivers r WHERE "
                      "t.sync_id = 'n' AND r.sync_id = 'r1'"),
              1);
}

// The incoming row wins but says nothing about sensitivity, so the local flag stays. The merged
// note then differs from the cloud copy and is stamped as a local write.
TEST_F(NoteImportTest, AcceptedRowWithoutASensitiveFlagKeepsLocalSensitivityAndStampsAReupload) {
    exec(
        "INSERT INTO thoughts (body, sync_id, updated_at, version, is_sensitive, "
        "sensitive_changed_at) VALUES ('s', 'n', ?, 1, 1, 5)",
        {at(0).epochMillis() / 1000});
    importRows({makeRow("thoughts", "n", noteData("cloud"), 500, 3)});
    const auto rows = query(
        "SELECT is_sensitive, version, last_writer_device_id, updated_at FROM "
        "thoughts WHERE sync_id = 'n'");
    EXPECT_EQ(rows.front().read<std::int64_t>("is_sensitive"), 1);
    // One above the incoming version, 3 + 1 = 4, so the stamped row outranks the cloud copy it was
    // merged from.
    EXPECT_EQ(rows.front().read<std::int64_t>("version"), 4);
    EXPECT_EQ(rows.front().read<std::string>("last_writer_device_id"), "device-local");
    // The time is at(10'000), not the 500 seconds of the incoming row, so the stamp is also later
    // than the cloud copy.
    EXPECT_EQ(rows.front().read<std::int64_t>("updated_at"), at(10'000).epochMillis() / 1000);
}

}  // namespace
}  // namespace kestrova::cloud_sync
