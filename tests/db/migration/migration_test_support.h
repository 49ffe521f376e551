// Helpers for the upgrade tests: old database files built from the SQL fixtures in
// tests/db/fixtures, a plain SQLite handle to look at a file without the app's open protocol,
// and the schema of a file in a form two files can be compared by.
#pragma once

#include <sqlite3.h>
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"

namespace kestrova::db::testing {

// A connection that bypasses AppDatabase: no callbacks, no settings.
class RawDb {
  public:
    explicit RawDb(const std::filesystem::path& path) {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open(path.c_str(), &raw);
        handle_.reset(raw);
        if (rc != SQLITE_OK) {
            throw std::runtime_error("open failed: " + path.string());
        }
    }
    void exec(const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(handle_.get(), sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            const std::string text = message ? message : "unknown";
            sqlite3_free(message);
            throw std::runtime_error("exec failed: " + text);
        }
    }
    // Every row of `sql`, each column as text ("NULL" for null).
    std::vector<std::vector<std::string>> rows(const std::string& sql) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(handle_.get(), sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
            throw std::runtime_error(std::string("prepare failed: ") +
                                     sqlite3_errmsg(handle_.get()));
        }
        std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> stmt(raw, sqlite3_finalize);
        std::vector<std::vector<std::string>> out;
        while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(stmt.get()); ++i) {
                const unsigned char* text = sqlite3_column_text(stmt.get(), i);
                row.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
            }
            out.push_back(std::move(row));
        }
        return out;
    }
    std::string text(const std::string& sql) {
        const auto r = rows(sql);
        return r.empty() || r.front().empty() ? "NULL" : r.front().front();
    }
    std::int64_t integer(const std::string& sql) { return std::stoll(text(sql)); }

  private:
    struct Close {
        void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
    };
    std::unique_ptr<sqlite3, Close> handle_;
};

inline std::string fixtureText(const std::string& name) {
    const std::filesystem::path file =
        std::filesystem::path(KESTROVA_SOURCE_DIR) / "tests/db/fixtures" / (name + ".sql");
    std::ifstream in(file);
    if (!in) {
        throw std::runtime_error("missing fixture " + file.string());
    }
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A new database file with the current schema, closed again.
inline void createCurrentDatabase(const std::filesystem::path& path) {
    AppDatabase db{path.string()};
    installSchemaCreation(db);
    runUntilComplete(db.customSelect("SELECT 1"));
    runUntilComplete(db.close());
}

// Builds the old file `name` at `path`. A fixture that starts with "-- base: current" is a
// change to the current schema; the others describe the whole old schema.
inline void buildFixture(const std::string& name, const std::filesystem::path& path) {
    const std::string script = fixtureText(name);
    if (script.starts_with("-- base: current")) {
        createCurrentDatabase(path);
    }
    RawDb raw(path);
    raw.exec(script);
}

inline std::int64_t userVersion(const std::filesystem::path& path) {
    return RawDb(path).integer("PRAGMA user_version");
}

// The schema of a file: object kinds and names, the column names of each table, and the SQL of
// indexes and triggers (made by the same statements in both files).
struct SchemaShape {
    std::set<std::string> objects;                              // "table thoughts", ...
    std::map<std::string, std::set<std::string>> tableColumns;  // table → column names
    std::map<std::string, std::string> indexAndTriggerSql;      // name → sql
};

inline SchemaShape schemaShapeOf(const std::filesystem::path& path) {
    RawDb raw(path);
    SchemaShape shape;
    for (const auto& row : raw.rows("SELECT type, name, COALESCE(sql, '') FROM sqlite_master "
                                    "WHERE name NOT LIKE 'sqlite_%'")) {
        shape.objects.insert(row[0] + " " + row[1]);
        if (row[0] == "table") {
            for (const auto& column :
                 raw.rows("SELECT name FROM pragma_table_info('" + row[1] + "')")) {
                shape.tableColumns[row[1]].insert(column[0]);
            }
        } else {
            shape.indexAndTriggerSql[row[1]] = row[2];
        }
    }
    return shape;
}

}  // namespace kestrova::db::testing
