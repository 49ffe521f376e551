// Faults of a database file as tests need them, made with SQLite itself: a write-ahead file left
// by a run that ended without closing (one's own, or another database's copied beside the
// file, as a restore or a sync tool can leave it), and damaged pages of one table.
#pragma once

#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrova::test_faults {

namespace detail {

inline void exec(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message != nullptr ? message : "?";
        sqlite3_free(message);
        throw std::runtime_error("sqlite: " + text + " in " + sql);
    }
}

}  // namespace detail

// Runs `statements` on `file` in WAL mode and closes without a checkpoint: the frames stay in
// "<file>-wal", as after a run that was killed.
inline void leaveWalFrames(const std::filesystem::path& file,
                           const std::vector<std::string>& statements) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + file.string());
    }
    detail::exec(db, "PRAGMA journal_mode=WAL");
    detail::exec(db, "PRAGMA wal_autocheckpoint=0");
    for (const std::string& sql : statements) {
        detail::exec(db, sql);
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(db);
}

// A write-ahead file of another database, with valid checksums, copied to `target` (the "-wal"
// of the database it will damage). The other database has tables of its own and enough rows to
// rewrite the first pages, the schema page among them.
inline void writeForeignWal(const std::filesystem::path& target) {
    char pattern[] = "/tmp/kestrova-foreign-wal-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    const std::filesystem::path folder = pattern;
    const std::filesystem::path other = folder / "other.sqlite";
    {
        sqlite3* db = nullptr;
        sqlite3_open(other.c_str(), &db);
        detail::exec(db, "PRAGMA journal_mode=WAL");
        detail::exec(db, "CREATE TABLE photos (id INTEGER PRIMARY KEY, caption TEXT, data BLOB)");
        sqlite3_close(db);
    }
    std::vector<std::string> rows{"CREATE INDEX photos_caption ON photos(caption)"};
    for (int i = 0; i < 200; ++i) {
        rows.push_back("INSERT INTO photos (caption, data) VALUES ('photo " + std::to_string(i) +
                       "', randomblob(300))");
    }
    leaveWalFrames(other, rows);
    std::filesystem::copy_file(std::filesystem::path(other.string() + "-wal"), target,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove_all(folder);
}

// Overwrites the b-tree page header of `table`'s root page with bytes no page has: every read
// of the table then fails with SQLITE_CORRUPT. The file must have no "-wal".
inline void damageTablePages(const std::filesystem::path& file, const std::string& table) {
    int root = 0;
    int pageSize = 0;
    {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = ?", -1, &statement,
                           nullptr);
        sqlite3_bind_text(statement, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(statement) == SQLITE_ROW) {
            root = sqlite3_column_int(statement, 0);
        }
        sqlite3_finalize(statement);
        sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &statement, nullptr);
        if (sqlite3_step(statement) == SQLITE_ROW) {
            pageSize = sqlite3_column_int(statement, 0);
        }
        sqlite3_finalize(statement);
        sqlite3_close(db);
    }
    if (root < 2 || pageSize == 0) {
        throw std::runtime_error("no table " + table + " in " + file.string());
    }
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(static_cast<std::streamoff>(root - 1) * pageSize);
    const std::string junk(16, '\xee');
    out.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    if (!out) {
        throw std::runtime_error("cannot damage " + file.string());
    }
}

}  // namespace kestrova::test_faults
