// Attachments: the file goes up encrypted, its row follows, the other device downloads and
// decrypts it into its own store under a safe name; deleted assets lose their cloud copy.
#include <fstream>

#include "db/tables/media_assets.h"
#include "features/cloud_sync/engine/cloud_data_reset_service.h"
#include "services/backend/stalled_request_guard.h"
#include "services/encryption/aes_gcm.h"
#include "support/temp_dir.h"
#include "sync_engine_test_support.h"

namespace kestrova::cloud_sync::testing {
namespace {

using MediaSync = SyncEngineTest;

std::int64_t noteId(SyncDevice& d, const std::string& syncId) {
    return d.count("SELECT id FROM thoughts WHERE sync_id = ?", {db::toSqlValue(syncId)});
}

void attach(SyncDevice& d, const std::string& noteSyncId, const std::string& assetId,
            const std::string& content) {
    const std::vector<std::uint8_t> bytes(content.begin(), content.end());
    const std::string path = d.storeFile(assetId, "txt", bytes);
    const DateTime now = DateTime::nowUtc();
    wait(d.database->customInsert(
        "INSERT INTO media_assets (asset_id, thought_id, media_type, status, local_path, sha256, "
        "byte_size, file_extension, sync_id, created_at, updated_at, version, "
        "last_writer_device_id) VALUES (?, ?, 'file', 'local_only', ?, ?, ?, 'txt', ?, ?, ?, 1, ?)",
        {db::toSqlValue(assetId), db::toSqlValue(noteId(d, noteSyncId)), db::toSqlValue(path),
         db::toSqlValue(services::sha256Hex(bytes)),
         db::toSqlValue(static_cast<std::int64_t>(bytes.size())), db::toSqlValue(assetId),
         db::toSqlValue(now), db::toSqlValue(now), db::toSqlValue(d.deviceId())},
        {db::TableUpdate{"media_assets", db::UpdateKind::insert}}));
}

TEST_F(MediaSync, AFileTravelsEncryptedToTheOtherDevice) {
    auto a = addDevice();
    auto b = addDevice();
    const std::string note = a->createNote("with a file");
    attach(*a, note, "asset-1", "hello from device a");
    const SyncResult first = a->sync();
    ASSERT_TRUE(isSuccess(first)) << describe(first);
    EXPECT_NE(std::get<SyncSuccess>(first).message.find("uploaded 1 media object(s)"),
              std::string::npos);
    // The pass that uploaded the file sent its row naming the cloud copy too: one pass of each
    // device brings the file over.
    ASSERT_TRUE(isSuccess(b->sync()));
    EXPECT_EQ(
        b->count("SELECT COUNT(*) FROM media_assets WHERE remote_object_path LIKE '%/asset-1.enc'"),
        1);
    const auto key = wait(b->passwords->getOrDeriveKey(b->password));
    const auto result = wait(b->media->downloadAsset("asset-1", key));
    ASSERT_EQ(result.outcome, MediaAssetDownloadOutcome::downloaded) << result.message.value_or("");
    const auto path = b->count("SELECT COUNT(*) FROM media_assets WHERE status = 'downloaded'");
    EXPECT_EQ(path, 1);
    std::ifstream in(b->mediaStore->folder() / "asset-1.txt");
    const std::string content((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "hello from device a");
    EXPECT_EQ(wait(b->media->downloadAsset("asset-1", key)).outcome,
              MediaAssetDownloadOutcome::alreadyLocal);

    // Deleted on a: the cloud copy goes with the next pass.
    wait(a->database->customUpdate(
        "UPDATE media_assets SET deleted = 1, updated_at = ?, version = version + 1",
        {db::toSqlValue(DateTime::nowUtc().add(Duration(2'000'000)))}, {}));
    const SyncResult purged = a->sync();
    ASSERT_TRUE(isSuccess(purged)) << describe(purged);
    EXPECT_NE(std::get<SyncSuccess>(purged).message.find("deleted 1 media object(s)"),
              std::string::npos);
}

// A changed encryption password seals the stored files again: a device that only knows the new
// password opens them after one pass of each device.
TEST_F(MediaSync, AFileSealedAgainAfterAPasswordChangeOpensWithTheNewOne) {
    auto a = addDevice();
    const std::string note = a->createNote("with a file");
    attach(*a, note, "asset-2", "kept through the password change");
    ASSERT_TRUE(isSuccess(a->sync()));
    CloudDataResetDependencies deps;
    deps.database = a->database;
    deps.gateway = a->gateway;
    deps.orchestrator = a->orchestrator.get();
    deps.outbox = a->outbox;
    deps.passwords = a->passwords;
    PreferencesStore* prefs = a->preferences.get();
    deps.preferences = [prefs] { return prefs; };
    wait(CloudDataResetService(deps).rekey(a->password, "another passphrase entirely"));
    a->password = "another passphrase entirely";
    const SyncResult up = a->sync(SyncActivitySource::manual, true);
    ASSERT_TRUE(isSuccess(up)) << describe(up);
    EXPECT_NE(std::get<SyncSuccess>(up).message.find("uploaded 1 media object(s)"),
              std::string::npos)
        << describe(up);

    auto c = addDevice();
    c->password = "another passphrase entirely";
    ASSERT_TRUE(isSuccess(c->sync()));
    const auto key = wait(c->passwords->getOrDeriveKey(c->password));
    const auto result = wait(c->media->downloadAsset("asset-2", key));
    ASSERT_EQ(result.outcome, MediaAssetDownloadOutcome::downloaded) << result.message.value_or("");
    std::ifstream in(c->mediaStore->folder() / "asset-2.txt");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
              "kept through the password change");
}

// A file the storage refuses for its size is marked so (the media view says the cloud is full)
// and waits out a back-off, so refused files cannot take every later batch; once the wait is over
// and there is room it goes up like any other.
TEST_F(MediaSync, AFileOverTheStorageLimitIsMarkedAndWaits) {
    auto a = addDevice();
    const std::string note = a->createNote("with a large file");
    attach(*a, note, "asset-big", std::string(4096, 'x'));
    auto switches = server->switches();
    switches.storageQuotaBytes = 1024;
    server->setSwitches(switches);
    a->sync(SyncActivitySource::auto_);
    const std::string state =
        "SELECT status || '|' || COALESCE(unavailable_reason, '-') || '|' || "
        "download_retry_count || '|' || (download_retry_after IS NOT NULL) FROM media_assets";
    const auto text = [&] {
        return std::get<std::string>(wait(a->database->customSelect(state)).front().value(0));
    };
    EXPECT_EQ(text(), "failed|cloud_storage_full|1|1");

    switches.storageQuotaBytes.reset();
    server->setSwitches(switches);
    ASSERT_TRUE(isSuccess(a->sync(SyncActivitySource::manual)));
    EXPECT_EQ(text(), "failed|cloud_storage_full|1|1");  // still waiting

    wait(a->database->customUpdate("UPDATE media_assets SET download_retry_after = 0", {}, {}));
    ASSERT_TRUE(isSuccess(a->sync(SyncActivitySource::manual)));
    EXPECT_EQ(text(), "uploaded|-|0|0");
}

// A file is named after its asset id and extension, the MIME type's when the row has none; an
// id from another device that is no plain file name is refused, never bent into one.
TEST(MediaFileStoreNames, NamesFromOtherDevicesStayInsideTheFolder) {
    const kestrova::testing::TempDir temp;
    const auto dir = temp.path();
    MediaFileStore store(dir / "media", [](const std::optional<std::string>& mime) {
        return mime == "image/png" ? std::optional<std::string>("png") : std::nullopt;
    });
    const auto asset = [](std::string id, std::optional<std::string> extension,
                          std::optional<std::string> mime = std::nullopt) {
        db::MediaAsset row;
        row.assetId = std::move(id);
        row.fileExtension = std::move(extension);
        row.mimeType = std::move(mime);
        return row;
    };
    const std::vector<std::pair<db::MediaAsset, std::string>> names = {
        {asset("a-1", std::string(" .JPG ")), "a-1.jpg"},
        {asset("a-2", std::nullopt, std::string("image/png")), "a-2.png"},
        {asset("a-3", std::nullopt, std::string("application/x-unknown")), "a-3"},
        {asset("a-4", std::string("png/../x")), "a-4.pngx"}};
    for (const auto& [row, name] : names) {
        EXPECT_EQ(store.write(row, {1}), (dir / "media" / name).string()) << name;
    }
    for (const char* unsafe : {"../../etc/passwd", "/", "", "..", "a/b"}) {
        EXPECT_THROW(store.write(asset(unsafe, std::string("txt")), {1}), db::UnsafeAssetIdError)
            << unsafe;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "etc"));

