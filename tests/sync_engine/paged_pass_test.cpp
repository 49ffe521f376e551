// Libraries larger than one download page (1000 rows) or one upload batch: a pass takes them a
// page at a time, rows that point into a later page still land, and one unreadable page neither
// costs a correct password nor moves the cursors past it.
#include <algorithm>
#include <chrono>
#include <optional>
#include <set>
#include <thread>

#include "services/encryption/aes_gcm.h"
#include "services/encryption/sync_row_crypto.h"
#include "sync_engine_test_support.h"

namespace kestrova::cloud_sync::testing {
namespace {

using PagedPasses = SyncEngineTest;

constexpr int kMoreThanAPage = 1'050;
// The rows of one page of a download.
constexpr int kDownloadPage = 1'000;

// `count` notes in a new folder, written in one transaction as this device.
std::int64_t addFolderOfNotes(SyncDevice& d, int count) {
    const DateTime now = DateTime::nowUtc();
    const std::string device = d.deviceId();
    return wait(d.database->transaction([&](db::Session& s) {
        const std::int64_t folder = s.customInsert(
            "INSERT INTO rivers (name, sync_id, created_at, updated_at, version, "
            "last_writer_device_id) VALUES ('Big', ?, ?, ?, 1, ?)",
            {db::toSqlValue(db::AppDatabase::generateUuid()), db::toSqlValue(now),
             db::toSqlValue(now), db::toSqlValue(device)},
            {db::TableUpdate{"rivers", db::UpdateKind::insert}});
        for (int i = 0; i < count; ++i) {
            const std::string body = "note " + std::to_string(i);
            s.customInsert(
                "INSERT INTO thoughts (body, body_plaintext, sync_id, created_at, updated_at, "
                "version, last_writer_device_id, river_id) VALUES (?, ?, ?, ?, ?, 1, ?, ?)",
                {db::toSqlValue(body), db::toSqlValue(body),
                 db::toSqlValue(db::AppDatabase::generateUuid()), db::toSqlValue(now),
                 db::toSqlValue(now), db::toSqlValue(device), db::toSqlValue(folder)},
                {db::TableUpdate{"thoughts", db::UpdateKind::insert}});
        }
        return folder;
    }));
}

TEST_F(PagedPasses, ALibraryOfSeveralPagesArrivesWholeWithItsFolder) {
    auto a = addDevice();
    addFolderOfNotes(*a, kMoreThanAPage);
    const SyncResult up = a->sync();
    ASSERT_TRUE(isSuccess(up)) << describe(up);
    EXPECT_EQ(std::get<SyncSuccess>(up).message,
              "Downloaded 0 rows, uploaded " + std::to_string(kMoreThanAPage + 1) + " rows");

    // The folder goes up after its notes, so the notes of the first page name a folder that only
    // the second page brings.
    auto b = addDevice();
    std::vector<std::int64_t> listed;  // what a list of the notes showed, read by read
    // random(): every read gives a new answer, so none is left out as unchanged.
    StreamSubscription list =
        b->database
            ->watchCustom("SELECT COUNT(*), random() FROM thoughts WHERE deleted = 0", {},
                          {"thoughts"})
            .listen([&](std::vector<db::ResultRow> rows) {
                listed.push_back(std::get<std::int64_t>(rows.front().value(0)));
            });
    const auto settle = [&] {
        for (int i = 0; i < 3; ++i) {
            wait(b->database->run([](db::Session&) {}));
        }
    };
    settle();
    ASSERT_EQ(listed, std::vector<std::int64_t>{0});
    const SyncResult down = b->sync();
    ASSERT_TRUE(isSuccess(down)) << describe(down);
    // The list reads itself once, when the notes are final, not after each page and the later
    // stages.
    settle();
    ASSERT_EQ(listed.size(), 2U);
    EXPECT_EQ(listed.back(), kMoreThanAPage);
    list.cancel();
    // Every note arrived with a first undo entry holding its text.
    EXPECT_EQ(b->count("SELECT COUNT(*) FROM thoughts t JOIN thought_editor_history_entries e "
                       "ON e.thought_id = t.id AND e.sequence = 1 AND e.source = 'cloud' AND "
                       "e.body = t.body JOIN thought_editor_history_pointers p ON "
                       "p.thought_id = t.id AND p.current_entry_id = e.id"),
              kMoreThanAPage);
    EXPECT_EQ(b->count("SELECT COUNT(*) FROM thoughts t JOIN rivers r ON r.id = t.river_id "
                       "WHERE t.deleted = 0 AND r.name = 'Big'"),
              kMoreThanAPage);
    EXPECT_EQ(b->count("SELECT COUNT(*) FROM thoughts_fts WHERE thoughts_fts MATCH 'note'"),
              kMoreThanAPage);
    // The notes placed in their folder after the download still match their index entries (the
    // links set the folder without the index's trigger): the index's own check over its content.
    EXPECT_NO_THROW(wait(b->database->customStatement(
        "INSERT INTO thoughts_fts(thoughts_fts, rank) VALUES ('integrity-check', 1)")));
    EXPECT_GT(b->indicator->progressUpdates, 0);
    const SyncResult again = b->sync();
    ASSERT_TRUE(isSuccess(again)) << describe(again);
    EXPECT_EQ(std::get<SyncSuccess>(again).message, "Downloaded 0 rows, uploaded 0 rows");
}

TEST_F(PagedPasses, APassThatChangesNoNoteLeavesTheListsUnread) {
    // A device that uploaded a note of its own in its first pass (after a first download, the
    // welcome notes' removal), then passes that change no note: the first brings the device's own
    // rows back, skipped as its own writes, the second brings and sends nothing.
    auto a = addDevice();
    addFolderOfNotes(*a, 1);
    const SyncResult first = a->sync();
    ASSERT_TRUE(isSuccess(first)) << describe(first);
    ASSERT_EQ(std::get<SyncSuccess>(first).message, "Downloaded 0 rows, uploaded 2 rows");
    std::size_t reads = 0;
    // random(): every read gives a new answer, so none is left out as unchanged.
    StreamSubscription list =
        a->database->watchCustom("SELECT COUNT(*), random() FROM thoughts", {}, {"thoughts"})
            .listen([&](std::vector<db::ResultRow>) { ++reads; });
    const auto settle = [&] {
        for (int i = 0; i < 3; ++i) {
            wait(a->database->run([](db::Session&) {}));
        }
    };
    settle();
    const std::size_t before = reads;
    for (int pass = 0; pass < 2; ++pass) {
        const SyncResult again = a->sync();
        ASSERT_TRUE(isSuccess(again)) << describe(again);
    }
    settle();
    EXPECT_EQ(reads, before) << "a pass that changed no note made the lists read again";
    list.cancel();
}

TEST_F(PagedPasses, ThePinnedNotesRepairStampsAnOldPinnedNoteAndTheListsSeeIt) {
    // A pinned note last changed an hour before the device's first upload: the device's next
    // pass stamps it once (a new time and version) and sends it, and the lists read it again.
    auto a = addDevice();
    addFolderOfNotes(*a, 1);
    const DateTime hourAgo = DateTime::nowUtc().subtract(std::chrono::hours(1));
    wait(a->database->customUpdate("UPDATE thoughts SET pinned_at = ?, updated_at = ?",
                                   {db::toSqlValue(hourAgo), db::toSqlValue(hourAgo)},
                                   {db::TableUpdate{"thoughts", db::UpdateKind::update}}));
    ASSERT_TRUE(isSuccess(a->sync()));
    std::size_t reads = 0;
    StreamSubscription list =
        a->database->watchCustom("SELECT COUNT(*), random() FROM thoughts", {}, {"thoughts"})
            .listen([&](std::vector<db::ResultRow>) { ++reads; });
    for (int i = 0; i < 3; ++i) {
        wait(a->database->run([](db::Session&) {}));
    }
    const std::size_t before = reads;
    const SyncResult again = a->sync();
    ASSERT_TRUE(isSuccess(again)) << describe(again);
    EXPECT_EQ(
        a->count("SELECT COUNT(*) FROM thoughts WHERE version = 2 AND updated_at > pinned_at"), 1);
    EXPECT_GT(reads, before);
    list.cancel();
}

TEST_F(PagedPasses, ALongFirstDownloadNeverCountsNotesAtHomeBeforeTheirFolderIsKnown) {
    auto a = addDevice();
    addFolderOfNotes(*a, kMoreThanAPage);
    ASSERT_TRUE(isSuccess(a->sync()));

    // The home's count of notes outside folders, read by read, while a second device downloads
    // the library on a slow disk: the notes of the first page land seconds before the page that
    // brings their folder, and are placed in it only by the links at the end.
    auto b = addDevice();
    std::vector<std::int64_t> atHome;
    StreamSubscription list =
        b->database
            ->watchCustom("SELECT COUNT(*) FROM thoughts WHERE deleted = 0 AND river_id IS NULL",
                          {}, {"thoughts"})
            .listen([&](std::vector<db::ResultRow> rows) {
                atHome.push_back(std::get<std::int64_t>(rows.front().value(0)));
            });
    const auto settle = [&] {
        for (int i = 0; i < 3; ++i) {
            wait(b->database->run([](db::Session&) {}));
        }
    };
    settle();
    const std::size_t readsBefore = atHome.size();
    std::optional<Task<void>> stall;
    b->indicator->onImportProgress = [&](std::int64_t done, std::int64_t) {
        if (!stall && done >= kDownloadPage) {
            // The disk stalls once the first page is stored (its notes at Home, their folder
            // not yet known) and before the second is: the pass outlasts any refresh timer a
            // list would be given while it runs, and a read it queued would run before the
            // links place the notes.
            stall.emplace(b->database->runStarted([](db::Session&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(4500));
            }));
        }
    };
    ASSERT_TRUE(isSuccess(b->sync()));
    ASSERT_TRUE(stall.has_value());
    wait(std::move(*stall));
    settle();
    list.cancel();
    ASSERT_GT(atHome.size(), readsBefore);
    EXPECT_EQ(atHome.back(), 0);
    for (const std::int64_t count : atHome) {
        EXPECT_EQ(count, 0) << "a read during the download counted notes at Home";
    }
}

TEST_F(PagedPasses, TheListsReadALargeDownloadBeforeThePassesBookkeepingIsDone) {
    auto a = addDevice();
    addFolderOfNotes(*a, kMoreThanAPage);
    ASSERT_TRUE(isSuccess(a->sync()));

    // The backend's purge of expired tombstones, a request after the pass's last note, gets no
    // answer until the stall guard gives it up: the lists, held through the download, have read
    // every note by then (after the app's hook), and the pass still ends as a success.
    stallLimit = std::chrono::milliseconds(2000 * kSlowdown);
    auto b = addDevice();
    struct Read {
        std::int64_t notes;
        int hookRuns;
        int passesEnded;
    };
    std::vector<Read> reads;
    StreamSubscription list =
        b->database
            ->watchCustom("SELECT COUNT(*) FROM thoughts WHERE deleted = 0", {}, {"thoughts"})
            .listen([&](std::vector<db::ResultRow> rows) {
                reads.push_back({std::get<std::int64_t>(rows.front().value(0)),
                                 *b->beforeListsReadRuns, b->indicator->successes});
            });
    const auto settle = [&] {
        for (int i = 0; i < 3; ++i) {
            wait(b->database->run([](db::Session&) {}));
        }
    };
    settle();
    standin::Switches switches = server->switches();
    switches.scriptedFault = standin::Switches::ScriptedFault{"/rest/v1/sync_rows", "row_id", 1, 1};
    server->setSwitches(switches);
    const SyncResult down = b->sync();
    ASSERT_TRUE(isSuccess(down)) << describe(down);
    EXPECT_EQ(server->switches().scriptedFault->uses, 0) << "the purge was never asked for";
    settle();
    list.cancel();
    EXPECT_EQ(*b->beforeListsReadRuns, 1);
    const auto whole = std::find_if(reads.begin(), reads.end(),
                                    [](const Read& r) { return r.notes == kMoreThanAPage; });
    ASSERT_NE(whole, reads.end()) << "the lists never read the download";
    EXPECT_EQ(whole->hookRuns, 1);
    EXPECT_EQ(whole->passesEnded, 0) << "the lists read the download only once the pass was over";
    for (const Read& read : reads) {
        EXPECT_TRUE(read.notes == 0 || read.notes == kMoreThanAPage) << read.notes;
    }

    // A pass that fails before its notes are written runs the hook once all the same.
    switches = server->switches();
    switches.down = true;
    server->setSwitches(switches);
    EXPECT_FALSE(isSuccess(b->sync()));
    EXPECT_EQ(*b->beforeListsReadRuns, 2);
}

TEST_F(PagedPasses, AFirstDownloadStoresTheFoldersBeforeTheNotesThatNameThem) {
    auto a = addDevice();
    addFolderOfNotes(*a, kMoreThanAPage);
    ASSERT_TRUE(isSuccess(a->sync()));

    // The backend's order brings the folder in the second page, after the 1000 notes of the
    // first that name it. What the database holds once the first page is stored (read before
    // the links that follow the download, which are queued only once every page is in):
    auto b = addDevice();
    std::optional<Task<std::pair<std::int64_t, std::int64_t>>> afterFirstPage;
    b->indicator->onImportProgress = [&](std::int64_t done, std::int64_t) {
        if (!afterFirstPage && done >= kDownloadPage) {
            afterFirstPage.emplace(b->database->runStarted([](db::Session& s) {
                const auto row =
                    s.select(
                         "SELECT COALESCE(SUM(river_id IS NULL), 0) AS home, "
                         "COALESCE(SUM(river_id IS NOT NULL), 0) AS placed FROM thoughts "
                         "WHERE deleted = 0")
                        .front();
                return std::pair(row.read<std::int64_t>("home"), row.read<std::int64_t>("placed"));
            }));
        }
    };
    const SyncResult down = b->sync();
    ASSERT_TRUE(isSuccess(down)) << describe(down);
    ASSERT_TRUE(afterFirstPage.has_value());
    // Every note of that page was written into its folder, none at Home to be moved later.
    const auto [atHome, placed] = wait(std::move(*afterFirstPage));
    EXPECT_EQ(atHome, 0);
    EXPECT_GE(placed, kDownloadPage);
    // The folder, fetched once more with its page, is still one folder holding every note.
    EXPECT_EQ(std::get<SyncSuccess>(down).message,
              "Downloaded " + std::to_string(kMoreThanAPage + 1) + " rows, uploaded 0 rows");
    EXPECT_EQ(b->count("SELECT COUNT(*) FROM rivers"), 1);
    EXPECT_EQ(b->count("SELECT COUNT(*) FROM thoughts t JOIN rivers r ON r.id = t.river_id "
                       "WHERE t.deleted = 0 AND r.name = 'Big'"),
              kMoreThanAPage);
    EXPECT_NO_THROW(wait(b->database->customStatement(
        "INSERT INTO thoughts_fts(thoughts_fts, rank) VALUES ('integrity-check', 1)")));
}

// The folders' fetch of a first download and its first page of notes are asked for together.
// A folders' answer that comes only once the next request has arrived still places every note of
// the first page at its insert (a download that asked for the notes only after the folders'
// answer waited until the stall guard gave the folders up, and wrote the page at Home); a
// folders' fetch that fails leaves the download to place the notes at its end.
TEST_F(PagedPasses, AFirstDownloadAsksForItsNotesWhileTheFoldersAreFetched) {
    auto a = addDevice();
    addFolderOfNotes(*a, kMoreThanAPage);
    ASSERT_TRUE(isSuccess(a->sync()));

    struct Case {
        const char* name;
        int foldersAnswer;    // the stand-in's scripted fault on the folders' read
        bool placedAtInsert;  // none of the first page's notes at Home once it is stored
    };
    stallLimit = std::chrono::milliseconds(2000 * kSlowdown);
    for (const Case& c :
         {Case{"answered after the next request", 5, true}, Case{"refused", 2, false}}) {
        SCOPED_TRACE(c.name);
        auto b = addDevice();
        standin::Switches switches = server->switches();
        switches.scriptedFault = standin::Switches::ScriptedFault{
            "/rest/v1/sync_rows", "*", c.foldersAnswer, 1, 0, R"(table_name=eq."rivers")"};
        server->setSwitches(switches);
        std::optional<Task<std::int64_t>> afterFirstPage;
        b->indicator->onImportProgress = [&](std::int64_t done, std::int64_t) {
            if (!afterFirstPage && done >= kDownloadPage) {
                afterFirstPage.emplace(b->database->runStarted([](db::Session& s) {
                    return s
                        .select(
                            "SELECT COUNT(*) AS n FROM thoughts WHERE deleted = 0 AND "
                            "river_id IS NULL")
                        .front()
                        .read<std::int64_t>("n");
                }));
            }
        };
        const SyncResult down = b->sync();
        ASSERT_TRUE(isSuccess(down)) << describe(down);
        EXPECT_EQ(server->switches().scriptedFault->uses, 0);
        ASSERT_TRUE(afterFirstPage.has_value());
        EXPECT_EQ(wait(std::move(*afterFirstPage)) == 0, c.placedAtInsert);
        EXPECT_EQ(b->count("SELECT COUNT(*) FROM rivers"), 1);
        EXPECT_EQ(b->count("SELECT COUNT(*) FROM thoughts t JOIN rivers r ON r.id = t.river_id "
                           "WHERE t.deleted = 0 AND r.name = 'Big'"),
                  kMoreThanAPage);
        EXPECT_EQ(b->count("SELECT COUNT(*) FROM thoughts WHERE deleted = 0"), kMoreThanAPage);
        switches.scriptedFault.reset();
        server->setSwitches(switches);
    }
}

TEST_F(PagedPasses, AWhollyUnreadablePageKeepsThePasswordAndHoldsTheCursors) {
    auto a = addDevice();
    for (const char* body : {"one", "two", "three"}) {
        a->createNote(body);
    }
    ASSERT_TRUE(isSuccess(a->sync()));
    // A page's worth of well-formed rows sealed with another key (another account's password,
    // say): every one fails its authentication check. After the three readable notes they fill
    // the rest of the first page and all of the second.
    std::vector<SyncRow> foreign;
    const DateTime now = DateTime::nowUtc();
    for (int i = 0; i < 1000; ++i) {
        foreign.emplace_back("thoughts", "foreign-" + std::to_string(i),
                             Json::object({{"body", "elsewhere"}}), now, false, 1, "elsewhere");
    }
    const auto sealed =
        services::encryptSyncRows(services::secureRandomBytes(services::kAesKeyLength), foreign);
    ASSERT_EQ(sealed.rows.size(), foreign.size());
    const auto written = wait(a->gateway->uploadRows(sealed.rows, {}));
    ASSERT_EQ(written.applied.size(), foreign.size());

    auto b = addDevice();
    wait(b->passwords->savePassword(b->password));
    const SyncResult result = b->sync();
    ASSERT_TRUE(isSuccess(result)) << describe(result);
    EXPECT_TRUE(wait(b->passwords->hasPassword()));
    EXPECT_EQ(b->count("SELECT COUNT(*) FROM thoughts WHERE body IN ('one', 'two', 'three')"), 3);
    EXPECT_EQ(b->count("SELECT COUNT(*) FROM thoughts WHERE body = 'elsewhere'"), 0);
    // The sequence cursor stays before the first unreadable row, so no later pass skips it.
    std::optional<std::int64_t> firstForeign;
    for (const auto& row : wait(a->gateway->downloadRowsSince({}, std::nullopt)).rows) {
        if (row.rowId.rfind("foreign-", 0) == 0 && row.serverSeq) {
            firstForeign = std::min(firstForeign.value_or(*row.serverSeq), *row.serverSeq);
        }
    }
    ASSERT_TRUE(firstForeign.has_value());
    EXPECT_LT(b->count("SELECT COALESCE(last_sync_seq, -1) FROM sync_metadata"), *firstForeign);
}

// `count` rows of one table sealed with a throwaway key, straight onto the backend.
void uploadTableRows(SyncDevice& d, const std::string& table, int count) {
    std::vector<SyncRow> rows;
    const DateTime now = DateTime::nowUtc();
    for (int i = 0; i < count; ++i) {
        rows.emplace_back(table, "row-" + std::to_string(10'000 + i),
                          Json::object({{"name", "skill " + std::to_string(i)}}), now, false, 1,
                          d.deviceId());
    }
    const auto sealed =
        services::encryptSyncRows(services::secureRandomBytes(services::kAesKeyLength), rows);
    ASSERT_EQ(wait(d.gateway->uploadRows(sealed.rows, {})).applied.size(), rows.size());
}

TEST_F(PagedPasses, AWholeTableComesInPagesFromABackendThatCapsItsAnswers) {
    auto a = addDevice();
    uploadTableRows(*a, "ai_skills", kMoreThanAPage);
    standin::Switches switches = server->switches();
    switches.maxRowsPerAnswer = 1000;
    server->setSwitches(switches);

    const auto fetched = wait(a->gateway->downloadTableRows({"ai_skills", "companion_friendship"}));
    std::set<std::string> ids;
    for (const auto& row : fetched.rows) {
        EXPECT_EQ(row.tableName, "ai_skills");
        ids.insert(row.rowId);
    }
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(kMoreThanAPage));
    // A full page, the rest, and the empty table.
    EXPECT_EQ(fetched.readRequests, 3);
}

TEST_F(PagedPasses, APageThatDoesNotAdvanceStopsTheDownloadWithAnError) {
    auto a = addDevice();
    addFolderOfNotes(*a, kMoreThanAPage);
    ASSERT_TRUE(isSuccess(a->sync()));
    uploadTableRows(*a, "ai_skills", kMoreThanAPage);
    standin::Switches switches = server->switches();
    switches.ignoreCursorFilters = true;
    server->setSwitches(switches);

    try {
        wait(a->gateway->downloadTableRows({"ai_skills"}));
        ADD_FAILURE() << "the table download ended";
    } catch (const SyncDownloadException& error) {
        EXPECT_NE(std::string(error.what())
                      .find("Failed to download rows of {ai_skills}: Sync row pagination did not "
                            "advance past row row-10999 of ai_skills"),
                  std::string::npos)
            << error.what();
    }
    // A pass over the same backend fails instead of reading the first page forever, and moves
    // no cursor.
    auto b = addDevice();
    const SyncResult result = b->sync();
    ASSERT_TRUE(std::holds_alternative<SyncError>(result)) << describe(result);
    EXPECT_NE(describe(result).find("did not advance past server_seq"), std::string::npos)
        << describe(result);
    EXPECT_EQ(b->count("SELECT COUNT(last_sync_seq) + COUNT(last_sync_at) FROM sync_metadata"), 0);
}

// An export service that edits one note after the export listed it and before its batch's bodies
// are read, as the editor may while a pass runs.
class EditWhileUploading final : public SyncExportService {
  public:
    EditWhileUploading(std::shared_ptr<db::AppDatabase> database, std::string syncId)
        : SyncExportService(database), database_(std::move(database)), syncId_(std::move(syncId)) {}

