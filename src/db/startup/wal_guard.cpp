/*
 * Decides, before the app opens the database, whether the write-ahead file beside it may be
 * replayed. guardAgainstForeignWal drives the steps: it takes the clean-close marker, counts the
 * replayable frames, derives their origin, copies both files aside, and compares the database with
 * and without the frames when the marker does not settle the matter. walOriginOf,
 * walNeedsReplayCheck and decideWal judge from their arguments alone, while the helpers around
 * them work on the disk. The copy has to come before the move, so that it holds both files as they
 * were found.
 */
#include "db/startup/wal_guard.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <set>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/log/debug_log.h"
#include "core/platform/atomic_file.h"
#include "core/platform/unique_fd.h"
#include "db/query/sqlite_handle.h"
#include "db/startup/wal_frames.h"

namespace kestrova::db {
namespace {

namespace fs = std::filesystem;

enum class Check { ok, damaged, unknown };

// An extended code keeps its primary code in the low byte: SQLITE_CORRUPT_VTAB is 267, and 267 &
// 0xff is 11, SQLITE_CORRUPT.
bool isDamageCode(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// A "file:" URI for `path` (the characters a URI gives a meaning escaped).
std::string fileUri(const std::string& path, const char* parameters) {
    std::string uri = "file:";
    for (const char c : path) {
        // Unescaped, '?' would begin the parameters, '#' a fragment and '%' an escape. The path
        // /a#1 with mode=ro becomes file:/a%231?mode=ro.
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
            // A query without rows also ends in SQLITE_DONE and so counts as success.
            return stepped == SQLITE_DONE ? SQLITE_OK : stepped;
        }
        // The text belongs to SQLite and lasts only until the next step, so the callback must copy
        // what it keeps. A NULL value arrives as empty text.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
        row(text != nullptr ? std::string_view(text) : std::string_view());
    }
}

// Only a damage code blames the file. A lock or a file that cannot be opened gives unknown, which
// checkReplay reports as unreadable, so no file is moved on its account.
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
    // sqlite3_open_v2 can hand back a connection even when it fails, so the handle gets its owner
    // before the result is looked at.
    SqliteConnection connection(raw);
    if (opened != SQLITE_OK) {
        view.check = failureOf(opened);
        return view;
    }
    sqlite3_db_config(connection.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // Opening reads little of the file, so damage to its header or schema may first show in this
    // query; its result is sorted by failureOf just as the open's is.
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
            // An empty answer is not kept as an identity, so a later row can still supply one.
            if (view.identity.empty()) {
                view.identity = value;
            }
        });
    }
    if (!fullCheck) {
        // Without the full check, ok means only that the schema and the version could be read.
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
        // quick_check gives the single row "ok" for a sound file and rows describing the problems
        // otherwise, so both the count and the text have to match.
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
        // If the file alone has notes and tags, frames leading to notes, tags and links pass, and
        // frames leading to notes only are refused.
        if (!throughWal.tables.contains(table)) {
            return false;
        }
    }
    // A file at version 92 accepts frames that read as 92 or 93 and refuses 91.
    if (throughWal.userVersion < alone.userVersion) {
        return false;
    }
    return alone.identity.empty() || throughWal.identity == alone.identity;
}

ReplayCheck checkReplay(const std::string& mainFile, const std::string& identitySql) {
    const View throughWal = readView(mainFile, false, true, identitySql);
    if (throughWal.check == Check::unknown) {
        debugLog("The write-ahead file beside the database could not be checked", "DB_STARTUP");
        return ReplayCheck::unreadable;
    }
    // The light read is enough here, since the comparison needs only tables, version and identity;
    // the pages are checked below, once the frames have been refused.
    View alone = readView(mainFile, true, false, identitySql);
    if (alone.check == Check::unknown) {
        debugLog("The database file could not be read without its write-ahead file", "DB_STARTUP");
        return ReplayCheck::unreadable;
    }
    if (continuesTheFile(throughWal, alone)) {
        return ReplayCheck::continuesTheFile;
    }
    // Only a file that is sound on its own is worth keeping the frames out of; otherwise the
    // "-wal" is not what broke it.
    alone = readView(mainFile, true, true, identitySql);
    // When the view through the frames is damaged and the file alone passes, the frames are to
    // blame. When both are damaged the result is fileDamaged, and the "-wal" stays in place.
    if (alone.check == Check::ok) {
        return ReplayCheck::otherFrames;
    }
    return alone.check == Check::damaged ? ReplayCheck::fileDamaged : ReplayCheck::unreadable;
}

std::string utcStampNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    // The fields run from year to second at fixed width, so names sorted as text are also sorted
    // by time, which pruneKeptCopies relies on.
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

std::string unusedName(const std::string& base) {
    std::string candidate = base;
    std::error_code ignored;
    // With base and base-2 taken, the result is base-3.
    for (int n = 2; fs::exists(candidate, ignored); ++n) {
        candidate = base + "-" + std::to_string(n);
    }
    return candidate;
}

