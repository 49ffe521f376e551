// A private in-memory database with the whole schema (turn tables and triggers included) and
// quick ways to plant chats, messages and notes with chosen times.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "../db_test_support.h"
#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"

namespace kestrova::db::testing {

// Gives every test its own in-memory schema database and turns asynchronous database calls into
// blocking ones. The constructor installs schema creation before a statement can open the
// database, the helpers go through wait, and TearDown closes the database while the member is
// still alive. Rows are planted with raw SQL, so a test picks the columns and times itself.
class ChatMembersTest : public ::testing::Test {
  protected:
    ChatMembersTest() { installSchemaCreation(db); }
    void TearDown() override { runUntilComplete(db.close()); }

    template <typename T>
    static T wait(Task<T> task) {
        return runUntilComplete(std::move(task));
    }
    void exec(std::string sql) { wait(db.customStatement(std::move(sql))); }
    // A raw write that watchers of the chat tables hear about.
    void write(std::string sql) {
        // Both tables are reported whatever the SQL touches, whereas exec passes no table list.
        wait(db.customUpdate(std::move(sql), {},
                             {TableUpdate{"ai_chat_messages"}, TableUpdate{"ai_chats"}}));
    }
    std::vector<ResultRow> query(std::string sql) { return wait(db.customSelect(std::move(sql))); }
    std::int64_t integer(std::string sql) {
        // front() needs a row, so the SQL must return at least one, as COUNT(*) does even on an
        // empty table.
        return readAs<std::int64_t>(query(std::move(sql)).front().value(0));
    }

    void chat(const std::string& conversation, const std::string& extra = "",
              const std::string& values = "") {
        // The extra strings are spliced in after fixed lists, so each starts with a comma and they
        // stay parallel: ", is_sensitive" with ", 1".
        exec("INSERT INTO ai_chats (conversation_id, version" + extra + ") VALUES ('" +
             conversation + "', 1" + values + ")");
    }
    std::int64_t message(const std::string& conversation, const std::string& role,
                         std::int64_t createdAt, const std::string& content = "text",
                         const std::string& status = "complete") {
        return wait(db.customInsert(
            "INSERT INTO ai_chat_messages (conversation_id, role, content, status, created_at, "
            "updated_at) VALUES (?, ?, ?, ?, ?, ?)",
            {SqlValue(conversation), SqlValue(role), SqlValue(content), SqlValue(status),
             SqlValue(createdAt), SqlValue(createdAt)},
            {TableUpdate{"ai_chat_messages"}}));
    }
    std::int64_t note(const std::string& extraColumns = "", const std::string& extraValues = "") {
        return wait(db.customInsert(
            "INSERT INTO thoughts (body" + extraColumns + ") VALUES ('note'" + extraValues + ")",
            {}, {}));
    }

    AppDatabase db{":memory:"};
};

}  // namespace kestrova::db::testing
