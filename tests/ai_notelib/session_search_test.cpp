// Earlier chats over a real schema: the query language, recent/search/read modes, budgets and
// chats that cite sensitive notes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "features/ai/harness/sessions/ai_session_search.h"
#include "notelib_fixture.h"

namespace kestrova::ai::testing {
namespace {

// Runs the session search against an in-memory database built with the real schema. The fixture
// fills in thoughts and chats so that a chat is kept or dropped for a known reason: a and b are
// plain, now is the current chat, c cites a deleted sensitive thought by this sync id, and d cites
// one that is sensitive through its insight. The arguments of call() pick the mode: a query
// searches, a session_id reads, and neither lists recent chats. Session lists run from newest to
// oldest by updated_at, so the numbers given to chat() decide the expected order.
constexpr const char* kDeletedSensitive = "3f2504e0-4f89-41d3-9a0c-0305e82c3301";

class SessionSearchTest : public ::testing::Test {
  protected:
    SessionSearchTest() {
        // The zone is fixed because a formatted time is compared below; tzset makes the C library
        // take up the new value.
        setenv("TZ", "UTC", 1);
        tzset();
        db::installSchemaCreation(*database);
        exec("INSERT INTO rivers (id, name, is_sensitive) VALUES (1, 'Private', 1)");
        // Thought 1 is marked sensitive and deleted, 2 is unmarked but sits in the sensitive
        // river, 3 is plain, 4 is marked, and 5 is unmarked but points to insight 4.
        exec(std::string("INSERT INTO thoughts (id, body, is_sensitive, deleted, sync_id, "
                         "river_id, insight_id) VALUES (1, 'x', 1, 1, '") +
             kDeletedSensitive +
             "', NULL, NULL), (2, 'x', 0, 0, NULL, 1, NULL), (3, 'x', 0, 0, NULL, NULL, NULL),"
             "(4, 'x', 1, 0, NULL, NULL, NULL), (5, 'x', 0, 0, NULL, NULL, 4)");
        chat("a", "Cars", 100);
        chat("b", "Bikes", 200);
        chat("now", "Current", 300);
        chat("c", "Cited", 150);
        chat("d", "Source", 160);
        message("a", "user", "my volvo car is red", 10);
        message("a", "assistant", "Nice volvo.", 11);
        message("b", "user", "I want a red bike with 50%_off", 20);
        message("b", "assistant", "not volvo", 21);
        message("now", "user", "volvo car here too", 30);
        message("c", "user", "volvo car and [thought:" + std::string(kDeletedSensitive) + "]", 40);
        message("d", "user", "volvo car, see [thought:5]", 50);
    }
    // Closing is asynchronous, so it is driven to its end here, before the member is released.
    ~SessionSearchTest() override { runUntilComplete(database->close()); }

    void exec(const std::string& sql) { runUntilComplete(database->customStatement(sql)); }
    void chat(const std::string& id, const std::string& title, int updated) {
        exec("INSERT INTO ai_chats (conversation_id, title, updated_at) VALUES ('" + id + "', '" +
             title + "', " + std::to_string(updated) + ")");
    }
    void message(const std::string& chatId, const std::string& role, const std::string& content,
                 int created) {
        runUntilComplete(database->customStatement(
            "INSERT INTO ai_chat_messages (conversation_id, role, content, attachments_json, "
            "status, created_at) VALUES ('" +
            chatId + "', '" + role + "', '" + content + "', '[]', 'complete', " +
            std::to_string(created) + ")"));
    }
    Json call(Json args, bool sensitive = false) {
        auto source = std::make_shared<AiDatabaseSessionSource>(database, "now", sensitive);
        return wait(sessionSearch(source, std::move(args)));
    }
    std::vector<std::string> ids(const Json& result) {
        std::vector<std::string> out;
        // A const lookup needs the key to exist, so ids() is meant for replies that carry
        // sessions, not for error replies.
        for (const auto& s : result["sessions"])
            out.push_back(s["session_id"]);
        return out;
    }

