// The media sync statements over `media_assets`: upload and remote-delete candidates (with the
// two mends: failing rows wait out a back-off, blank remote paths are filtered in SQL), the
// failure marks, the back-off reset, skipped rows and safe asset ids.
#include <gtest/gtest.h>

#include <string>

#include "db/tables/media_assets.h"
#include "notes_test_db.h"

namespace kestrova::db {
namespace {

// Seeds `media_assets` with raw inserts, runs the media statements on the database worker, and
// compares the rows they return or the columns they leave behind. SetUp stores one note, and
// addAsset puts its id into each asset row. Candidates come back ordered by `updated_at`, forty at
// most, so the tests pick those times to decide who falls inside the limit. The tests declared
// with plain TEST open no database and check skipped-row records, asset ids and file names in
// memory.
class MediaAssetsTest : public testing::NotesDbTest {
  protected:
    void SetUp() override { thought = addThought(); }

    // A row with the given columns; `updated` orders the candidates.
    std::int64_t addAsset(const std::string& assetId, std::int64_t updated,
                          const SqlValue& localPath, const SqlValue& remotePath, bool deleted,
                          const std::string& status = "pending_upload") {
        // Returns the new row's integer id, which the failure marks take; clearDownloadBackoff
        // goes by the text asset id instead.
        return insertRaw(
            "INSERT INTO media_assets (asset_id, thought_id, local_path, remote_object_path, "
            "deleted, status, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
            {assetId, thought, localPath, remotePath, std::int64_t{deleted}, status, updated});
    }
    // Keeps the row order, so comparing the result with a vector checks the sorting as well as the
    // membership.
    std::vector<std::string> ids(const std::vector<MediaAsset>& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows) {
            out.push_back(r.assetId);
        }
        return out;
    }
    // `at` is the moment against which a row's back-off is judged; passing it in lets a test look
    // ahead without sleeping.
    std::vector<MediaAsset> uploadCandidates(DateTime at = DateTime::now()) {
        return onWorker([at](Session& s) { return loadUploadCandidates(s, at); });
    }

