// The service around the pass: decryption failures, progress, the result, forced keys, the
// importing mark, and what waits for consolidatePendingLinks.
#include "features/cloud_sync/services/sync_import_service.h"

#include "import_test_support.h"

namespace kestrova::cloud_sync {
namespace {

using testing::makeRow;
using testing::noteData;

// The "cipher" of these tests: the encrypted text is the row's JSON, "broken" fails.
EncryptedSyncRow sealed(const SyncRow& row, std::optional<std::int64_t> seq = std::nullopt) {
    EncryptedSyncRow out;
    out.tableName = row.tableName;
    out.rowId = row.rowId;
    out.encryptedData = row.toJson().dump();
    // Time, version and serverSeq also travel outside the cipher. A row that never opens is known
    // by these alone, and the failures from fakeDecrypt carry just table, id and message, so the
    // service must take the earliest failed place from here.
    out.updatedAt = row.updatedAt;
    out.rowVersion = row.version;
    out.serverSeq = seq;
    return out;
}

EncryptedSyncRow broken(std::string id, int seconds, std::int64_t seq) {
    // The envelope stays well formed with its own time and serverSeq; only the text is replaced,
    // so the row fails in decryption and not before.
    EncryptedSyncRow out = sealed(makeRow("thoughts", std::move(id), Json::object(), seconds), seq);
    out.encryptedData = "broken";
    return out;
}

Task<DecryptedBatch> fakeDecrypt(std::vector<EncryptedSyncRow> rows, std::vector<std::uint8_t>) {
    DecryptedBatch batch;
    for (const EncryptedSyncRow& row : rows) {
        if (row.encryptedData == "broken") {
            batch.failures.push_back({row.tableName, row.rowId, "bad tag"});
        } else {
            // Parsing the JSON put in by sealed gives back the full row, payload included.
            batch.rows.push_back(SyncRow::fromJson(Json::parse(row.encryptedData)));
        }
    }
    co_return batch;
}

Task<std::string> localDevice() {
    co_return std::string("device-local");
}

// Counts calls so that tests can tell whether a batch got as far as marking notes, and whether the
// mark was lifted again.
class CountingIndicator : public SyncImportIndicator {
  public:
    void setImportingThoughts(std::int64_t) override { ++set; }
    void clearImportingThoughts() override { ++cleared; }
    int set = 0;
    int cleared = 0;
};

class SyncImportServiceTest : public testing::ImportDbTest {
  protected:
    SyncImportServiceTest() {
        SyncImportDependencies deps;
        deps.database = db;
        deps.decrypt = &fakeDecrypt;
        deps.deviceId = &localDevice;
        // The indicator is declared further down, but default member initialisers run before the
        // constructor body, so it is already built. The fixture keeps its own pointer to read the
        // counts.
        deps.indicator = indicator;
        service = std::make_unique<SyncImportService>(std::move(deps));
    }
    SyncResult import(std::vector<EncryptedSyncRow> rows, ImportRowsOptions o = {}) {
        // The key is left empty because fakeDecrypt ignores it.
        return wait(service->importRows(std::move(rows), {}, std::move(o)));
    }

