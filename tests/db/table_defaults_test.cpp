// Every table of the database: an insert that names only the columns required on insert stores
// each default the table lists, and the integrity check asks for exactly those columns.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "db/notes/notes_test_db.h"
#include "db/table_cases.h"

namespace kestrova::db {
namespace {

using namespace testing;  // NOLINT: the case builders

std::vector<TableCase> allTableCases() {
    std::vector<TableCase> all = notesTableCases();
    const auto& more = aiSyncTableCases();
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

class TableDefaultsTest : public testing::NotesDbTest,
                          public ::testing::WithParamInterface<TableCase> {
  protected:
    const TableInfo& table() const {
        for (const TableInfo* t : db.schemaTables()) {
            if (t->sqlName() == GetParam().table) {
                return *t;
            }
        }
        throw std::logic_error("no table " + std::string(GetParam().table));
    }
};

TEST_P(TableDefaultsTest, CaseNamesEveryColumnInOrder) {
    std::vector<std::string> declared;
    for (const ColumnInfo* column : table().columns()) {
        declared.emplace_back(column->name());
    }
    std::vector<std::string> listed;
    for (const ColumnCase& c : GetParam().columns) {
        listed.emplace_back(c.column);
    }
    EXPECT_EQ(declared, listed);
}

TEST_P(TableDefaultsTest, IntegrityCheckAsksForTheRequiredColumnsOnly) {
    std::vector<std::string> expected;
    for (const ColumnCase& c : GetParam().columns) {
        if (c.expect == Expect::required) {
            expected.emplace_back(table().columnNamed(c.column)->memberName());
        }
    }
    std::vector<std::string> failed;
    for (const IntegrityFailure& f : table().validateIntegrity(ColumnMap(), true)) {
        failed.push_back(f.member);
        EXPECT_EQ(f.message, "This value was required, but isn't present");
    }
    EXPECT_EQ(failed, expected);
    EXPECT_TRUE(table().validateIntegrity(ColumnMap(), false).empty());
}

TEST_P(TableDefaultsTest, InsertOfRequiredColumnsStoresTheDefaults) {
    std::string names;
    std::string marks;
    std::vector<SqlValue> args;
    for (const ColumnCase& c : GetParam().columns) {
        if (c.expect == Expect::required) {
            names += (args.empty() ? "" : ", ") + quoteIdentifier(c.column);
            marks += args.empty() ? "?" : ", ?";
            args.push_back(c.value);
        }
    }
    const std::int64_t before = nowSeconds();
    const std::string target = quoteIdentifier(GetParam().table);
    insertRaw(args.empty() ? "INSERT INTO " + target + " DEFAULT VALUES"
                           : "INSERT INTO " + target + " (" + names + ") VALUES (" + marks + ")",
              args);
    const std::int64_t after = nowSeconds();

    const auto rows = query("SELECT * FROM " + target);
    ASSERT_EQ(rows.size(), 1U);
    for (const ColumnCase& c : GetParam().columns) {
        SCOPED_TRACE(c.column);
        const SqlValue& stored = rows[0][c.column];
        switch (c.expect) {
            case Expect::required:
            case Expect::value:
                EXPECT_EQ(stored, c.value);
                break;
            case Expect::null:
                EXPECT_TRUE(isSqlNull(stored));
                break;
            case Expect::currentTime:
                ASSERT_TRUE(std::holds_alternative<std::int64_t>(stored));
                EXPECT_GE(std::get<std::int64_t>(stored), before);
                EXPECT_LE(std::get<std::int64_t>(stored), after);
                break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, TableDefaultsTest, ::testing::ValuesIn(allTableCases()),
                         [](const ::testing::TestParamInfo<TableCase>& info) {
                             return std::string(info.param.table);
                         });

}  // namespace
}  // namespace kestrova::db
