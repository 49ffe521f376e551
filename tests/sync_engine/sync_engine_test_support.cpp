/*
 * Builds complete sync devices for the engine tests and drives them through plain SQL and blocking
 * waits. One constructor wires a device from the bottom up: database, HTTP client with stall
 * guards, stores, services, then the watcher and the orchestrator, which share the same service
 * objects. The orchestrator's dependencies are kept afterwards, so it can be rebuilt around a
 * changed part without losing stored data. The fixture gives each test its own folder and joins
 * its devices to one account on a shared server, so what one device uploads another can download.
 */
#include "sync_engine_test_support.h"

#include "support/drain_tasks.h"

#include <unistd.h>

namespace kestrova::cloud_sync::testing {

namespace {

// The stall guard a device's requests go through: short only while the backend drops, refuses or
// stalls requests on purpose, so a stalled request ends quickly there, while everywhere else a
// slow machine (or a sanitizer build) is never mistaken for a stalled connection.
class FaultAwareStallGuard final : public backend::HttpClient {
  public:
    // Both guards wrap the same inner client. inner_ is declared before them, so its default
    // initializer has already run when they copy it; moving it below them would hand them an
    // unconstructed pointer.
    FaultAwareStallGuard(const standin::StandinBackend& server, std::chrono::milliseconds stall)
        : server_(server),
          calm_(std::make_shared<backend::StalledRequestGuard>(inner_, stall)),
          faulty_(std::make_shared<backend::StalledRequestGuard>(inner_,
                                                                 std::chrono::milliseconds(200))) {}

    Task<backend::HttpResponse> send(backend::HttpRequest request) override {
        // Read on each send, so a test can turn faults on or off while the device lives, and the
        // next request follows the new setting.
        const bool faults = server_.switches().faultRate > 0;
        return (faults ? faulty_ : calm_)->send(std::move(request));
    }