    std::shared_ptr<CountingIndicator> indicator = std::make_shared<CountingIndicator>();
    std::unique_ptr<SyncImportService> service;
};

// An editor port that lists the notes it edits, as the app's does.
class ListingEditorPort : public testing::RecordingEditorPort {
  public:
    std::optional<std::set<std::int64_t>> notesBeingEdited() override {
        // Tells the two ways apart: the list is asked for only when the batch is prepared inside
        // the job.
        ++listed;
        return editing;
    }
    int listed = 0;
};

// Prepared before the batch's job (a read, then the editor asked note by note on the main loop)
// or inside it (the editor's list taken first, the device's id and the batch's notes read in the
// job), a note open in an editor with unsaved changes keeps its row and its draft takes the cloud
// version, while a note beside it that no editor shows is written; a batch with no note being
// edited is written whole.
TEST_F(SyncImportServiceTest, ANoteBeingEditedIsKeptWhereverTheBatchIsPrepared) {
    for (const bool inJob : {false, true}) {
        SCOPED_TRACE(inJob ? "inside the job" : "before the job");
        auto editor = std::make_shared<ListingEditorPort>();
        int deviceReadsInJob = 0;
        SyncImportDependencies deps;
        deps.database = db;
        deps.decrypt = &fakeDecrypt;
        deps.deviceId = &localDevice;
        deps.editor = editor;
        // Supplying deviceIdInJob is the only difference between the two set-ups, and it is what
        // moves the preparation into the job.
        if (inJob) {
            // The counter is captured by reference; it is declared before the importer in this
            // iteration and so outlives it.
            deps.deviceIdInJob = [&deviceReadsInJob](db::Session&) {
                ++deviceReadsInJob;
                return std::string("device-local");
            };
        }
        SyncImportService importer(std::move(deps));
        // Both rounds write to the same database, so the prefix keeps the second round's notes
        // apart from the first's.
        const std::string p = inJob ? "job-" : "before-";
        auto localNote = [&](const std::string& syncId) {
            // The local note has version 1 and time 0, while incoming rows default to version 2 at
            // second 500. The cloud row would win by itself, so only the open editor can explain a
            // body that stays 'mine'.
            return exec(
                "INSERT INTO thoughts (body, sync_id, updated_at, version, last_writer_device_id) "
                "VALUES ('mine', ?, ?, 1, 'device-a')",
                {p + syncId, testing::at(0).epochMillis() / 1000});
        };
        const std::int64_t open = localNote("open");
        localNote("other");
        // editing is what notesBeingEdited returns and dirtyDrafts marks the unsaved changes. Both
        // name the note, so the two ways of preparing see the same editor.
        editor->editing = {open};
        editor->dirtyDrafts = {open};
        auto theirs = [&](const std::string& syncId, const std::string& body, int seconds = 500,
                          std::int64_t version = 2) {
            return sealed(makeRow("thoughts", p + syncId, noteData(body), seconds, version));
        };
        wait(importer.importRows({theirs("open", "theirs"), theirs("other", "theirs")}, {}));
        auto bodyOf = [&](const std::string& syncId) {
            return text("SELECT body FROM thoughts WHERE sync_id = ?", {p + syncId});
        };
        EXPECT_EQ(bodyOf("open"), "mine");
        // ASSERT, because front() on an empty list would be undefined.
        ASSERT_EQ(editor->snapshots.size(), 1U);
        EXPECT_EQ(editor->snapshots.front().first, open);
        EXPECT_EQ(editor->snapshots.front().second.body, "theirs");
        EXPECT_EQ(bodyOf("other"), "theirs");

        editor->editing.clear();
        // dirtyDrafts still names the note; leaving editing is enough for version 3 to be written
        // to the row, with no further snapshot.
        wait(importer.importRows({theirs("open", "theirs again", 900, 3)}, {}));
        EXPECT_EQ(bodyOf("open"), "theirs again");
        EXPECT_EQ(editor->snapshots.size(), 1U);
        // Two imports ran in this round, so the list and the device id are each read once per
        // batch, not once per note.
        EXPECT_EQ(editor->listed, inJob ? 2 : 0);
        EXPECT_EQ(deviceReadsInJob, inJob ? 2 : 0);
    }
}

TEST_F(SyncImportServiceTest, EmptyAndUndecryptableBatches) {
    const auto empty = std::get<SyncSuccess>(import({}));
    EXPECT_EQ(empty.message, "No rows to import");

    // When no row opens, the whole batch is reported as a wrong password instead of as skipped
    // rows, and no note is marked as importing.
    const auto wrong = std::get<SyncError>(import({broken("a", 0, 1), broken("b", 0, 2)}));
    EXPECT_EQ(wrong.message, "WRONG_PASSWORD");
    EXPECT_EQ(wrong.code, SyncErrorCode::wrongPassword);
    EXPECT_EQ(indicator->set, 0);
}

TEST_F(SyncImportServiceTest, PartialFailureReportsTheEarliestFailedPlace) {
    // Rows fail at two stages: a and b do not decrypt, while "bad" opens but has a number for its
    // body. The three are counted together as skipped.
    const auto result = std::get<SyncSuccess>(import({
        broken("a", 30, 17),
        broken("b", 10, 21),
        sealed(makeRow("thoughts", "ok", noteData("x"))),
        sealed(makeRow("thoughts", "bad", {{"body", 5}, {"createdAt", "2025-01-01T00:00:00Z"}}, 5),
               9),
    }));
    EXPECT_EQ(result.items, 1);
    EXPECT_EQ(result.message, "Imported 1 rows (3 skipped)");
    EXPECT_EQ(result.failedRows, 3);
    // The minimum runs over both kinds of failure: of the seconds 30, 10 and 5 it is 5, and of the
    // sequences 17, 21 and 9 it is 9. Both come from "bad", the row that did decrypt.
    EXPECT_EQ(result.earliestFailedUpdatedAt, testing::at(5));
    EXPECT_EQ(result.earliestFailedServerSeq, 9);
    EXPECT_EQ(indicator->set, 1);
    // The mark is lifted even though some rows failed.
    EXPECT_EQ(indicator->cleared, 1);
}

TEST_F(SyncImportServiceTest, ProgressEveryTwentyFiveRowsAndAtTheEnd) {
    std::vector<EncryptedSyncRow> rows;
    for (int i = 0; i < 60; ++i) {
        rows.push_back(sealed(makeRow("thoughts", "n" + std::to_string(i), noteData("x"))));
    }
    std::vector<std::int64_t> reported;
    ImportRowsOptions o;
    o.onProgress = [&](std::int64_t n) { reported.push_back(n); };
    import(std::move(rows), o);
    // 60 is no multiple of 25, so the last report comes from the end of the batch.
    EXPECT_EQ(reported, (std::vector<std::int64_t>{25, 50, 60}));
}

TEST_F(SyncImportServiceTest, ForcedKeysLastOnlyForTheirPass) {
    service = nullptr;
    SyncImportDependencies deps;
    deps.database = db;
    deps.deviceId = &localDevice;
    deps.decrypt = [](std::vector<EncryptedSyncRow>,
                      std::vector<std::uint8_t>) -> Task<DecryptedBatch> {
        throw std::runtime_error("worker gone");
        // Never reached, but co_return makes the lambda a coroutine, so the exception travels
        // through the Task instead of leaving the call itself.
        co_return DecryptedBatch{};
    };
    service = std::make_unique<SyncImportService>(std::move(deps));
    ImportRowsOptions o;
    o.forceAcceptRowKeys = {"thoughts::x"};
    const auto failed =
        std::get<SyncError>(import({sealed(makeRow("thoughts", "x", noteData("x")))}, o));
    EXPECT_EQ(failed.message, "Failed to import rows: worker gone");
    // The keys must go even when the pass ends in an exception; otherwise "thoughts::x" would
    // still be forced in the next import.
    EXPECT_TRUE(service->forcedRowKeys().empty());
}

TEST_F(SyncImportServiceTest, WaitingRowsAndLinksAreSettledAfterTheDownload) {
    import({sealed(makeRow("media_assets", "a",
                           {{"assetId", "f"},
                            { "thoughtSyncId",
                              "n" }})),
            sealed(makeRow("thoughts", "c",
                           noteData("x",
                                    {{ "riverSyncId",
                                       "r" }})))});
    // Only the attachment waits, since its note is not there yet. Note c is written at once and
    // merely has its folder link pending, so the count is 1 and not 2.
    EXPECT_EQ(service->waitingRowCount(), 1u);
    EXPECT_TRUE(service->syncDeferredRowKeys().contains("media_assets::a"));
    import({sealed(makeRow("thoughts", "n", noteData("note"))),
            sealed(makeRow("rivers", "r", testing::folderData("r")))});
    // The note and the folder came in a later batch than the rows that refer to them; this call
    // settles what is still open once both are present.
    const PendingLinkReport report = wait(service->consolidatePendingLinks());
    EXPECT_EQ(
        integer("SELECT m.thought_id = t.id FROM media_assets m, thoughts t WHERE t.sync_id = 'n'"),
        1);
    EXPECT_EQ(report.restored, 1);
    EXPECT_EQ(integer("SELECT t.river_id = r.id FROM thoughts t, rivers r WHERE t.sync_id = 'c'"),
              1);
    EXPECT_EQ(service->waitingRowCount(), 0u);
}

TEST_F(SyncImportServiceTest, ConsolidationReportsUnresolvedLinksOnce) {
    std::vector<EncryptedSyncRow> rows;
    for (int i = 0; i < 120; ++i) {
        rows.push_back(sealed(makeRow("thoughts", "n" + std::to_string(i),
                                      noteData("x", {{"riverSyncId", "never"}}))));
    }
    // Its target exists, but a note may not be linked to itself, so this link can never be
    // resolved.
    rows.push_back(sealed(makeRow("thoughts", "self", noteData("x", {{"insightSyncId", "self"}}))));
    import(std::move(rows));
    // One link per note, although 120 of them name the same absent folder, plus the self link.
    EXPECT_EQ(service->pendingLinks().size(), 121u);
    EXPECT_EQ(wait(service->consolidatePendingLinks()), (PendingLinkReport{0, 121}));
    // Unresolved links are dropped once reported, so a second call has nothing left to count.
    EXPECT_EQ(wait(service->consolidatePendingLinks()), (PendingLinkReport{0, 0}));
}

}  // namespace
}  // namespace kestrova::cloud_sync
