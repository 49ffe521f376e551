/*
 * Records the state of the database file and of a leftover write-ahead file as a small text marker
 * at exit, and reads it back at a later start. Writing stamps the file, fingerprints its "-wal"
 * and formats both; taking reads the text, removes the marker and only then parses. The path
 * remembered at start, shared under a mutex, tells the exit which database to write for, so
 * remembering must come first.
 */
#include "db/startup/clean_close.h"

#include <sys/stat.h>

#include <filesystem>
#include <mutex>
#include <sstream>
#include <system_error>

#include "core/log/debug_log.h"
#include "core/platform/atomic_file.h"
#include "db/startup/wal_frames.h"

namespace kestrova::db {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMarkerFirstLine = "kestrova clean close 1";

std::string hexOf(const std::string& bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        out += kHex[(static_cast<unsigned char>(c) >> 4) & 0xf];
        out += kHex[static_cast<unsigned char>(c) & 0xf];
    }
    return out;
}

std::mutex& startedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& startedDatabase() {
    static std::string path;
    return path;
}

}  // namespace

std::string cleanCloseMarkerPathFor(const std::string& mainFile) {
    return mainFile + ".closed";
}

std::optional<FileStamp> fileStampOf(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file is stamped as its target. A folder
    // gives nullopt.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    // Seconds are widened to 64 bits before the multiplication. A time of 2 s and 5 ns becomes
    // 2000000005.
    return FileStamp{
        static_cast<std::uintmax_t>(info.st_size),
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
        static_cast<std::uint64_t>(info.st_ino)};
}

std::optional<WalFingerprint> walFingerprintOf(const std::string& walPath) {
    const std::optional<WalFrames> frames = readWalFrames(walPath);
    std::error_code error;
    const std::uintmax_t size = fs::file_size(walPath, error);
    // Both reads must work: the file can vanish between them, and file_size then reports through
    // error instead of throwing.
    if (!frames || frames->replayable == 0 || error) {
        return std::nullopt;
    }
    return WalFingerprint{size, hexOf(frames->header)};
}

std::string formatCleanClose(const CleanCloseRecord& record) {
    std::ostringstream out;
    out << kMarkerFirstLine << "\n"
        << "database " << record.database.size << " " << record.database.modifiedNs << " "
        << record.database.inode << "\n";
    if (record.wal) {
        out << "wal " << record.wal->size << " " << record.wal->headerHex << "\n";
    } else {
        out << "wal none\n";
    }
    return out.str();
}

std::optional<CleanCloseRecord> parseCleanClose(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    // The whole first line has to match, so text of another format is refused before any number is
    // read.
    if (!std::getline(in, line) || line != kMarkerFirstLine) {
        return std::nullopt;
    }
    CleanCloseRecord record;
    std::string word;
    if (!(in >> word) || word != "database" ||
        !(in >> record.database.size >> record.database.modifiedNs >> record.database.inode)) {
        return std::nullopt;
    }
    if (!(in >> word) || word != "wal" || !(in >> word)) {
        return std::nullopt;
    }
    if (word != "none") {
        WalFingerprint wal;
        std::istringstream sizeText(word);
        // Reaching the end of the word shows that the number used all of it: "4152" passes, while
        // "4152x" stops at the x with eof unset and is refused. The header length counts two hex
        // digits for each byte.
        if (!(sizeText >> wal.size) || !sizeText.eof() || !(in >> wal.headerHex) ||
            wal.headerHex.size() != kWalHeaderBytes * 2) {
            return std::nullopt;
        }
        record.wal = std::move(wal);
    }
    return record;
}

bool writeCleanCloseMarker(const std::string& mainFile) {
    const std::optional<FileStamp> database = fileStampOf(mainFile);
    if (!database) {
        return false;  // nothing to speak for (the wipe removed it, or it never came)
    }
    const CleanCloseRecord record{*database, walFingerprintOf(mainFile + "-wal")};
    try {
        writeFileAtomically(cleanCloseMarkerPathFor(mainFile), formatCleanClose(record));
    } catch (...) {
        debugLog("Could not record the clean close of the database: ", "DB_STARTUP",
                 std::current_exception());
        return false;
    }
    return true;
}

std::optional<CleanCloseRecord> takeCleanCloseMarker(const std::string& mainFile) {
    const fs::path marker = cleanCloseMarkerPathFor(mainFile);
    std::optional<std::string> text;
    try {
        text = readFileIfExists(marker, 4096);
    } catch (...) {
        debugLog("Could not read the clean-close marker: ", "DB_STARTUP", std::current_exception());
    }
    std::error_code error;
    // remove also returns false when there was no marker, but then leaves error unset, so only a
    // real failure returns here. A marker that could not be read still gets this far and is
    // deleted too, not left for a later start.
    if (!fs::remove(marker, error) && error) {
        debugLog("Could not remove the clean-close marker: " + error.message(), "DB_STARTUP");
        return std::nullopt;
    }
    if (!text) {
        return std::nullopt;
    }
    // Gone for good before the file opens: a crash from here on must find no marker.
    flushFolder(marker.parent_path());
    return parseCleanClose(*text);
}

void rememberStartedDatabase(const std::string& mainFile) {
    std::lock_guard lock(startedMutex());
    startedDatabase() = mainFile;
}

bool markStartedDatabaseClosedCleanly() {
    std::string mainFile;
    {
        // The path is copied under the lock and the lock released before the marker is written, so
        // the mutex is not held during disk work.
        std::lock_guard lock(startedMutex());
        mainFile = startedDatabase();
    }
    return !mainFile.empty() && writeCleanCloseMarker(mainFile);
}

}  // namespace kestrova::db
