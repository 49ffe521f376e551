// The sensitive-clock triggers: a row that becomes sensitive gets the time in epoch milliseconds,
// unless the same statement wrote its own time, on each of the four tables that carry the clock.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "db/creation/schema_fixture.h"

namespace kestrova::db {
namespace {

using test_support::SchemaDatabase;

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

struct ClockTable {
    std::string table;
    std::string key;  // the column the trigger names its row by
    // An INSERT column list and values prefix that make a valid row keyed `k`.
    std::string insert(const std::string& k, const std::string& extraColumns,
                       const std::string& extraValues) const {
        std::string columns;
        std::string values;
        if (table == "thoughts") {
            columns = "id, body";
            values = k + ", 'b'";
        } else if (table == "rivers") {
            columns = "id, name";
            values = k + ", 'n'";
        } else if (table == "ai_chats") {
            columns = "id, conversation_id";
            values = k + ", 'conv" + k + "'";
        } else {
            columns = "sync_id, name, content, created_at, updated_at";
            values = "'" + k + "', 'skill" + k + "', 'c', 0, 0";
        }
        return "INSERT INTO " + table + " (" + columns + extraColumns + ") VALUES (" + values +
               extraValues + ")";
    }
    std::string where(const std::string& k) const {
        return " WHERE " + key + " = " + (key == "id" ? k : "'" + k + "'");
    }
};

const std::vector<ClockTable> kClockTables = {
    {"thoughts", "id"}, {"rivers", "id"}, {"ai_chats", "id"}, {"ai_skills", "sync_id"}};

TEST(SensitiveClock, InsertStampsOnlyASensitiveRowWithoutItsOwnTime) {
    SchemaDatabase fixture;
    for (const ClockTable& t : kClockTables) {
        SCOPED_TRACE(t.table);
        const auto stamp = [&](const std::string& k) {
            return fixture.integer("SELECT sensitive_changed_at FROM " + t.table + t.where(k));
        };
        const std::int64_t before = nowMs();
        fixture.exec(t.insert("1", ", is_sensitive", ", 1"));
        const std::int64_t after = nowMs();
        fixture.exec(t.insert("2", ", is_sensitive, sensitive_changed_at", ", 1, 1234"));
        fixture.exec(t.insert("3", ", is_sensitive", ", 0"));

        ASSERT_TRUE(stamp("1").has_value());
        EXPECT_GE(*stamp("1"), before - 1);  // julianday has millisecond resolution
        EXPECT_LE(*stamp("1"), after + 1);
        EXPECT_EQ(stamp("2"), 1234);
        EXPECT_EQ(stamp("3"), std::nullopt);
    }
}

TEST(SensitiveClock, UpdateStampsAFlipUnlessTheStatementSetsTheTime) {
    SchemaDatabase fixture;
    for (const ClockTable& t : kClockTables) {
        SCOPED_TRACE(t.table);
        const auto stamp = [&](const std::string& k) {
            return fixture.integer("SELECT sensitive_changed_at FROM " + t.table + t.where(k));
        };
        for (const char* k : {"1", "2", "3", "4"}) {
            fixture.exec(t.insert(k, "", ""));
        }
        const std::int64_t before = nowMs();
        fixture.exec("UPDATE " + t.table + " SET is_sensitive = 1" + t.where("1"));
        const std::int64_t after = nowMs();
        fixture.exec("UPDATE " + t.table + " SET is_sensitive = 1, sensitive_changed_at = 77" +
                     t.where("2"));
        fixture.exec("UPDATE " + t.table + " SET is_sensitive = 0" + t.where("3"));

        ASSERT_TRUE(stamp("1").has_value());  // only row 1 changed: the key picks the row
        EXPECT_GE(*stamp("1"), before - 1);
        EXPECT_LE(*stamp("1"), after + 1);
        EXPECT_EQ(stamp("2"), 77);
        EXPECT_EQ(stamp("3"), std::nullopt);  // same value: no flip, no stamp
        EXPECT_EQ(stamp("4"), std::nullopt);

        // Flipping back stamps again (a new time, replacing the old one).
        fixture.exec("UPDATE " + t.table + " SET sensitive_changed_at = 5" + t.where("1"));
        fixture.exec("UPDATE " + t.table + " SET is_sensitive = 0" + t.where("1"));
        EXPECT_GE(*stamp("1"), before - 1);
    }
}

}  // namespace
}  // namespace kestrova::db