    Task<NoteBodiesFilled> fillNoteBodies(std::vector<SyncRow> rows) override {
        if (!edited_) {
            edited_ = true;
            auto editing = database_->run([id = syncId_](db::Session& s) {
                s.runUpdate(
                    "UPDATE thoughts SET body = 'edited mid-pass', body_plaintext = 'edited "
                    "mid-pass', updated_at = ?, version = version + 1 WHERE sync_id = ?",
                    {db::toSqlValue(DateTime::nowUtc()), id});
            });
            co_await std::move(editing);
        }
        auto filling = SyncExportService::fillNoteBodies(std::move(rows));
        co_return co_await std::move(filling);
    }

  private:
    std::shared_ptr<db::AppDatabase> database_;
    std::string syncId_;
    bool edited_ = false;
};

TEST_F(PagedPasses, ANoteEditedAfterTheExportListedItGoesUpInTheNextPass) {
    auto a = addDevice();
    addFolderOfNotes(*a, kMoreThanAPage);
    const std::string edited = a->createNote("before the edit");
    a->replaceExporter(std::make_shared<EditWhileUploading>(a->database, edited));
    const SyncResult first = a->sync();
    ASSERT_TRUE(isSuccess(first)) << describe(first);
    // The edited note was left out; every other row went up with its body.
    EXPECT_EQ(std::get<SyncSuccess>(first).message,
              "Downloaded 0 rows, uploaded " + std::to_string(kMoreThanAPage + 1) + " rows");

    const SyncResult second = a->sync();
    ASSERT_TRUE(isSuccess(second)) << describe(second);
    auto b = addDevice();
    ASSERT_TRUE(isSuccess(b->sync()));
    EXPECT_EQ(b->noteBody(edited), "edited mid-pass");
    EXPECT_EQ(b->count("SELECT COUNT(*) FROM thoughts WHERE body LIKE 'note %'"), kMoreThanAPage);
}

}  // namespace
}  // namespace kestrova::cloud_sync::testing
