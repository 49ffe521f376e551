// A private in-memory database and the memory of both sides over it, with the sensitive-notes
// level, the clock, the legacy preference and the sync hook under the test's control.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "db/query/sql_value.h"
#include "features/ai/harness/memory/ai_agent_memory.h"

namespace kestrova::ai::testing {

// The ports capture this and read the fields at call time, so a test can set shown or now halfway
// and memories already built see the new value. For the same reason nothing built from ports() may
// be used after the fixture is gone.
class MemoryTest : public ::testing::Test {
  protected:
    // The db member is initialised before this body runs, and the schema has to be installed
    // before the first statement needs its tables.
    MemoryTest() { db::installSchemaCreation(*db); }
    void TearDown() override { runUntilComplete(db->close()); }

    // Runs the task to its end and hands back its value. A refusal thrown inside the task surfaces
    // here, which is what lets EXPECT_THROW wrap apply().
    template <typename T>
    static T wait(Task<T> task) {
        return runUntilComplete(std::move(task));
    }
    std::vector<db::ResultRow> rows(std::string sql) {
        return wait(db->customSelect(std::move(sql)));
    }
    // Reads the first column of the first row. The query must return a row, since at(0) throws on
    // an empty result.
    std::int64_t integer(std::string sql) {
        return db::readAs<std::int64_t>(rows(std::move(sql)).at(0).value(0));
    }

    AiStorePorts ports() {
        AiStorePorts p;
        p.sensitiveNotesShown = [this] { return shown; };
        p.nowMillis = [this] { return now; };
        p.markTableChanged = [this](const std::string& table) { changed.push_back(table); };
        p.preferences.read = [this](const std::string& key) {
            const auto it = preferences.find(key);
            return it == preferences.end() ? std::nullopt : std::optional(it->second);
        };
        p.preferences.remove = [this](const std::string& key) { preferences.erase(key); };
        p.logDiagnostic = [this](const std::string& line) { diagnostics.push_back(line); };
        return p;
    }
    // Each call makes a new store and memory over the same database, so two memories share rows
    // but not the objects in front of them.
    std::shared_ptr<AiAgentMemory> memoryOf(SensitiveSide side) {
        return std::make_shared<AiAgentMemory>(
            std::make_shared<AiDatabaseMemoryStore>(db, side, ports()));
    }
    static AiMemoryOperation op(std::string action, std::optional<std::string> content,
                                std::optional<std::string> oldText = std::nullopt) {
        AiMemoryOperation o;
        o.action = std::move(action);
        o.content = std::move(content);
        o.oldText = std::move(oldText);
        return o;
    }
    AiMemoryResult apply(AiAgentMemory& m, AiMemoryTarget target,
                         std::vector<AiMemoryOperation> ops) {
        return wait(m.apply(target, std::move(ops)));
    }

    std::shared_ptr<db::AppDatabase> db = std::make_shared<db::AppDatabase>(":memory:");
    bool shown = false;
    std::int64_t now = 5000;
    std::map<std::string, std::string> preferences;
    std::vector<std::string> changed;
    std::vector<std::string> diagnostics;
};

}  // namespace kestrova::ai::testing
