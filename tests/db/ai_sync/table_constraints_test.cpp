// The value lists, flags and keys that the AI, sync and calendar tables enforce themselves: a
// refused write fails with SQLite's extended constraint code and stores nothing; the near
// misses that the keys must let through are accepted.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai_sync_test_db.h"
#include "db/query/errors.h"

namespace kestrova::db {
namespace {

// Table-driven checks run one SQL write at a time against the schema. constraintCases() holds the
// data, the instantiation at the end turns it into separately named tests, and the single test
// body executes the setup, counts the rows of the target table, runs the statement and counts
// again. The expected code steers the body: SQLITE_OK demands one more row, while another value
// demands an exception with that code and an unchanged count. The table to count is cut out of the
// statement text, so the SQL must keep the plain "INSERT INTO name (" form.
struct ConstraintCase {
    // Becomes the last part of the test's name, so it must be unique in the list and hold only
    // characters that GoogleTest allows there.
    const char* name;
    // These rows are in place before the first count, so they do not enter the comparison.
    std::vector<std::string> setup;  // accepted statements run first
    // Must contain "INTO ", then the table name and a space, because the test reads the name from
    // here.
    std::string statement;
    // The extended code is needed to tell a CHECK, a UNIQUE and a PRIMARY KEY refusal apart; the
    // primary code is SQLITE_CONSTRAINT for all three.
    int expectedCode;  // SQLITE_OK: accepted
};

// Ends right after "VALUES ", so a case appends just its tuple. The cases wrap it in std::string
// first, since two character pointers cannot be joined with +.
const char* const kEvent =
    "INSERT INTO external_events (provider, account_ref_id, calendar_ref_id, provider_event_id) "
    "VALUES ";

// The list is built on the first call and then shared by reference. As a function static it is
// ready whenever the test generator asks for it, whatever the order of static initialisation
// between source files.
const std::vector<ConstraintCase>& constraintCases() {
    // A key is pinned down by pairs of cases. OutboxSameRowTwice repeats ('thoughts', 'r') with
    // other data and is refused; OutboxSameRowIdOtherTable changes just the table name and passes,
    // so both columns belong to the key. TwoLinksWithoutNote passes because SQLite treats NULLs in
    // a unique key as distinct. Some accepted rows name parents that setup does not insert, such
    // as account 2 in CalendarIdUnderOtherAccount, so these cases need a connection that does not
    // enforce foreign keys.
    static const std::vector<ConstraintCase> cases = {
        {"MessageRoleSystemAccepted",
         {},
         "INSERT INTO ai_chat_messages (role, content) VALUES ('system', 'x')",
         SQLITE_OK},
        {"MessageRoleOutsideList",
         {},
         "INSERT INTO ai_chat_messages (role, content) VALUES ('bot', 'x')",
         SQLITE_CONSTRAINT_CHECK},
        {"MessageStatusOutsideList",
         {},
         "INSERT INTO ai_chat_messages (role, content, status) VALUES ('user', 'x', 'done')",
         SQLITE_CONSTRAINT_CHECK},
        {"CalendarSyncStatusOutsideList",
         {},
         "INSERT INTO calendar_sync (thought_id, calendar_id, event_id, sync_status) VALUES (1, "
         "'c', 'e', 'lost')",
         SQLITE_CONSTRAINT_CHECK},
        {"EntrySourceTypeOutsideList",
         {},
         "INSERT INTO ai_retrieval_entries (entry_key, source_type, source_entity_id, content, "
         "source_updated_at) VALUES ('note:1', 'note', '1', 'x', 0)",
         SQLITE_CONSTRAINT_CHECK},
        {"OutboxDeletedTwo",
         {},
         "INSERT INTO sync_outbox (table_name, row_id, encrypted_data, nonce, auth_tag, "
         "updated_at, deleted) VALUES ('thoughts', 'r', 'e', 'n', 'a', 0, 2)",
         SQLITE_CONSTRAINT_CHECK},
        {"ChunkWasTruncatedTwo",
         {},
         "INSERT INTO ai_retrieval_chunks (chunk_key, entry_key, chunk_index, chunk_text, "
         "was_truncated) VALUES ('k#0', 'k', 0, 't', 2)",
         SQLITE_CONSTRAINT_CHECK},
        {"CalendarIsPrimaryTwo",
         {},
         "INSERT INTO external_calendars (account_ref_id, provider, provider_calendar_id, name, "
         "is_primary) VALUES (1, 'google', 'p', 'n', 2)",
         SQLITE_CONSTRAINT_CHECK},
        {"ChatConversationIdTwice",
         {"INSERT INTO ai_chats (conversation_id) VALUES ('c')"},
         "INSERT INTO ai_chats (conversation_id) VALUES ('c')",
         SQLITE_CONSTRAINT_UNIQUE},
        {"OutboxSameRowTwice",
         {"INSERT INTO sync_outbox (table_name, row_id, encrypted_data, nonce, auth_tag, "
          "updated_at) VALUES ('thoughts', 'r', 'e', 'n', 'a', 0)"},
         "INSERT INTO sync_outbox (table_name, row_id, encrypted_data, nonce, auth_tag, "
         "updated_at) VALUES ('thoughts', 'r', 'e2', 'n2', 'a2', 0)",
         SQLITE_CONSTRAINT_PRIMARYKEY},
        {"OutboxSameRowIdOtherTable",
         {"INSERT INTO sync_outbox (table_name, row_id, encrypted_data, nonce, auth_tag, "
          "updated_at) VALUES ('thoughts', 'r', 'e', 'n', 'a', 0)"},
         "INSERT INTO sync_outbox (table_name, row_id, encrypted_data, nonce, auth_tag, "
         "updated_at) VALUES ('rivers', 'r', 'e', 'n', 'a', 0)",
         SQLITE_OK},
        {"ConflictEventTwice",
         {"INSERT INTO sync_conflict_events (table_name, row_id, server_row_version) VALUES "
          "('thoughts', 'r', 2)"},
         "INSERT INTO sync_conflict_events (table_name, row_id, server_row_version) VALUES "
         "('thoughts', 'r', 2)",
         SQLITE_CONSTRAINT_UNIQUE},
        {"SecondVectorForOneNote",
         {"INSERT INTO semantic_vectors (thought_id, embedding, dimension) VALUES (5, x'00', 0)"},
         "INSERT INTO semantic_vectors (thought_id, embedding, dimension) VALUES (5, x'01', 0)",
         SQLITE_CONSTRAINT_PRIMARYKEY},
        {"AccountTwice",
         {"INSERT INTO external_calendar_accounts (provider, account_id, email) VALUES "
          "('google', 'a', 'e')"},
         "INSERT INTO external_calendar_accounts (provider, account_id, email) VALUES ('google', "
         "'a', 'f')",
         SQLITE_CONSTRAINT_UNIQUE},
        {"AccountIdUnderOtherProvider",
         {"INSERT INTO external_calendar_accounts (provider, account_id, email) VALUES "
          "('google', 'a', 'e')"},
         "INSERT INTO external_calendar_accounts (provider, account_id, email) VALUES "
         "('microsoft', 'a', 'e')",
         SQLITE_OK},
        {"CalendarTwiceInAccount",
         {"INSERT INTO external_calendars (account_ref_id, provider, provider_calendar_id, name) "
          "VALUES (1, 'google', 'p', 'n')"},
         "INSERT INTO external_calendars (account_ref_id, provider, provider_calendar_id, name) "
         "VALUES (1, 'google', 'p', 'm')",
         SQLITE_CONSTRAINT_UNIQUE},
        {"CalendarIdUnderOtherAccount",
         {"INSERT INTO external_calendars (account_ref_id, provider, provider_calendar_id, name) "
          "VALUES (1, 'google', 'p', 'n')"},
         "INSERT INTO external_calendars (account_ref_id, provider, provider_calendar_id, name) "
         "VALUES (2, 'google', 'p', 'n')",
         SQLITE_OK},
        {"EventTwiceInCalendar",
         {std::string(kEvent) + "('google', 1, 1, 'e')"},
         std::string(kEvent) + "('google', 1, 1, 'e')",
         SQLITE_CONSTRAINT_UNIQUE},
        {"EventIdInOtherCalendar",
         {std::string(kEvent) + "('google', 1, 1, 'e')"},
         std::string(kEvent) + "('google', 1, 2, 'e')",
         SQLITE_OK},
        {"AttendeeTwiceOnEvent",
         {"INSERT INTO external_event_attendees (external_event_id, email) VALUES (1, 'p')"},
         "INSERT INTO external_event_attendees (external_event_id, email) VALUES (1, 'p')",
         SQLITE_CONSTRAINT_UNIQUE},
        {"AttendeeOnTwoEvents",
         {"INSERT INTO external_event_attendees (external_event_id, email) VALUES (1, 'p')"},
         "INSERT INTO external_event_attendees (external_event_id, email) VALUES (2, 'p')",
         SQLITE_OK},
        {"SyncStateTwice",
         {"INSERT INTO external_sync_state (provider, account_ref_id, calendar_ref_id) VALUES "
          "('google', 1, 1)"},
         "INSERT INTO external_sync_state (provider, account_ref_id, calendar_ref_id) VALUES "
         "('google', 1, 1)",
         SQLITE_CONSTRAINT_UNIQUE},
        {"SyncStateUnderOtherProvider",
         {"INSERT INTO external_sync_state (provider, account_ref_id, calendar_ref_id) VALUES "
          "('google', 1, 1)"},
         "INSERT INTO external_sync_state (provider, account_ref_id, calendar_ref_id) VALUES "
         "('microsoft', 1, 1)",
         SQLITE_OK},
        {"LinkTwiceForEventAndNote",
         {"INSERT INTO external_event_links (external_event_id, thought_id) VALUES (1, 9)"},
         "INSERT INTO external_event_links (external_event_id, thought_id) VALUES (1, 9)",
         SQLITE_CONSTRAINT_UNIQUE},
        {"TwoLinksWithoutNote",
         {"INSERT INTO external_event_links (external_event_id) VALUES (1)"},
         "INSERT INTO external_event_links (external_event_id) VALUES (1)",
         SQLITE_OK},
    };
    return cases;
}

// The base fixture already derives from GoogleTest's Test class, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class TableConstraintsTest : public testing::AiSyncDbTest,
                             public ::testing::WithParamInterface<ConstraintCase> {};

TEST_P(TableConstraintsTest, RefusesWithTheConstraintCode) {
    // A setup statement that throws here ends the test as failed, before the write under test is
    // tried.
    for (const std::string& sql : GetParam().setup) {
        exec(sql);
    }
    const std::string table = [&] {
        const std::string& sql = GetParam().statement;
        // For "INSERT INTO ai_chats (..." the match is at 7, so the name starts at 12; the next
        // space is at 20, which leaves the 8 characters of "ai_chats".
        const auto start = sql.find("INTO ") + 5;
        return sql.substr(start, sql.find(' ', start) - start);
    }();
    // Runs a fresh query on each call, so the same lambda gives the count before and after the
    // write.
    const auto countRows = [&] {
        return std::get<std::int64_t>(query("SELECT COUNT(*) AS n FROM " + table)[0]["n"]);
    };
    const std::int64_t before = countRows();
    if (GetParam().expectedCode == SQLITE_OK) {
        // With no exception the count must still grow by exactly one, which also catches a write
        // that is silently ignored.
        EXPECT_NO_THROW(exec(GetParam().statement));
        EXPECT_EQ(countRows(), before + 1);
        return;
    }
    try {
        exec(GetParam().statement);
        // Records the failure without leaving the test, so the row count below is still compared.
        ADD_FAILURE() << "the write was accepted";
    } catch (const SqliteException& e) {
        // A refusal for another reason, say a missing column, also throws but carries a different
        // code and fails here with SQLite's message.
        EXPECT_EQ(e.extendedCode(), GetParam().expectedCode) << e.what();
    }
    // Reached after the refusal was caught: the failed statement must have left no row behind.
    EXPECT_EQ(countRows(), before);
}

INSTANTIATE_TEST_SUITE_P(Tables, TableConstraintsTest, ::testing::ValuesIn(constraintCases()),
                         [](const ::testing::TestParamInfo<ConstraintCase>& info) {
                             // Gives readable names such as OutboxDeletedTwo in place of an index,
                             // so one case can be picked with a test filter.
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kestrova::db