    const std::string path = store.write(asset("kept", std::string("txt")), {1, 2, 3});
    EXPECT_FALSE(store.read((dir / "outside.txt").string()));
    EXPECT_EQ(store.read(path), (std::vector<std::uint8_t>{1, 2, 3}));
    // The editor stores file URIs: they read the same, and stay confined to the folder.
    EXPECT_EQ(store.read("file://" + path), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_FALSE(store.read("file://" + (dir / "outside.txt").string()));
}

TEST(MediaNetworkFailures, OfflineFailuresLeaveTheRowAndOthersBackOff) {
    const std::vector<std::pair<std::exception_ptr, bool>> table = {
        {std::make_exception_ptr(backend::HttpClientException("Socket I/O timed out", "u")), true},
        {std::make_exception_ptr(backend::StalledRequestException("u")), true},
        {std::make_exception_ptr(backend::ResponseTooLargeException(10, "u")), false},
        {std::make_exception_ptr(std::runtime_error("Failed host lookup: 'example'")), true},
        {std::make_exception_ptr(std::runtime_error("Network is unreachable")), true},
        {std::make_exception_ptr(std::runtime_error("connection refused by peer")), true},
        {std::make_exception_ptr(std::runtime_error("Operation timed out")), true},
        {std::make_exception_ptr(std::runtime_error("SHA-256 mismatch")), false},
        {std::make_exception_ptr(std::runtime_error("Object not found")), false},
    };
    for (const auto& [failure, network] : table) {
        EXPECT_EQ(isMediaNetworkFailure(failure), network) << describeError(failure);
    }
}

TEST(MediaRetry, DownloadBackOffSteps) {
    const std::vector<std::pair<std::int64_t, std::int64_t>> table = {
        {1, 300}, {2, 900}, {3, 3600}, {4, 21600}, {5, 86400}, {9, 86400}};
    for (const auto& [failures, seconds] : table) {
        EXPECT_EQ(mediaDownloadRetryDelaySeconds(failures), seconds);
    }
}

}  // namespace
}  // namespace kestrova::cloud_sync::testing
