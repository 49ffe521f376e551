#include "db/startup/wal_guard.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>

#include "core/log/debug_log.h"
#include "db/query/sqlite_handle.h"

namespace kestrova::db {
namespace {

namespace fs = std::filesystem;

// The WAL header; a file no longer than it holds no frame for SQLite to replay.
constexpr std::uintmax_t kWalHeaderBytes = 32;

enum class Check { ok, damaged, unknown };

bool isDamageCode(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// A "file:" URI for `path` (the characters a URI gives a meaning escaped).
std::string fileUri(const std::string& path, const char* parameters) {
    std::string uri = "file:";
    for (const char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            static constexpr char kHex[] = "0123456789ABCDEF";
            uri += '%';
            uri += kHex[(static_cast<unsigned char>(c) >> 4) & 0xf];
            uri += kHex[static_cast<unsigned char>(c) & 0xf];
        } else {
            uri += c;
        }
    }
    return uri + "?" + parameters;
}

// One way of reading the file, for what the check compares.
struct View {
    Check check = Check::unknown;
    std::set<std::string> tables;
    std::int64_t userVersion = 0;
    std::string identity;  // the identity query's first answer; empty when it has none
};

// Steps `sql` and hands each row to `row`; the result code that ended it.
template <typename Row>
int eachRow(sqlite3* db, const char* sql, Row row) {
    sqlite3_stmt* raw = nullptr;
    const int prepared = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    SqliteStatement statement(raw);
    if (prepared != SQLITE_OK) {
        return prepared;
    }
    for (;;) {
        const int stepped = sqlite3_step(statement.get());
        if (stepped != SQLITE_ROW) {
            return stepped == SQLITE_DONE ? SQLITE_OK : stepped;
        }
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
        row(text != nullptr ? std::string_view(text) : std::string_view());
    }
}

Check failureOf(int code) {
    return isDamageCode(code) ? Check::damaged : Check::unknown;
}

// Reads the file through its "-wal" as SQLite would (alone = false), or the main file alone,
// the "-wal" ignored (alone = true: SQLite's immutable mode). Either connection can only read:
// the file is opened O_RDONLY and the close does not checkpoint, so it keeps its bytes whatever
// the "-wal" holds. `fullCheck` adds PRAGMA quick_check, which reads every page.
View readView(const std::string& mainFile, bool alone, bool fullCheck,
              const std::string& identitySql) {
    View view;
    sqlite3* raw = nullptr;
    const std::string uri = fileUri(mainFile, alone ? "immutable=1" : "mode=ro");
    const int opened = sqlite3_open_v2(
        uri.c_str(), &raw,
        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE,
        nullptr);
    SqliteConnection connection(raw);
    if (opened != SQLITE_OK) {
        view.check = failureOf(opened);
        return view;
    }
    sqlite3_db_config(connection.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    int rc = eachRow(connection.get(), "SELECT name FROM sqlite_master WHERE type = 'table'",
                     [&](std::string_view name) { view.tables.emplace(name); });
    if (rc == SQLITE_OK) {
        rc = eachRow(connection.get(), "PRAGMA user_version", [&](std::string_view value) {
            view.userVersion = std::strtoll(std::string(value).c_str(), nullptr, 10);
        });
    }
    if (rc != SQLITE_OK) {
        view.check = failureOf(rc);
        return view;
    }
    if (!identitySql.empty()) {
        // A file without the table has no identity yet; that is no failure.
        (void)eachRow(connection.get(), identitySql.c_str(), [&](std::string_view value) {
            if (view.identity.empty()) {
                view.identity = value;
            }
        });
    }
    if (!fullCheck) {
        view.check = Check::ok;
        return view;
    }
    int rows = 0;
    bool allOk = true;
    rc = eachRow(connection.get(), "PRAGMA quick_check", [&](std::string_view line) {
        ++rows;
        allOk = allOk && line == "ok";
    });
    if (rc != SQLITE_OK) {
        view.check = failureOf(rc);
    } else {
        view.check = rows == 1 && allOk ? Check::ok : Check::damaged;
    }
    return view;
}

// Whether the frames read as a later state of this very file: sound, keeping every table the
// file has, never an older schema, and the same identity where the file has one. Another
// database's "-wal" fails one of these even when its pages form a sound database of their own.
bool continuesTheFile(const View& throughWal, const View& alone) {
    if (throughWal.check != Check::ok || alone.check != Check::ok) {
        return false;
    }
    for (const std::string& table : alone.tables) {
        if (!throughWal.tables.contains(table)) {
            return false;
        }
    }
    if (throughWal.userVersion < alone.userVersion) {
        return false;
    }
    return alone.identity.empty() || throughWal.identity == alone.identity;
}

std::string utcStampNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

}  // namespace

std::string walSetAsidePathFor(const std::string& mainFile, const std::string& utcStamp) {
    const std::string base = mainFile + "-wal.not-applied-" + utcStamp;
    std::string candidate = base;
    std::error_code ignored;
    for (int n = 2; fs::exists(candidate, ignored); ++n) {
        candidate = base + "-" + std::to_string(n);
    }
    return candidate;
}

WalGuardOutcome guardAgainstForeignWal(const std::string& mainFile,
                                       const std::string& identitySql) {
    const std::string wal = mainFile + "-wal";
    std::error_code error;
    const std::uintmax_t walBytes = fs::file_size(wal, error);
    if (error || walBytes <= kWalHeaderBytes || !fs::exists(mainFile, error)) {
        return {};
    }
    const View throughWal = readView(mainFile, false, true, identitySql);
    if (throughWal.check == Check::unknown) {
        debugLog("The write-ahead file beside the database could not be checked", "DB_STARTUP");
        return {WalGuardOutcome::Kind::notChecked, {}};
    }
    View alone = readView(mainFile, true, false, identitySql);
    if (alone.check == Check::unknown) {
        debugLog("The database file could not be read without its write-ahead file", "DB_STARTUP");
        return {WalGuardOutcome::Kind::notChecked, {}};
    }
    if (continuesTheFile(throughWal, alone)) {
        return {WalGuardOutcome::Kind::sound, {}};
    }
    // Not this file's frames, or frames that damage it. Only a file that is sound on its own is
    // worth keeping the frames out of; otherwise the "-wal" is not what broke it and stays.
    alone = readView(mainFile, true, true, identitySql);
    if (alone.check != Check::ok) {
        return {alone.check == Check::damaged ? WalGuardOutcome::Kind::damaged
                                              : WalGuardOutcome::Kind::notChecked,
                {}};
    }
    const std::string setAside = walSetAsidePathFor(mainFile, utcStampNow());
    fs::rename(wal, setAside, error);
    if (error) {
        debugLog("Could not move the write-ahead file aside: " + error.message(), "DB_STARTUP");
        return {WalGuardOutcome::Kind::notChecked, {}};
    }
    // The "-shm" indexes the frames set aside; SQLite rebuilds it for whatever "-wal" comes next.
    fs::remove(mainFile + "-shm", error);
    debugLog("A write-ahead file that did not belong to the database was set aside: " + setAside,
             "DB_STARTUP");
    return {WalGuardOutcome::Kind::setAside, setAside};
}

}  // namespace kestrova::db
