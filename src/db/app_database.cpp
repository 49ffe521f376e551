/*
 * Sets up the app's SQLite database: where the file lives, how its schema is created or upgraded,
 * and which settings a connection gets. The constructors hand the base Database a path function
 * and callbacks, and opening comes back through them into onCreate, onUpgrade and beforeOpen.
 * Creation and upgrade callbacks are shared between threads under a mutex, and the raw SQLite
 * handle is kept in an atomic so that a running statement can be interrupted from outside.
 */
#include "db/app_database.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <sqlite3.h>

#include <cctype>
#include <exception>
#include <mutex>
#include <stdexcept>

#include "core/log/debug_log.h"
#include "core/platform/app_directories.h"
#include "db/creation/schema_creation.h"
#include "db/legacy_database_move.h"
#include "db/tables/thought_drafts.h"

namespace kestrova::db {
namespace {

// SQLite's temporary folder is process-wide: set it once, before the first default open.
void setSqliteTemporaryDirectoryOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        const std::string directory = temporaryDirectory().string();
        // The string must come from SQLite's own allocator, because SQLite may free this variable
        // itself. The copy also outlives the local string.
        sqlite3_temp_directory = sqlite3_mprintf("%s", directory.c_str());
    });
}

// Flattens the references declared by each table into one list for setReferences. Delete actions
// other than cascade and set-null leave both flags false.
std::vector<TableReference> referencesOf(const GeneratedTables& tables) {
    std::vector<TableReference> references;
    for (const TableInfo* table : tables.schemaTables()) {
        for (const ReferenceSpec& ref : table->spec().references) {
            references.push_back({table->sqlName(), ref.table, ref.onDelete == OnDelete::cascade,
                                  ref.onDelete == OnDelete::setNull});
        }
    }
    return references;
}

// Accepts a name with at most one dot, as in "main.user_version". Each part must start with a
// letter or underscore, so "1x", ".x", "x." and "a.b.c" are refused. afterDot is true whenever the
// next character would start a part, which is why it begins as true and must be false at the end.
bool isPragmaName(std::string_view name) {
    if (name.empty()) {
        return false;
    }
    bool afterDot = true;
    int dots = 0;
    for (const char c : name) {
        if (c == '.') {
            if (afterDot || ++dots > 1) {
                return false;
            }
            afterDot = true;
            continue;
        }
        const bool letter = std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_';
        const bool digit = std::isdigit(static_cast<unsigned char>(c)) != 0;
        if (!letter && !(digit && !afterDot)) {
            return false;
        }
        afterDot = false;
    }
    return !afterDot;
}

}  // namespace

std::vector<std::string> defaultConnectionPragmas() {
    // A negative cache_size is in KiB, so this is 32 MiB; mmap_size is in bytes, here 128 MiB.
    return {"PRAGMA journal_mode=WAL;",        "PRAGMA synchronous=NORMAL;",
            "PRAGMA wal_autocheckpoint=1000;", "PRAGMA cache_size=-32768;",
            "PRAGMA mmap_size=134217728;",     "PRAGMA temp_store=MEMORY;"};
}

namespace {

// The worker makes sync ids with OpenSSL's generator. Initialised here, on the opening thread,
// and without OpenSSL's exit-time clean-up: a worker still finishing a write while the process
// exits must not find the generator's tables freed under it.
void prepareRandomGenerator() {
    static const bool ready = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;
    (void)ready;
}

}  // namespace

AppDatabase::AppDatabase(Options options)
    : AppDatabase(
          [] {
              setSqliteTemporaryDirectoryOnce();
              return (resolveDatabaseDirectory() / kDatabaseFileName).string();
          },
          true, std::move(options)) {}

// The lambda copies the path instead of moving it, because the next argument reads it too and the
// order in which arguments are evaluated is not fixed. An empty path and ":memory:" both count as
// having no main file.
AppDatabase::AppDatabase(std::string path, Options options)
    : AppDatabase([path] { return path; },
                  !path.empty() && path != ":memory:", std::move(options)) {}

// Bases are initialised before members, so beforeSqliteOpen is copied while options is still
// whole, and only then is options moved into options_. The callbacks capture this and use members,
// so they must not run before construction has finished.
AppDatabase::AppDatabase(std::function<std::string()> resolvePath, bool hasMainFile,
                         Options options)
    : Database(ConnectionOptions{
          .resolvePath = std::move(resolvePath),
          .beforeSqliteOpen = options.beforeSqliteOpen,
          .schemaVersion = schemaVersion,
          .onCreate = [this](Session& s) { onCreate(s); },
          .onUpgrade = [this](Session& s, int from, int to) { onUpgrade(s, from, to); },
          .beforeOpen = [this](Session& s, const OpeningDetails& d) { beforeOpen(s, d); },
      }),
      GeneratedTables(this),
      options_(std::move(options)),
      hasMainFile_(hasMainFile) {
    prepareRandomGenerator();
    // Reads the table list from the GeneratedTables base, which is ready by now.
    setReferences(referencesOf(*this));
}

AppDatabase::~AppDatabase() {
    // The worker calls back into this object while it opens: stop it before members go.
    shutdown();
}

void AppDatabase::setCreationCallback(CreationCallback callback) {
    std::lock_guard lock(callbacksMutex_);
    creationCallback_ = std::move(callback);
}