  private:
    // Held by reference, so the server must outlive the device and its pending requests. The
    // fixture owns the server, while tests hold their devices as locals.
    const standin::StandinBackend& server_;
    std::shared_ptr<backend::HttpClient> inner_ = std::make_shared<backend::SoupHttpClient>();
    std::shared_ptr<backend::HttpClient> calm_;
    std::shared_ptr<backend::HttpClient> faulty_;
};

// The pointer is taken by value so that the coroutine frame owns a share of the counter; a
// reference could dangle once the caller's lambda is gone.
Task<void> countRun(std::shared_ptr<int> runs) {
    ++*runs;
    co_return;
}

}  // namespace

SyncDevice::SyncDevice(const standin::StandinBackend& server, const std::filesystem::path& dir,
                       std::chrono::milliseconds stall, bool inFile) {
    // The swap has to come first: everything below copies the database pointer, and a later swap
    // would leave those parts on the in-memory default.
    if (inFile) {
        std::filesystem::create_directories(dir);
        database = std::make_shared<db::AppDatabase>((dir / "kestrova_db.sqlite").string());
    }
    db::installSchemaCreation(*database);
    auto guard = std::make_shared<FaultAwareStallGuard>(server, stall);
    backend::RealtimeClient::Options realtime;
    realtime.reconnectDelays = {std::chrono::milliseconds(50)};
    client = std::make_shared<backend::BackendClient>(
        backend::BackendSettings{server.baseUrl(), server.publicKey()}, guard, secrets,
        backend::AuthClient::Clock{}, realtime);
    gateway = std::make_shared<backend::SupabaseSyncService>(*client);
    // Needed for in-memory devices too, since the preferences and media live in this folder. For a
    // file database the folder exists already, which is no error.
    std::filesystem::create_directories(dir);
    preferences = std::make_unique<PreferencesStore>(dir);
    services::EncryptionPasswordOptions options;
    options.params = cheapArgon2();
    passwords = std::make_shared<services::EncryptionPasswordService>(
        secrets, std::make_shared<services::KeyDerivationService>(), options);
    // The lambdas capture this shared copy instead of the device, so each keeps the database alive
    // by itself.
    std::shared_ptr<db::AppDatabase> db = database;
    auto deviceIdSource = [db]() { return db::getDeviceId(*db); };
    SyncImportDependencies imports;
    imports.database = database;
    imports.decrypt = syncImportDecryptor();
    imports.deviceId = deviceIdSource;
    // This variant reads through the session of the job already running, where deviceIdSource
    // starts a task of its own.
    imports.deviceIdInJob = [db](db::Session& session) { return db::deviceId(session, *db); };
    // Each computer of a test by a name of its own, as two machines on one network are.
    imports.deviceName = [name = "Computer " + dir.filename().string()] { return name; };
    importer = std::make_shared<SyncImportService>(imports);
    exporter = std::make_shared<SyncExportService>(database);
    syncIds = std::make_shared<SyncIdService>(database, deviceIdSource);
    // The cleaner gets a plain pointer and does not own the gateway. The gateway member is
    // declared earlier, so it is destroyed after the cleaner member.
    tombstones = std::make_shared<TombstoneCleaner>(database, gateway.get());
    outbox = std::make_shared<SyncOutboxService>(database);
    mediaStore = std::make_shared<MediaFileStore>(dir / "media");
    media = std::make_shared<MediaSyncService>(database, *client, mediaStore);
    // preferences is a unique_ptr, so the callbacks carry a plain pointer. It stays valid as long
    // as the device does, because the store is not replaced after this constructor.
    PreferencesStore* prefsForWatcher = preferences.get();
    SyncWatcherDependencies watching;
    watching.database = database;
    watching.gateway = gateway;
    watching.exporter = exporter;
    watching.importer = importer;
    watching.passwords = passwords;
    watching.outbox = outbox;
    watching.media = media;
    watching.syncIds = syncIds;
    watching.indicator = indicator;
    watching.preferences = [prefsForWatcher] { return prefsForWatcher; };
    PreferencesStore* prefsForOwner = preferences.get();
    backend::BackendClient* clientRef = client.get();
    ownerGuard = std::make_shared<LocalDataOwnerGuard>(
        std::make_shared<LocalDataOwnerService>([prefsForOwner] { return prefsForOwner; }),
        database, mismatches, [clientRef]() -> std::optional<std::string> {
            // Looked up at each call, not at wiring time: addDevice signs in only after
            // construction, so a value taken here would stay empty.
            const auto& session = clientRef->auth().currentSession();
            return session ? std::optional(session->user.email) : std::nullopt;
        });
    watching.ownerCheck = ownerCheckOf(ownerGuard);
    // Copied once the owner check is set, so a watcher a test makes from this copy has the same
    // guard as the built-in one.
    watchingDeps = watching;
    watcher = std::make_shared<SyncWatcher>(watching);
    SyncOrchestratorDependencies deps;
    deps.watcher = watcher;
    deps.ownerCheck = ownerCheckOf(ownerGuard);
    deps.outbox = outbox;
    deps.media = media;
    deps.database = database;
    deps.gateway = gateway;
    deps.importer = importer;
    deps.exporter = exporter;
    deps.passwords = passwords;
    deps.tombstones = tombstones;
    deps.syncIds = syncIds;
    deps.indicator = indicator;
    PreferencesStore* prefs = preferences.get();
    deps.preferences = [prefs] { return prefs; };
    deps.appVersion = [] { return std::optional<std::string>("1.0.0+test"); };
    deps.beforeListsRead = [runs = beforeListsReadRuns] { return countRun(runs); };
    // The orchestrator takes its copy before deps is moved into engine_; in the other order it
    // would be built from emptied dependencies.
    orchestrator = std::make_unique<SyncOrchestrator>(deps);
    engine_ = std::move(deps);
}

// Only the orchestrator changes over; the watcher keeps the exporter it was made with. As engine_
// remembers the replacement, a later restartEngine keeps it too.
void SyncDevice::replaceExporter(std::shared_ptr<SyncExportService> replacement) {
    exporter = std::move(replacement);
    engine_.exporter = exporter;
    orchestrator = std::make_unique<SyncOrchestrator>(engine_);
}

// The new password service reads the same secret store, so a password held only in the old
// service's memory is gone. engine_ must be updated before the orchestrator is rebuilt from it.
void SyncDevice::restartEngine() {
    services::EncryptionPasswordOptions options;
    options.params = cheapArgon2();
    passwords = std::make_shared<services::EncryptionPasswordService>(
        secrets, std::make_shared<services::KeyDerivationService>(), options);
    engine_.passwords = passwords;
    orchestrator = std::make_unique<SyncOrchestrator>(engine_);
}

SyncDevice::~SyncDevice() {
    // An upload the watcher started (a retry, a debounced change) ends while this device's
    // client and stores are still here: its gateway refers to the client.
    watcher->stop();
    kestrova::testing::drainDetachedTasks();
    // Closed last, because the tasks drained above may still read or write the database.
    wait(database->close());
}

// The note starts at version 1 with equal creation and update times. The returned sync id is what
// the other note helpers take. The table update passed along names the changed table for watched
// queries.
std::string SyncDevice::createNote(const std::string& body, std::optional<std::int64_t> folderId) {
    const std::string id = db::AppDatabase::generateUuid();
    const DateTime now = DateTime::nowUtc();
    wait(database->customInsert(
        "INSERT INTO thoughts (body, body_plaintext, sync_id, created_at, updated_at, version, "
        "last_writer_device_id, river_id) VALUES (?, ?, ?, ?, ?, 1, ?, ?)",
        {db::toSqlValue(body), db::toSqlValue(body), db::toSqlValue(id), db::toSqlValue(now),
         db::toSqlValue(now), db::toSqlValue(deviceId()), db::toSqlValue(folderId)},
        {db::TableUpdate{"thoughts", db::UpdateKind::insert}}));
    return id;
}

// A given time replaces the current one, so a test can place an edit before or after another
// device's. An unknown id changes no row and raises no error.
void SyncDevice::editNote(const std::string& syncId, const std::string& body,
                          std::optional<DateTime> at) {
    wait(database->customUpdate(
        "UPDATE thoughts SET body = ?, body_plaintext = ?, updated_at = ?, version = version + 1, "
        "last_writer_device_id = ? WHERE sync_id = ?",
        {db::toSqlValue(body), db::toSqlValue(body),
         db::toSqlValue(at.value_or(DateTime::nowUtc())), db::toSqlValue(deviceId()),
         db::toSqlValue(syncId)},
        {db::TableUpdate{"thoughts", db::UpdateKind::update}}));
}

// The row stays as a tombstone, and its updated_at becomes the deletion time from which the purge
// tests count its age.
void SyncDevice::deleteNote(const std::string& syncId, std::optional<DateTime> at) {
    wait(database->customUpdate(
        "UPDATE thoughts SET deleted = 1, updated_at = ?, version = version + 1, "
        "last_writer_device_id = ? WHERE sync_id = ?",
        {db::toSqlValue(at.value_or(DateTime::nowUtc())), db::toSqlValue(deviceId()),
         db::toSqlValue(syncId)},
        {db::TableUpdate{"thoughts", db::UpdateKind::update}}));
}

// Empty for a deleted note as well as for an unknown one; noteDeleted tells the two apart.
std::optional<std::string> SyncDevice::noteBody(const std::string& syncId) {
    const auto rows = wait(database->customSelect(
        "SELECT body FROM thoughts WHERE sync_id = ? AND deleted = 0", {db::toSqlValue(syncId)}));
    if (rows.empty()) {
        return std::nullopt;
    }
    return std::get<std::string>(rows.front().value(0));
}

// False for a live note and also for a tombstone that has been purged, since no row is left to
// count.
bool SyncDevice::noteDeleted(const std::string& syncId) {
    return count("SELECT COUNT(*) FROM thoughts WHERE sync_id = ? AND deleted = 1",
                 {db::toSqlValue(syncId)}) == 1;
}

// The first column must be an integer. A query without rows gives -1, which keeps it distinct from
// a real count of 0.
std::int64_t SyncDevice::count(const std::string& sql, std::vector<db::SqlValue> args) {
    const auto rows = wait(database->customSelect(sql, std::move(args)));
    return rows.empty() ? -1 : std::get<std::int64_t>(rows.front().value(0));
}

void SyncEngineTest::SetUp() {
    // The process id and test name keep tests running in parallel out of each other's folders.
    // Anything left by an earlier run under the same name is removed below.
    folder = std::filesystem::temp_directory_path() /
             ("kestrova-sync-engine-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
}

void SyncEngineTest::TearDown() {
    // A request a device left in flight still gets its answer while the server is here.
    kestrova::testing::drainDetachedTasks();
    std::filesystem::remove_all(folder);
}

std::unique_ptr<SyncDevice> SyncEngineTest::addDevice(bool inFile) {
    auto device = std::make_unique<SyncDevice>(*server, folder / std::to_string(devices_),
                                               stallLimit, inFile);
    // The counter names the folder first and is raised here: device 0 signs up, device 1 and later
    // sign in to that account.
    if (devices_++ == 0) {
        wait(device->client->auth().signUp(email, "correct horse"));
    } else {
        wait(device->client->auth().signInWithPassword(email, "correct horse"));
    }
    return device;
}

// Joins status and error with a colon; a null error leaves nothing after it. Without a metadata
// row the result is an empty string.
std::string SyncEngineTest::lastSyncStatus(SyncDevice& device) {
    const auto rows = wait(device.database->customSelect(
        "SELECT last_sync_status || ':' || COALESCE(last_sync_error, '') FROM sync_metadata"));
    return rows.empty() ? "" : std::get<std::string>(rows.front().value(0));
}

std::string describe(const SyncResult& result) {
    if (const auto* s = std::get_if<SyncSuccess>(&result)) {
        return "success: " + s->message;
    }
    if (const auto* e = std::get_if<SyncError>(&result)) {
        return "error: " + e->message + " / " + e->error;
    }
    return "conflict: " + std::get<SyncConflict>(result).message;
}

}  // namespace kestrova::cloud_sync::testing
