// Turn sensitivity and the replay scope of cited notes.
#include "db/tables/turn_history_scope.h"

#include <gtest/gtest.h>

#include "chat_members_test_db.h"
#include "db/tables/ai_chat_messages.h"
#include "db/tables/ai_chats.h"

namespace kestrova::db {
namespace {

// Runs scopeReplayHistory and resolveTurnSensitivity against planted notes and chats. A history
// entry is built around a provider state, passed through the scoping, and reduced to whether that
// state survived, while the tests delete, archive or mark sensitive the notes it cites. The last
// test instead compares the returned sensitivity with the flag stored on the chat row.
class TurnHistoryScopeTest : public testing::ChatMembersTest {
  protected:
    static ReplayMessage reply(std::string providerState, std::string role = "assistant") {
        return {std::move(role), "answer", {"img"}, std::move(providerState)};
    }
    // Whether each entry kept its provider state after scoping.
    std::vector<bool> kept(std::vector<ReplayMessage> history, bool archived = false,
                           bool sensitive = false) {
        std::vector<bool> out;
        // wait returns the scoped history by value; the range-for keeps that temporary alive for
        // the whole loop.
        for (const ReplayMessage& m :
             wait(scopeReplayHistory(db, std::move(history), archived, sensitive))) {
            out.push_back(m.providerStateJson.has_value());
        }
        return out;
    }
};

TEST_F(TurnHistoryScopeTest, RepliesLoseTheirStateWhenACitedNoteIsGone) {
    const std::int64_t a = note();
    const std::int64_t b = note();
    const std::string cites =
        "{\"citations\":{\"notes\":[" + std::to_string(a) + "," + std::to_string(b) + "]}}";
    EXPECT_EQ(kept({reply(cites), reply(cites, "user")}), (std::vector<bool>{true, true}));
    // One dead note is enough: a stays live, yet the assistant entry below loses its whole state.
    exec("UPDATE thoughts SET deleted = 1 WHERE id = " + std::to_string(b));
    const auto scoped =
        wait(scopeReplayHistory(db, {reply(cites), reply(cites, "user")}, false, false));
    // Only the provider state goes; role, text and images come through unchanged.
    EXPECT_EQ(scoped[0], (ReplayMessage{"assistant", "answer", {"img"}, std::nullopt}));
    // A user entry is never inspected.
    EXPECT_TRUE(scoped[1].providerStateJson);
}

TEST_F(TurnHistoryScopeTest, ParallelKeysWinOverTheStoredIds) {
    note(", sync_id", ", 'sync-a'");
    const std::int64_t b = note(", sync_id", ", 'sync-b'");
    const std::int64_t c = note();
    // The stored ids name notes that do not exist; the keys name live ones.
    const std::string state =
        "{\"citations\":{\"notes\":[900,901,902],\"keys\":[\"sync-a\","
        "\"sync-b\",\"" +
        std::to_string(c) + "\"]}}";
    // Three keys for three ids are parallel. Two match a sync_id and the third is the decimal id
    // of a note planted without one, so both forms of key must resolve for the state to stay.
    EXPECT_EQ(kept({reply(state)}), (std::vector<bool>{true}));
    exec("UPDATE thoughts SET deleted = 1 WHERE id = " + std::to_string(b));
    EXPECT_EQ(kept({reply(state)}), (std::vector<bool>{false}));
    // Keys that do not parallel the ids are ignored: the ids decide.
    EXPECT_EQ(kept({reply("{\"citations\":{\"notes\":[" + std::to_string(c) +
                          "],\"keys\":[\"sync-b\",\"x\"]}}")}),
              (std::vector<bool>{true}));
}

TEST_F(TurnHistoryScopeTest, SensitiveAndArchivedNotesFollowTheOptions) {
    const std::int64_t secret = note(", is_sensitive", ", 1");
    const std::int64_t old = note(", archived", ", 1");
    const auto cite = [](std::int64_t id) {
        return reply("{\"citations\":{\"notes\":[" + std::to_string(id) + "]}}");
    };
    // The two options are independent. With both off neither note may be cited; the sensitive
    // option lets back only the secret note, and the archived option only the old one.
    EXPECT_EQ(kept({cite(secret), cite(old)}, false, false), (std::vector<bool>{false, false}));
    EXPECT_EQ(kept({cite(secret), cite(old)}, false, true), (std::vector<bool>{true, false}));
    EXPECT_EQ(kept({cite(secret), cite(old)}, true, false), (std::vector<bool>{false, true}));
}

TEST_F(TurnHistoryScopeTest, MalformedStatesNeverFailTheReplay) {
    // A state whose citations are absent or not an object, or whose notes list is empty, cites
    // nothing and is kept. Once citations is an object, a notes value that is missing, not a list,
    // or holds a non-integer such as 1.5 drops the state.
    const struct {
        const char* state;
        bool keeps;
    } cases[] = {
        {"", true},
        {"not json", true},
        {"[1]", true},
        {"{\"citations\":[1]}", true},
        {"{\"citations\":{\"notes\":[]}}", true},
        {"{\"citations\":{\"notes\":\"1\"}}", false},
        {"{\"citations\":{\"notes\":[1.5]}}", false},
        {"{\"citations\":{}}", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kept({reply(c.state)}), std::vector<bool>{c.keeps}) << c.state;
    }
}

TEST_F(TurnHistoryScopeTest, HiddenSensitiveNotesNeverMarkAChat) {
    chat("plain");
    chat("secret", ", is_sensitive", ", 1");
    // With the second argument false, the request in the third has no effect: the side follows the
    // chat's own flag.
    EXPECT_EQ(wait(resolveTurnSensitivity(db, false, true, "plain")),
              (TurnSensitivity{false, SensitiveSide::normal}));
    EXPECT_EQ(wait(resolveTurnSensitivity(db, false, true, "secret")),
              (TurnSensitivity{false, SensitiveSide::sensitive}));
    // Read back from the table, because the returned value alone would not show a write.
    EXPECT_FALSE(wait(getAiChatByConversationId(db, "plain"))->isSensitive);

    // Shown and asked for: the chat becomes sensitive.
    EXPECT_EQ(wait(resolveTurnSensitivity(db, true, true, "plain")),
              (TurnSensitivity{true, SensitiveSide::sensitive}));
    EXPECT_TRUE(wait(getAiChatByConversationId(db, "plain"))->isSensitive);
    // No chat named "none" was planted; it resolves to the normal side instead of failing.
    EXPECT_EQ(wait(resolveTurnSensitivity(db, true, false, "none")),
              (TurnSensitivity{false, SensitiveSide::normal}));
}

}  // namespace
}  // namespace kestrova::db
