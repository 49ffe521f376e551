// The chat's watched reads and its changes to chats and messages.
#include <gtest/gtest.h>

#include "chat_members_test_db.h"
#include "db/tables/ai_chat_edits.h"
#include "db/tables/ai_chat_watches.h"
#include "db/tables/ai_chats.h"

namespace kestrova::db {
namespace {

using testing::Collected;

// Chats and messages are inserted through the fixture's helpers, changed through the functions
// under test, and read back as rows or through watches. A watch is wrapped in Collected, which
// stores the emitted values; the tests wait for a given count, and pump a little longer where a
// further value must not come. Deletion here means a tombstone: the row stays with its deleted
// flag set, so chatRow can still read it while liveMessageIds leaves it out. The version column
// shows whether a call really wrote, since a call without effect must not raise it.
class AiChatMembersTest : public testing::ChatMembersTest {
  protected:
    // Dereferences the result unchecked, so the chat must exist. Tombstoned chats are found too,
    // which the deletion tests need.
    AiChat chatRow(const std::string& conversation) {
        return *wait(getAiChatByConversationId(db, conversation));
    }
    // Sorted by id, thus in the order of insertion and not of message time. The conversation name
    // is pasted into the SQL, so it must not contain a quote.
    std::vector<std::int64_t> liveMessageIds(const std::string& conversation) {
        std::vector<std::int64_t> ids;
        for (const ResultRow& row :
             query("SELECT id FROM ai_chat_messages WHERE deleted = 0 AND conversation_id = '" +
                   conversation + "' ORDER BY id")) {
            ids.push_back(row.read<std::int64_t>("id"));
        }
        return ids;
    }
};

TEST_F(AiChatMembersTest, TheChatViewWatchesTheNewestMessagesInTimeOrder) {
    chat("c1");
    // The times are the seconds 1000 to 1249. The default limit keeps the newest 200, so the view
    // starts at 1050 and ends at 1249, which is 1050000 and 1249000 in milliseconds.
    for (int i = 0; i < 250; ++i) {
        message("c1", i % 2 ? "assistant" : "user", 1000 + i);
    }
    Collected<std::vector<AiChatMessage>> view(watchAiChatMessages(db, "c1"));
    // A limit of 0 means no limit.
    Collected<std::vector<AiChatMessage>> all(watchAiChatMessages(db, "c1", 0));
    ASSERT_TRUE(view.waitForCount(1));
    ASSERT_TRUE(all.waitForCount(1));
    ASSERT_EQ(view.values.front().size(), 200U);
    EXPECT_EQ(view.values.front().front().createdAt.epochMillis(), 1050'000);
    EXPECT_EQ(view.values.front().back().createdAt.epochMillis(), 1249'000);
    EXPECT_EQ(all.values.front().size(), 250U);

    // Newer than all the others, so it must appear at the end of the second emission.
    message("c1", "user", 2000);
    ASSERT_TRUE(view.waitForCount(2));
    EXPECT_EQ(view.values.back().back().createdAt.epochMillis(), 2000'000);
}

TEST_F(AiChatMembersTest, EqualTimesOrderByIdAndTheLatestStatusPicksTheHigherId) {
    chat("c1");
    const std::int64_t first = message("c1", "assistant", 500, "a", "complete");
    const std::int64_t second = message("c1", "assistant", 500, "b", "streaming");
    Collected<std::vector<AiChatMessage>> view(watchAiChatMessages(db, "c1"));
    Collected<std::optional<AiAssistantStatus>> status(watchLatestAssistantStatus(db, "c1"));
    ASSERT_TRUE(view.waitForCount(1));
    ASSERT_TRUE(status.waitForCount(1));
    // The view sorts ascending, so on equal times the lower id comes first; the status watch takes
    // the newest message and so the higher id.
    EXPECT_EQ(view.values.front().front().id, first);
    EXPECT_EQ(status.values.front(), (AiAssistantStatus{second, "streaming"}));

    // A write that leaves the pair as it was emits nothing new; a change does.
    write("UPDATE ai_chat_messages SET content = 'a2' WHERE id = " + std::to_string(first));
    write("UPDATE ai_chat_messages SET status = 'complete' WHERE id = " + std::to_string(second));
    ASSERT_TRUE(status.waitForCount(2));
    // Time for a surplus emission to arrive; without it the count below could pass too early.
    testing::pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(status.values.size(), 2U);
    EXPECT_EQ(status.values.back(), (AiAssistantStatus{second, "complete"}));
}

TEST_F(AiChatMembersTest, ChatListsPutPinnedChatsFirstAndFilterArchiveAndSensitivity) {
    // The extra columns and values are spliced into the INSERT, so each fragment starts with its
    // own comma. This chat has the oldest update time but must still lead the list because it is
    // pinned.
    chat("old-pinned", ", pinned_at, updated_at", ", 100, 100");
    chat("recent", ", updated_at", ", 9000");
    chat("secret", ", is_sensitive, updated_at", ", 1, 8000");
    chat("archived", ", archived, updated_at", ", 1, 7000");
    // The newest update time of all, so it would lead the unpinned chats if deleted ones were not
    // filtered out.
    chat("gone", ", deleted, updated_at", ", 1, 9999");
    const auto names = [](const std::vector<AiChat>& chats) {
        std::vector<std::string> out;
        for (const AiChat& c : chats) {
            out.push_back(c.conversationId);
        }
        return out;
    };
    Collected<std::vector<AiChat>> active(watchActiveAiChats(db, false));
    Collected<std::vector<AiChat>> withSensitive(watchActiveAiChats(db, true));
    Collected<std::vector<AiChat>> archived(watchArchivedAiChats(db, false));
    ASSERT_TRUE(active.waitForCount(1) && withSensitive.waitForCount(1) &&
                archived.waitForCount(1));
    EXPECT_EQ(names(active.values.front()), (std::vector<std::string>{"old-pinned", "recent"}));
    EXPECT_EQ(names(withSensitive.values.front()),
              (std::vector<std::string>{"old-pinned", "recent", "secret"}));
    EXPECT_EQ(names(archived.values.front()), (std::vector<std::string>{"archived"}));
}

TEST_F(AiChatMembersTest, CloudCostStartsAtZeroAndSkipsRepeats) {
    chat("c1");
    Collected<std::int64_t> cost(watchConversationCloudCost(db, "c1"));
    ASSERT_TRUE(cost.waitForCount(1));
    // With no costs at all the sum must come out as 0, not as a missing value.
    EXPECT_EQ(cost.values.front(), 0);
    const std::int64_t id = message("c1", "assistant", 1);
    write("UPDATE ai_chat_messages SET cloud_cost_nanousd = 250 WHERE id = " + std::to_string(id));
    ASSERT_TRUE(cost.waitForCount(2));
    // The insert touches the watched table, but an equal sum must not be emitted again.
    message("c1", "user", 2);  // no cost: the sum stays 250
    testing::pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(cost.values, (std::vector<std::int64_t>{0, 250}));
}

TEST_F(AiChatMembersTest, TitleChangesKeepTheUsersTitleAndCarryTheBookkeeping) {
    chat("c1", ", title", ", 'Draft'");
    // The user renamed the chat after the titler read "Draft".
    wait(renameAiChat(db, "c1", "  Trip  "));
    EXPECT_EQ(chatRow("c1").title, "Trip");
    EXPECT_EQ(chatRow("c1").version, 2);
    // The stored title is now "Trip", so the title based on "Draft" is refused and the version
    // stays at 2.
    EXPECT_FALSE(wait(replaceAiChatTitleIfUnchanged(db, "c1", "Draft", "Generated")));
    // The expected title is compared after trimming, so " Trip " matches the stored "Trip" and the
    // version becomes 3.
    EXPECT_TRUE(wait(replaceAiChatTitleIfUnchanged(db, "c1", " Trip ", "Trip to Oslo")));
    // The old title matches, but a blank replacement is refused.
    EXPECT_FALSE(wait(replaceAiChatTitleIfUnchanged(db, "c1", "Trip to Oslo", "   ")));
    const AiChat c = chatRow("c1");
    EXPECT_EQ(c.title, "Trip to Oslo");
    EXPECT_EQ(c.version, 3);
    EXPECT_TRUE(c.lastWriterDeviceId && c.lastWriterDeviceId->starts_with("device-"));
    // Unchanged values write nothing.
    wait(renameAiChat(db, "c1", "Trip to Oslo"));
    wait(setAiChatArchived(db, false, "c1"));
    wait(setAiChatPinned(db, "c1", false));
    EXPECT_EQ(chatRow("c1").version, 3);
}

TEST_F(AiChatMembersTest, PinArchiveAndSensitiveMarkOnlyTouchLiveChats) {
    chat("c1");
    chat("gone", ", deleted", ", 1");
    wait(setAiChatPinned(db, "c1", true));
    EXPECT_TRUE(chatRow("c1").pinnedAt);
    wait(setAiChatPinned(db, "c1", false));
    EXPECT_FALSE(chatRow("c1").pinnedAt);
    wait(markAiChatSensitive(db, "c1"));
    EXPECT_TRUE(chatRow("c1").isSensitive);
    EXPECT_TRUE(chatRow("c1").sensitiveChangedAt);
    // The calls on a deleted or missing chat must neither throw nor write; the version of 1 below
    // confirms it for the deleted one.
    wait(setAiChatArchived(db, true, "gone"));
    wait(markAiChatSensitive(db, "gone"));
    wait(renameAiChat(db, "gone", "x"));
    wait(markAiChatSensitive(db, "missing"));
    const AiChat gone = chatRow("gone");
    EXPECT_FALSE(gone.archived || gone.isSensitive || gone.title);
    EXPECT_EQ(gone.version, 1);
}

TEST_F(AiChatMembersTest, DeletingArchivedChatsSparesSensitiveOnesUnlessAsked) {
    chat("a1", ", archived", ", 1");
    chat("a2", ", archived", ", 1");
    chat("secret", ", archived, is_sensitive", ", 1, 1");
    chat("live");
    message("a1", "user", 1);
    message("secret", "user", 1);
    exec(
        "INSERT INTO ai_turn_journal (conversation_id, turn_id, sequence, event_json) "
        "VALUES ('a1', 't', 1, '{}')");
    // Counts chats, not messages: a1 and a2.
    EXPECT_EQ(wait(deleteArchivedAiChats(db, false)), 2);
    EXPECT_TRUE(chatRow("a1").deleted && chatRow("a2").deleted);
    // Deleting also clears the archive flag.
    EXPECT_FALSE(chatRow("a1").archived);
    EXPECT_FALSE(chatRow("secret").deleted || chatRow("live").deleted);
    EXPECT_TRUE(liveMessageIds("a1").empty());
    EXPECT_EQ(liveMessageIds("secret").size(), 1U);
    EXPECT_EQ(integer("SELECT count(*) FROM ai_turn_journal"), 0);
    // Only the sensitive chat is left to delete. The two tombstones from the first call are not
    // counted again, so the result is 1 and not 3.
    EXPECT_EQ(wait(deleteArchivedAiChats(db, true)), 1);
}

TEST_F(AiChatMembersTest, RestartTombstonesLaterMessagesAndStoresTheEdit) {
    chat("c1");
    const std::int64_t question = message("c1", "user", 100, "first question");
    // Same time as the question but a higher id, so it counts as later and must go.
    const std::int64_t sameSecond = message("c1", "assistant", 100, "answer");
    message("c1", "user", 200, "follow-up");
    // Inserted last but dated before the question, so it must stay: position goes by time first
    // and by id on a tie.
    const std::int64_t earlier = message("c1", "user", 50, "before");

    // Refused because the id belongs to an assistant message; the next call is refused because the
    // question is not in that conversation. All four messages must still be live afterwards.
    EXPECT_FALSE(wait(restartAiChatFromUserMessage(db, "c1", "x", sameSecond)));
    EXPECT_FALSE(wait(restartAiChatFromUserMessage(db, "other", "x", question)));
    EXPECT_EQ(liveMessageIds("c1").size(), 4U);

    const std::optional<AiChatMessage> restarted =
        wait(restartAiChatFromUserMessage(db, "c1", "  better question ", question));
    ASSERT_TRUE(restarted);
    EXPECT_EQ(restarted->content, "better question");
    EXPECT_EQ(restarted->version, 2);
    // The answer and the follow-up are gone. The earlier message comes second because the helper
    // sorts by id.
    EXPECT_EQ(liveMessageIds("c1"), (std::vector<std::int64_t>{question, earlier}));
    // Nothing left to send: no text and no attachments.
    EXPECT_FALSE(wait(restartAiChatFromUserMessage(db, "c1", "   ", question)));
}

TEST_F(AiChatMembersTest, DeletingAConversationTombstonesItAndClearsItsTurnState) {
    chat("c1", ", archived", ", 1");
    const std::int64_t m = message("c1", "user", 1);
    exec(
        "INSERT INTO ai_turn_journal (conversation_id, turn_id, sequence, event_json) "
        "VALUES ('c1', 't', 1, '{}')");
    // Raises the message to version 2, so the tombstone written by the delete makes it 3.
    wait(updateAiChatMessageAttachments(db, "[{\"a\":1}]", m));
    wait(deleteAiConversation(db, "c1"));
    // Kept to compare its version after the second delete.
    const AiChat c = chatRow("c1");
    EXPECT_TRUE(c.deleted);
    EXPECT_FALSE(c.archived);
    EXPECT_TRUE(liveMessageIds("c1").empty());
    EXPECT_EQ(integer("SELECT version FROM ai_chat_messages"), 3);
    EXPECT_EQ(integer("SELECT count(*) FROM ai_turn_journal"), 0);
    // A second delete only clears turn state and writes no tombstone again.
    wait(deleteAiConversation(db, "c1"));
    EXPECT_EQ(chatRow("c1").version, c.version);
}

}  // namespace
}  // namespace kestrova::db