    const SqlValue file = std::string("file:///m/x");
    const SqlValue none = nullptr;
    std::int64_t thought = 0;
};

// A remote path of spaces or of no characters counts as no remote copy. The deleted row and the
// one without a file each miss one condition, while "uploaded" has both a remote path and a final
// status.
TEST_F(MediaAssetsTest, UploadCandidatesNeedALocalFileAndNoRemoteCopy) {
    addAsset("blank-remote", 1, file, std::string("   "), false);
    addAsset("empty-remote", 2, file, std::string(""), false);
    addAsset("no-file", 3, none, none, false);
    addAsset("deleted", 4, file, none, true);
    addAsset("uploaded", 5, file, std::string("u/a.enc"), false, "uploaded");
    addAsset("plain", 6, file, none, false);
    EXPECT_EQ(ids(uploadCandidates()),
              (std::vector<std::string>{"blank-remote", "empty-remote", "plain"}));
}

TEST_F(MediaAssetsTest, FortyOneCandidatesGiveTheFortyOldest) {
    // Inserts run from the newest to the oldest, so a query that followed insertion order would
    // return a41 first. With `updated_at` from 1001 to 1041, the limit of forty leaves out a41.
    for (int n = 41; n >= 1; --n) {
        addAsset("a" + std::to_string(n), 1000 + n, file, none, false);
    }
    const auto rows = uploadCandidates();
    // An ASSERT, because front() and back() below are undefined on an empty vector.
    ASSERT_EQ(rows.size(), 40U);
    EXPECT_EQ(rows.front().assetId, "a1");
    EXPECT_EQ(rows.back().assetId, "a40");
}

// The forty failing rows (times 100 to 139) are older than "newer" (5000) and exactly fill one
// batch. Without the back-off they would be picked again each time and "newer" would never be
// reached.
TEST_F(MediaAssetsTest, FailingUploadsWaitOutTheirBackoffSoOthersAreNotStarved) {
    const DateTime start = DateTime::now();
    std::vector<std::int64_t> failing;
    for (int n = 0; n < 40; ++n) {
        failing.push_back(addAsset("f" + std::to_string(n), 100 + n, file, none, false));
    }
    addAsset("newer", 5000, file, none, false);
    onWorker([&](Session& s) {
        for (std::size_t k = 0; k < failing.size(); ++k) {
            // Alternates the two marks so that both are shown to start a back-off.
            k % 2 == 0 ? markUploadFailed(s, failing[k], start)
                       : markCloudStorageFull(s, failing[k], start);
        }
    });
    EXPECT_EQ(ids(uploadCandidates(start)), (std::vector<std::string>{"newer"}));
    // Once the first back-off (300 s) has passed, the failed rows are tried again, oldest first.
    const auto later = uploadCandidates(start.add(std::chrono::seconds(301)));
    // All 41 rows qualify again, and "newer" sorts last, so this time it is the one beyond the
    // limit.
    ASSERT_EQ(later.size(), 40U);
    EXPECT_EQ(later.front().assetId, "f0");
    // Failed uploads are counted in the download retry column; there is no separate upload counter
    // here.
    EXPECT_EQ(later.front().downloadRetryCount, 1);
}

TEST_F(MediaAssetsTest, FailureMarksLeaveVersionAndTimeAndGrowTheBackoff) {
    const std::int64_t id = addAsset("a", 77, file, none, false);
    const DateTime at = DateTime::fromSeconds(1'700'000'000);
    onWorker([&](Session& s) { markCloudStorageFull(s, id, at); });
    auto row = query("SELECT * FROM media_assets")[0];
    EXPECT_EQ(row["status"], SqlValue(std::string("failed")));
    EXPECT_EQ(row["unavailable_reason"], SqlValue(std::string("cloud_storage_full")));
    // The first failure makes the count 1, whose delay is 300 s: 1'700'000'000 + 300.
    EXPECT_EQ(row["download_retry_after"], SqlValue(std::int64_t{1'700'000'300}));

    // The same `at` is used again, which shows that the delay is added to the time passed in and
    // not to the earlier retry time. The count becomes 2, so the result is 1'700'000'000 + 900.
    onWorker([&](Session& s) { markUploadFailed(s, id, at); });
    row = query("SELECT * FROM media_assets")[0];
    EXPECT_EQ(row["status"], SqlValue(std::string("failed")));
    // A plain upload failure clears the reason left by the earlier storage-full mark.
    EXPECT_TRUE(isSqlNull(row["unavailable_reason"]));
    EXPECT_EQ(row["download_retry_count"], SqlValue(std::int64_t{2}));
    EXPECT_EQ(row["download_retry_after"], SqlValue(std::int64_t{1'700'000'900}));
    // `updated_at` orders the candidates, so leaving it alone keeps a failed row's place in the
    // queue.
    EXPECT_EQ(row["updated_at"], SqlValue(std::int64_t{77}));
    EXPECT_EQ(row["version"], SqlValue(std::int64_t{1}));
}

TEST_F(MediaAssetsTest, RetryDelayGrowsThenStays) {
    // The index is the failure count. Counts 0 and 1 share the shortest delay, and from 5 on it
    // stays at 86400 s, one day.
    const std::int64_t expected[] = {300, 300, 900, 3600, 21600, 86400, 86400};
    for (int n = 0; n <= 6; ++n) {
        EXPECT_EQ(mediaRetryDelay(n), std::chrono::seconds(expected[n])) << n;
    }
}

TEST_F(MediaAssetsTest, RemoteDeleteCandidatesSkipBlankPathsInSql) {
    // These 120 blank rows are older than all the real ones and three times the limit. If they
    // were dropped after the query instead of inside it, they would use up the whole batch. Odd
    // rows hold a tab, which SQLite's one-argument trim() does not remove.
    for (int n = 0; n < 120; ++n) {
        addAsset("blank" + std::to_string(n), n, file, std::string(n % 2 ? " \t" : "  "), true);
    }
    // Two more rows that must stay out: one is deleted but has no remote path, the other has a
    // path but is not deleted.
    addAsset("null-path", 500, file, none, true);
    addAsset("live", 501, file, std::string("u/live.enc"), false);
    for (int n = 0; n < 45; ++n) {
        addAsset("real" + std::to_string(n), 1000 + n, file, "u/r" + std::to_string(n) + ".enc",
                 true);
    }
    const auto rows = onWorker([](Session& s) { return loadRemoteDeleteCandidates(s); });
    // Of the 45 real rows, real40 to real44 are the newest and wait for a later batch.
    ASSERT_EQ(rows.size(), 40U);
    EXPECT_EQ(rows.front().assetId, "real0");
    EXPECT_EQ(rows.back().assetId, "real39");
}

TEST_F(MediaAssetsTest, ClearDownloadBackoffResetsOneAssetAndIgnoresMissingOnes) {
    addAsset("a", 1, file, none, false);
    exec("UPDATE media_assets SET download_retry_count = 3, download_retry_after = 99");
    // An unknown asset id is no error, and the count of 3 on the other row shows that the update
    // is limited to the id given.
    wait(clearDownloadBackoff(db, "missing"));
    EXPECT_EQ(scalar("SELECT download_retry_count FROM media_assets"), SqlValue(std::int64_t{3}));
    wait(clearDownloadBackoff(db, "a"));
    const auto row = query("SELECT * FROM media_assets")[0];
    EXPECT_EQ(row["download_retry_count"], SqlValue(std::int64_t{0}));
    // The retry time goes back to NULL, not to 0.
    EXPECT_TRUE(isSqlNull(row["download_retry_after"]));
}

TEST_F(MediaAssetsTest, ClearDownloadBackoffSwallowsDatabaseFailures) {
    // With the table gone the update must fail. wait() passes a task's exception on, as the schema
    // tests rely on, so the failure has to be caught inside clearDownloadBackoff.
    exec("DROP TABLE media_assets");
    EXPECT_NO_THROW(wait(clearDownloadBackoff(db, "a")));
}

TEST(MediaSkippedRowTest, RecordsTheKeyAndTellsTheDebugHook) {
    std::set<std::string> skipped;
    std::map<std::string, std::string> event;
    recordSkippedMediaRow(skipped, "asset-1", mediaRowWaitsForThoughtReason("t-9"),
                          [&](const auto& fields) { event = fields; });
    // The key joins table and row id with "::", so equal ids from different tables stay apart in
    // one set.
    EXPECT_EQ(skipped, (std::set<std::string>{"media_assets::asset-1"}));
    const std::map<std::string, std::string> expected = {
        {"table", "media_assets"},
        {"rowId", "asset-1"},
        {"reason", "thought t-9 not imported yet"}};
    EXPECT_EQ(event, expected);
}

// A single dot inside a name is allowed, but two in a row are refused even without a slash, as in
// "a..b".
TEST(MediaAssetIdTest, OnlyPlainNamesAreSafe) {
    for (const std::string_view safe : {"3f2b8c1e-0000-4000-8000-000000000001", "a.b", "x"}) {
        EXPECT_TRUE(isSafeAssetId(safe)) << safe;
    }
    // The length is given because construction from the bare literal would stop at the NUL and
    // leave just "ab".
    const std::string withNul("ab\0cd", 5);
    for (const std::string_view unsafe :
         {std::string_view(""), std::string_view("."), std::string_view(".."),
          std::string_view("../etc/passwd"), std::string_view("a/b"), std::string_view("a..b"),
          std::string_view("/abs"), std::string_view(withNul)}) {
        EXPECT_FALSE(isSafeAssetId(unsafe)) << unsafe;
    }
}

TEST(MediaAssetIdTest, DownloadedFileNameRefusesUnsafeIds) {
    MediaAsset asset;
    asset.assetId = "abc";
    asset.fileExtension = "JPG";
    // The extension is put in lower case, and an empty lookup is accepted.
    EXPECT_EQ(downloadedMediaFileName(asset, {}), "abc.jpg");
    asset.fileExtension = std::nullopt;
    EXPECT_EQ(downloadedMediaFileName(asset, {}), "abc");
    // A lookup that misbehaves still cannot put a path into the name.
    EXPECT_EQ(downloadedMediaFileName(asset, [](const auto&) { return std::string("../x"); }),
              "abc.x");
    // An unsafe id throws and is not cleaned up, unlike the extension above, where "../x" is
    // reduced to "x".
    asset.assetId = "../../home/user/.bashrc";
    EXPECT_THROW(downloadedMediaFileName(asset, {}), UnsafeAssetIdError);
}

}  // namespace
}  // namespace kestrova::db
