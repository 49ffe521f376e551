// The declared references of the AI, sync and calendar tables as SQLite applies them on a
// connection that enforces foreign keys (the app's own connection does not; the forced note
// removal and the data wipe rely on these rules being well-formed).
#include <gtest/gtest.h>

#include "ai_sync_test_db.h"

namespace kestrova::db {
namespace {

// Each test builds a small family of linked rows, deletes a parent and counts what is left in the
// child tables. SetUp turns enforcement on before the first insert, so the same rules also check
// the fixture rows as they go in, and parents have to be written before children. A sibling family
// or a second note stays in place as a control, which shows that a delete follows the reference
// and does not empty the table. The deletes within a test build on one another, so their order
// matters.
class TableReferencesTest : public testing::AiSyncDbTest {
  protected:
    void SetUp() override { exec("PRAGMA foreign_keys = ON"); }

    // The default condition "1" is true for any row, so leaving it out counts the whole table.
    // Both arguments are pasted into the SQL as they are.
    std::int64_t count(const std::string& table, const std::string& where = "1") {
        return std::get<std::int64_t>(
            query("SELECT COUNT(*) AS n FROM " + table + " WHERE " + where)[0]["n"]);
    }
};

TEST_F(TableReferencesTest, CalendarMirrorGoesWithItsCalendarAndAccount) {
    // Two parallel branches under account 1: calendar 10 holds event 100 and calendar 11 holds
    // event 101, each with an attendee, a link and a sync state.
    exec(R"(
        INSERT INTO thoughts (id, body) VALUES (1, 'note');
        INSERT INTO external_calendar_accounts (id, provider, account_id, email)
            VALUES (1, 'google', 'a', 'me@example.org');
        INSERT INTO external_calendars (id, account_ref_id, provider, provider_calendar_id, name)
            VALUES (10, 1, 'google', 'c1', 'Work'), (11, 1, 'google', 'c2', 'Home');
        INSERT INTO external_events (id, provider, account_ref_id, calendar_ref_id,
            provider_event_id) VALUES (100, 'google', 1, 10, 'e1'), (101, 'google', 1, 11, 'e2');
        INSERT INTO external_event_attendees (external_event_id, email)
            VALUES (100, 'a@example.org'), (101, 'b@example.org');
        INSERT INTO external_event_links (external_event_id, thought_id) VALUES (100, 1), (101, 1);
        INSERT INTO external_sync_state (provider, account_ref_id, calendar_ref_id)
            VALUES ('google', 1, 10), ('google', 1, 11);
    )");

    // The delete travels two levels: calendar 10 takes event 100 and its sync state, and event 100
    // takes its attendee and link. The 1 left in each count is the branch of calendar 11.
    exec("DELETE FROM external_calendars WHERE id = 10");
    EXPECT_EQ(count("external_events"), 1);
    EXPECT_EQ(count("external_event_attendees"), 1);
    EXPECT_EQ(count("external_event_links"), 1);
    EXPECT_EQ(count("external_sync_state"), 1);

    exec("DELETE FROM thoughts WHERE id = 1");  // the link outlives its note
    EXPECT_EQ(count("external_event_links", "thought_id IS NULL"), 1);

    // Three levels this time, from account to calendars to events to their children. The link
    // whose note is already NULL still goes, because its event does.
    exec("DELETE FROM external_calendar_accounts");
    for (const char* table : {"external_calendars", "external_events", "external_event_attendees",
                              "external_event_links", "external_sync_state"}) {
        EXPECT_EQ(count(table), 0) << table;
    }
}

TEST_F(TableReferencesTest, NoteAndEntryRowsTakeTheirDependentsAlong) {
    // Note 2 has its own calendar and job rows, which must survive the removal of note 1.
    exec(R"(
        INSERT INTO thoughts (id, body) VALUES (1, 'note'), (2, 'kept');
        INSERT INTO calendar_sync (thought_id, calendar_id, event_id)
            VALUES (1, 'c', 'e'), (2, 'c', 'f');
        INSERT INTO semantic_vectors (thought_id, embedding, dimension) VALUES (1, x'00', 0);
        INSERT INTO embedding_jobs (thought_id, payload) VALUES (1, '{}'), (2, '{}');
        INSERT INTO ai_retrieval_entries (entry_key, source_type, source_entity_id, content,
            source_updated_at) VALUES ('thought:1', 'thought', '1', 'x', 0);
        INSERT INTO ai_retrieval_chunks (chunk_key, entry_key, chunk_index, chunk_text)
            VALUES ('thought:1#0', 'thought:1', 0, 'x');
        INSERT INTO ai_retrieval_embeddings (chunk_key, embedding, dimension)
            VALUES ('thought:1#0', x'0000803f', 1);
        INSERT INTO ai_retrieval_jobs (entry_key, payload) VALUES ('thought:1', '{}');
    )");

    exec("DELETE FROM thoughts WHERE id = 1");
    EXPECT_EQ(count("calendar_sync"), 1);
    EXPECT_EQ(count("semantic_vectors"), 0);
    // This count and the next together show that the one job left belongs to note 2.
    EXPECT_EQ(count("embedding_jobs", "thought_id = 2"), 1);
    EXPECT_EQ(count("embedding_jobs"), 1);

    // Chunks and jobs refer to the entry, but embeddings refer to the chunk, so their removal
    // proves that the cascade passes through the chunk.
    exec("DELETE FROM ai_retrieval_entries");
    EXPECT_EQ(count("ai_retrieval_chunks"), 0);
    EXPECT_EQ(count("ai_retrieval_embeddings"), 0);
    EXPECT_EQ(count("ai_retrieval_jobs"), 0);
}

}  // namespace
}  // namespace kestrova::db