// A byte-for-byte copy that is on the disk before the copy is published.
void copyFlushed(const fs::path& from, const fs::path& to) {
    fs::copy_file(from, to);
    const UniqueFd fd(::open(to.c_str(), O_WRONLY | O_CLOEXEC));
    // A failed open skips the fsync, so errno still belongs to the call that failed.
    if (fd.get() < 0 || ::fsync(fd.get()) != 0) {
        throw fs::filesystem_error("cannot flush the copy", to,
                                   std::error_code(errno, std::generic_category()));
    }
}

// Holds no folder, because it is compared with the names of directory entries. The ".kept-" part
// must match keptCopyPathFor, or older copies are no longer found.
std::string keptPrefixOf(const std::string& mainFile) {
    return fs::path(mainFile).filename().string() + ".kept-";
}

// Stale partial folders go; of the published ones the newest kKeptCopiesLimit stay.
void pruneKeptCopies(const std::string& mainFile) {
    const fs::path folder = fs::path(mainFile).parent_path();
    const std::string prefix = keptPrefixOf(mainFile);
    std::vector<fs::path> published;
    std::vector<fs::path> stale;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // is_directory follows symbolic links, so a link to a folder needs its own test to be left
        // out.
        if (!name.starts_with(prefix) || !entry.is_directory(error) || entry.is_symlink(error)) {
            continue;
        }
        (name.find(".partial-") != std::string::npos ? stale : published).push_back(entry.path());
    }
    // Newest first, by the stamp in the name. With four published folders and a limit of 3, index
    // 3 is the oldest and joins the stale ones.
    std::sort(published.begin(), published.end(), std::greater<>());
    for (std::size_t i = kKeptCopiesLimit; i < published.size(); ++i) {
        stale.push_back(published[i]);
    }
    for (const fs::path& path : stale) {
        fs::remove_all(path, error);
        if (error) {
            debugLog(
                "Could not remove an older kept copy " + path.string() + ": " + error.message(),
                "DB_STARTUP");
        }
    }
}

std::optional<std::string> setWalAside(const std::string& mainFile, const std::string& stamp) {
    const std::string setAside = walSetAsidePathFor(mainFile, stamp);
    std::error_code error;
    // The rename goes first: if it fails, the "-wal" and its "-shm" are both still in place and
    // nullopt tells the caller so.
    fs::rename(mainFile + "-wal", setAside, error);
    if (error) {
        debugLog("Could not move the write-ahead file aside: " + error.message(), "DB_STARTUP");
        return std::nullopt;
    }
    // The "-shm" indexes the frames set aside; SQLite rebuilds it for whatever "-wal" comes next.
    fs::remove(mainFile + "-shm", error);
    flushFolder(fs::path(mainFile).parent_path());
    debugLog("A write-ahead file that did not belong to the database was set aside: " + setAside,
             "DB_STARTUP");
    return setAside;
}

}  // namespace

WalOrigin walOriginOf(const std::optional<CleanCloseRecord>& lastClose,
                      const std::optional<FileStamp>& database, std::int64_t frames,
                      const std::optional<WalFingerprint>& wal) {
    if (frames <= 0) {
        return WalOrigin::noFrames;
    }
    // The marker speaks only for the database state it recorded. Once the stamp differs, it says
    // nothing about the frames found now.
    if (!lastClose || !database || lastClose->database != *database) {
        return WalOrigin::unknown;
    }
    // Two empty optionals compare equal, so without the first test a close that recorded no "-wal"
    // would match an empty fingerprint.
    if (lastClose->wal && lastClose->wal == wal) {
        return WalOrigin::leftAtCleanClose;
    }
    return WalOrigin::notTheApps;
}

// For notTheApps the marker has already decided, and noFrames leaves nothing to read.
bool walNeedsReplayCheck(WalOrigin origin) {
    return origin == WalOrigin::unknown || origin == WalOrigin::leftAtCleanClose;
}

WalGuardOutcome::Kind decideWal(WalOrigin origin, ReplayCheck check) {
    using Kind = WalGuardOutcome::Kind;
    switch (origin) {
        case WalOrigin::noFrames:
            return Kind::nothingToCheck;
        case WalOrigin::notTheApps:
            return Kind::setAside;
        case WalOrigin::unknown:
        case WalOrigin::leftAtCleanClose:
            break;
    }
    // A "-wal" known from the last clean close is judged here too: leftAtCleanClose with
    // otherFrames still gives setAside.
    switch (check) {
        case ReplayCheck::continuesTheFile:
            return Kind::sound;
        case ReplayCheck::otherFrames:
            return Kind::setAside;
        case ReplayCheck::fileDamaged:
            return Kind::damaged;
        case ReplayCheck::unreadable:
            break;
    }
    return Kind::notChecked;
}