    std::shared_ptr<db::AppDatabase> database = std::make_shared<db::AppDatabase>(":memory:");
};

TEST(SessionQueryTest, ParsesGroupsPhrasesAndNegation) {
    const auto q = AiSessionQuery::parse("volvo car OR \"red bike\"");
    ASSERT_EQ(q.groups.size(), 2u);
    EXPECT_EQ(q.groups[0].size(), 2u);
    EXPECT_EQ(q.groups[1][0].text, "red bike");
    // A query with nothing but an exclusion has no term to look for and counts as empty.
    EXPECT_TRUE(AiSessionQuery::parse("NOT volvo").empty());
    // In lower case, not is an ordinary search word. The brackets and the star are stripped from
    // the term.
    const auto lower = AiSessionQuery::parse("not (volvo*)");
    ASSERT_EQ(lower.groups.size(), 1u);
    EXPECT_EQ(lower.groups[0][0].text, "not");
    EXPECT_EQ(lower.groups[0][1].text, "volvo");
    // Percent, underscore and backslash are escaped so that LIKE takes them literally; the outer
    // percent signs are the real wildcards.
    EXPECT_EQ(likePattern("50%_off\\"), "%50\\%\\_off\\\\%");
}

TEST_F(SessionSearchTest, SearchKeepsSensitiveCitationsOut) {
    // b never mentions a car, now is the chat in progress, and c and d cite sensitive thoughts,
    // which leaves a.
    EXPECT_EQ(ids(call({{"query", "volvo car"}})), (std::vector<std::string>{"a"}));
    EXPECT_EQ(ids(call({{"query", "volvo car"}, {"limit", 10}}, true)),
              (std::vector<std::string>{"d", "c", "a"}));
    EXPECT_EQ(ids(call({{"query", "50%_off"}})), (std::vector<std::string>{"b"}));
    EXPECT_TRUE(call({{"query", "50%Xoff"}})["sessions"].empty());
    // Terms are judged message by message: the first message of a has car, but "Nice volvo." does
    // not, so a still matches.
    EXPECT_EQ(ids(call({{"query", "volvo NOT car"}})), (std::vector<std::string>{"b", "a"}));
    const auto hit = call({{"query", "bike"}})["sessions"][0];
    EXPECT_EQ(hit["snippet"], "I want a red bike with 50%_off");
    EXPECT_EQ(hit["match_message"], 1);
    // updated_at is 200 seconds after the epoch, 00:03:20 in UTC, shown without the seconds.
    EXPECT_EQ(hit["when"], "1970-01-01 00:03");
    EXPECT_EQ(call({{"query", "zebra"}})["result"],
              "No earlier chat matches. All terms have to be in one message: try fewer words, or "
              "alternatives with OR.");
}

TEST_F(SessionSearchTest, RecentAndRead) {
    EXPECT_EQ(ids(call({{"limit", 50}})), (std::vector<std::string>{"b", "a"}));
    // A limit of 0 is raised to 1 instead of giving an empty list.
    EXPECT_EQ(call({{"limit", 0}})["sessions"].size(), 1u);
    const auto unreadable = call({{"session_id", " c "}});
    // The id is trimmed first. The reply says the chat does not exist, so it does not reveal that
    // a sensitive citation is what hides it.
    EXPECT_EQ(unreadable["result"],
              "There is no earlier chat \"c\". List the recent chats or "
              "search to get current session ids.");
    EXPECT_EQ(call({{"session_id", "now"}})["ok"], false);
    const auto past = call({{"session_id", "a"}, {"from_message", 7}});
    EXPECT_EQ(past["note"], "The chat has messages 1 to 2; read from 2.");
    EXPECT_EQ(past["result"], "Messages 2 to 2 of 2: the end of the chat.");

    // Added after the recent list is checked: with 120 it would appear there between b (200) and a
    // (100).
    chat("e", "Long", 120);
    for (int i = 0; i < 5; ++i)
        message("e", "user", std::string(5000, 'z'), 60 + i);
    const auto page = call({{"session_id", "e"}});
    ASSERT_EQ(page["messages"].size(), 3u);  // 3 × 4001 = 12003; a fourth would make 16004
    // size() counts bytes: 4000 letters plus the ellipsis, which is one character but 3 bytes in
    // UTF-8.
    EXPECT_EQ(page["messages"][0]["content"].get<std::string>().size(), 4000u + 3);
    EXPECT_EQ(page["messages"][0]["content_truncated"], true);
    EXPECT_EQ(page["messages"][0]["original_content_chars"], 5000);
    EXPECT_FALSE(page.contains("note"));
    EXPECT_EQ(page["result"], "Messages 1 to 3 of 5. Continue with from_message 4.");
}

}  // namespace
}  // namespace kestrova::ai::testing
