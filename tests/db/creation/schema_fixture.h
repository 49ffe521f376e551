// A database with the full schema for the creation tests: the real AppDatabase with schema
// creation installed, on a private in-memory database (fast) or on the app's file under a
// temporary XDG_DATA_HOME, plus small blocking helpers around Database::run.
#pragma once

#include <glib.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/async/run_until_complete.h"
#include "core/platform/temp_folder.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "db/query/session.h"

namespace kestrova::test_support {

// Points XDG_DATA_HOME at a folder for its lifetime, restoring the previous value after.
class ScopedXdgDataHome {
  public:
    explicit ScopedXdgDataHome(const std::string& path) {
        if (const char* previous = g_getenv("XDG_DATA_HOME")) {
            previous_ = previous;
        }
        g_setenv("XDG_DATA_HOME", path.c_str(), TRUE);
    }
    ~ScopedXdgDataHome() {
        if (previous_) {
            g_setenv("XDG_DATA_HOME", previous_->c_str(), TRUE);
        } else {
            g_unsetenv("XDG_DATA_HOME");
        }
    }
    ScopedXdgDataHome(const ScopedXdgDataHome&) = delete;
    ScopedXdgDataHome& operator=(const ScopedXdgDataHome&) = delete;

  private:
    std::optional<std::string> previous_;
};

class SchemaDatabase {
  public:
    enum class Storage { memory, appFile };

    explicit SchemaDatabase(Storage storage = Storage::memory) {
        if (storage == Storage::appFile) {
            folder_ = std::make_unique<TempFolder>();
            xdg_ = std::make_unique<ScopedXdgDataHome>(folder_->path().string());
            db_ = std::make_unique<db::AppDatabase>();
        } else {
            db_ = std::make_unique<db::AppDatabase>(":memory:");
        }
        db::installSchemaCreation(*db_);
    }
    ~SchemaDatabase() {
        runUntilComplete(db_->close());
        db_.reset();
    }
    SchemaDatabase(const SchemaDatabase&) = delete;
    SchemaDatabase& operator=(const SchemaDatabase&) = delete;

    db::AppDatabase& db() { return *db_; }

    template <typename F>
    auto run(F fn) {
        return runUntilComplete(db_->run(std::move(fn)));
    }

    void exec(std::string sql) {
        run([sql = std::move(sql)](db::Session& s) { s.execute(sql); });
    }

    // The first column of the single row of `sql`, as an integer (NULL reads as nullopt).
    std::optional<std::int64_t> integer(std::string sql, std::vector<db::SqlValue> args = {}) {
        return run([sql = std::move(sql), args = std::move(args)](db::Session& s) {
            const auto rows = s.select(sql, args);
            if (rows.empty() || db::isSqlNull(rows.front().value(0))) {
                return std::optional<std::int64_t>();
            }
            return std::optional<std::int64_t>(std::get<std::int64_t>(rows.front().value(0)));
        });
    }

    // The first column of every row of `sql`, as text.
    std::vector<std::string> texts(std::string sql) {
        return run([sql = std::move(sql)](db::Session& s) {
            std::vector<std::string> out;
            for (const auto& row : s.select(sql)) {
                out.push_back(std::get<std::string>(row.value(0)));
            }
            return out;
        });
    }

  private:
    std::unique_ptr<TempFolder> folder_;
    std::unique_ptr<ScopedXdgDataHome> xdg_;
    std::unique_ptr<db::AppDatabase> db_;
};

}  // namespace kestrova::test_support