void AppDatabase::setUpgradeCallback(UpgradeCallback callback) {
    std::lock_guard lock(callbacksMutex_);
    upgradeCallback_ = std::move(callback);
}

void AppDatabase::createGeneratedTables(Session& session, const GeneratedTables& tables) {
    for (const TableInfo* table : tables.schemaTables()) {
        session.execute(table->createTableStatement());
    }
}

std::filesystem::path AppDatabase::resolveDatabaseDirectory() {
    const std::filesystem::path directory = applicationSupportDirectory();  // created if missing
    // Runs before the directory is returned, and so before a path in it can be opened.
    moveLegacyDatabaseFile(directory);
    return directory;
}

void AppDatabase::onCreate(Session& session) {
    // The callback is copied under the lock and called after it is released. It can therefore set
    // callbacks itself without a deadlock, and a long creation does not block the setters.
    // onUpgrade does the same.
    CreationCallback callback;
    {
        std::lock_guard lock(callbacksMutex_);
        callback = creationCallback_;
    }
    // A callback replaces the default creation entirely, so it has to create the tables itself,
    // for instance through createGeneratedTables.
    if (callback) {
        callback(session);
    } else {
        createGeneratedTables(session, *this);
    }
}

void AppDatabase::onUpgrade(Session& session, int from, int to) {
    UpgradeCallback callback;
    {
        std::lock_guard lock(callbacksMutex_);
        callback = upgradeCallback_;
    }
    // There is no default upgrade: without a callback this step leaves the schema as it is.
    if (callback) {
        callback(session, from, to);
    }
}

void AppDatabase::beforeOpen(Session& session, const OpeningDetails& details) {
    openHandle_.store(session.handle());
    bool settingsApplied = true;
    // One try covers the whole list: the first statement that fails skips those after it and also
    // the busy timeout below. The failure is logged and opening goes on.
    try {
        for (const std::string& statement : options_.connectionPragmas) {
            session.execute(statement);
        }
    } catch (...) {
        settingsApplied = false;
        debugLog("\u26A0\uFE0F Unable to set WAL/synchronous pragmas: ", {},
                 std::current_exception());
    }
    if (settingsApplied) {
        try {
            session.execute("PRAGMA busy_timeout=10000;");
        } catch (...) {
            debugLog("\u26A0\uFE0F Unable to set busy_timeout: ", {}, std::current_exception());
        }
    }
    // Delete triggers must also see rows that INSERT OR REPLACE removes.
    try {
        // This setting belongs to the connection, not to the file, so it has to be made again at
        // each open.
        session.execute("PRAGMA recursive_triggers=ON;");
    } catch (...) {
        debugLog("\u26A0\uFE0F Unable to set recursive_triggers: ", {}, std::current_exception());
    }
    try {
        // This step and the index below run for existing databases as well as new ones, so both
        // must cope with finding their object already there. Each has its own try, so one failing
        // does not stop the other.
        createDraftBaseTrigger(session);
    } catch (...) {
        // Drafts then copy their base, as they did before the trigger.
        debugLog("\u26A0\uFE0F Unable to create the drafts' base trigger: ", {},
                 std::current_exception());
    }
    try {
        createNoteWriterIndex(session);
    } catch (...) {
        // The upload's first listing then reads the notes' rows for their writer, as it did
        // before the index.
        debugLog("\u26A0\uFE0F Unable to create the notes' writer index: ", {},
                 std::current_exception());
    }
    if (details.wasCreated()) {
        debugLog("\U0001F195 New database created at schema " + std::to_string(details.versionNow),
                 "DB_STARTUP");
    } else {
        debugLog("\U0001F4C2 Opening existing database - schema " +
                     std::to_string(details.versionBefore) + " \u2192 " +
                     std::to_string(details.versionNow),
                 "DB_STARTUP");
    }
}

void AppDatabase::interruptRunningStatement() noexcept {
    // The handle stays open from a completed open (the opened path is set last) until close()
    // is asked for on this thread, so it cannot be closed under the call.
    try {
        // The function is noexcept, so an exception from these checks is caught and treated as
        // nothing to interrupt; letting it out would end the process.
        if (isClosed() || openedPath().empty()) {
            return;
        }
    } catch (...) {
        return;
    }
    if (sqlite3* handle = openHandle_.load()) {
        sqlite3_interrupt(handle);
    }
}

Task<std::int64_t> AppDatabase::pragma(std::string name) {
    if (!isPragmaName(name)) {
        throw std::invalid_argument("Not a pragma name: " + name);
    }
    // The lambda holds its own copy of the name, so it does not depend on the coroutine's
    // parameter when it runs.
    Task<std::int64_t> read = run([name](Session& s) { return s.pragmaInteger(name); });
    co_return co_await std::move(read);
}

std::string AppDatabase::generateUuid() {
    unsigned char bytes[16];
    // Any result other than 1 means the bytes are not usable as random data, so no identifier is
    // made from them.
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        throw std::runtime_error("The random generator failed to make a UUID");
    }
    // Only the upper bits are replaced: 0xE7 becomes 0x47 here, and 0xFF becomes 0xBF in byte 8.
    // The 13th hex digit is therefore 4 and the 17th one of 8, 9, a or b.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits, 36
        // characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text += '-';
        }
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0x0f];
    }
    return text;
}

}  // namespace kestrova::db