std::string walSetAsidePathFor(const std::string& mainFile, const std::string& utcStamp) {
    return unusedName(mainFile + "-wal.not-applied-" + utcStamp);
}

std::string keptCopyPathFor(const std::string& mainFile, const std::string& utcStamp) {
    return unusedName(mainFile + ".kept-" + utcStamp);
}

std::optional<std::string> keepDatabaseAndWalAside(const std::string& mainFile,
                                                   const std::string& utcStamp) {
    const fs::path main(mainFile);
    const fs::path wal(mainFile + "-wal");
    const fs::path folder = main.parent_path();
    std::error_code error;
    std::error_code walError;
    const std::uintmax_t mainBytes = fs::file_size(main, error);
    const std::uintmax_t walBytes = fs::file_size(wal, walError);
    const std::uintmax_t bytes = mainBytes + walBytes;
    // A failed file_size makes the sum above meaningless, so it may be used only past this test.
    if (error || walError) {
        error = error ? error : walError;
        debugLog("The database could not be measured for its kept copy: " + error.message(),
                 "DB_STARTUP");
        return std::nullopt;
    }
    // Room for the copy and a little more: a start must never be what fills the disk.
    constexpr std::uintmax_t kSpare = 16U << 20;
    const fs::space_info space = fs::space(folder, error);
    // A 50,000,000-byte database with a 4,000,000-byte "-wal" needs 70,777,216 bytes available,
    // including the 16,777,216 to spare.
    if (error || space.available < bytes + kSpare) {
        debugLog("No room to keep a copy of the database and its write-ahead file (" +
                     std::to_string(bytes) + " bytes)",
                 "DB_STARTUP");
        return std::nullopt;
    }
    const std::string kept = keptCopyPathFor(mainFile, utcStamp);
    const fs::path partial = kept + ".partial-" + std::to_string(::getpid());
    try {
        // Process ids are reused, so an interrupted run may have left a folder of this very name.
        fs::remove_all(partial);
        fs::create_directory(partial);
        copyFlushed(main, partial / main.filename());
        copyFlushed(wal, partial / wal.filename());
        // The files and their entries are flushed before the rename publishes the folder, and the
        // parent folder after it. In another order a power cut could leave a published folder with
        // incomplete contents.
        flushFolder(partial);
        fs::rename(partial, kept);
        flushFolder(folder);
    } catch (...) {
        debugLog("Could not keep a copy of the database and its write-ahead file: ", "DB_STARTUP",
                 std::current_exception());
        fs::remove_all(partial, error);
        return std::nullopt;
    }
    // Comes after publishing, so a failed copy costs no older one; the new folder counts towards
    // the limit.
    pruneKeptCopies(mainFile);
    debugLog("The database and its write-ahead file were kept as found in " + kept, "DB_STARTUP");
    return kept;
}

WalGuardOutcome guardAgainstForeignWal(const std::string& mainFile,
                                       const std::string& identitySql) {
    using Kind = WalGuardOutcome::Kind;
    // Stands before the early returns, so the marker is taken even at a start that finds no
    // "-wal".
    const std::optional<CleanCloseRecord> lastClose = takeCleanCloseMarker(mainFile);
    const std::string wal = mainFile + "-wal";
    std::error_code error;
    if (!fs::exists(wal, error) || !fs::exists(mainFile, error)) {
        return {};
    }
    const std::optional<WalFrames> frames = readWalFrames(wal);
    if (!frames) {
        debugLog("The write-ahead file beside the database could not be read", "DB_STARTUP");
        return {Kind::notChecked, {}, {}};
    }
    const WalOrigin origin =
        walOriginOf(lastClose, fileStampOf(mainFile), frames->replayable, walFingerprintOf(wal));
    if (origin == WalOrigin::noFrames) {
        return {};
    }
    WalGuardOutcome outcome;
    // One stamp serves both names, so a kept folder and a "-wal" set aside at the same start can
    // be matched.
    const std::string stamp = utcStampNow();
    // A copy that could not be made leaves the path empty and does not stop the check.
    outcome.keptCopyPath = keepDatabaseAndWalAside(mainFile, stamp).value_or("");
    // The unreadable given when no check is needed is a filler: decideWal returns on such an
    // origin before it looks at the check.
    const ReplayCheck check =
        walNeedsReplayCheck(origin) ? checkReplay(mainFile, identitySql) : ReplayCheck::unreadable;
    outcome.kind = decideWal(origin, check);
    if (outcome.kind == Kind::setAside) {
        if (const std::optional<std::string> setAside = setWalAside(mainFile, stamp)) {
            outcome.setAsidePath = *setAside;
        } else {
            // The "-wal" is still beside the database, so reporting setAside would be untrue;
            // keptCopyPath keeps its value.
            outcome.kind = Kind::notChecked;
        }
    }
    return outcome;
}

}  // namespace kestrova::db
