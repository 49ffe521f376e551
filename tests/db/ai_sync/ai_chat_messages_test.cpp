/*
 * Checks how chat messages are stored and how each write also maintains the chat they belong to.
 * Inserting a message creates or revives its chat, while updating one leaves the chat alone unless
 * asked. The tests go through the table functions and read the rows back, using raw SQL to set
 * states such as archived or to confirm that no row was written. Version numbers serve as evidence
 * of how many writes a row received.
 */
#include "db/tables/ai_chat_messages.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "ai_sync_test_db.h"
#include "db/query/errors.h"
#include "db/tables/ai_chats.h"
#include "db/tables/sync_metadata.h"

namespace kestrova::db {
namespace {

class AiChatMessagesTest : public testing::AiSyncDbTest {
  protected:
    // Returns the id of the new message. Without a title the chat gets no title candidate and its
    // title stays blank, which the touch test relies on.
    std::int64_t insert(std::string conversationId, std::string role, std::string content,
                        std::string status, std::optional<std::string> title = std::nullopt) {
        return wait(insertAiChatMessage(db, {.conversationId = std::move(conversationId),
                                             .role = std::move(role),
                                             .content = std::move(content),
                                             .status = std::move(status),
                                             .conversationTitleCandidate = std::move(title)}));
    }
    // Both lookups dereference the result unchecked, so they are for rows known to exist. A test
    // for a missing row has to call the table function itself and look at the optional.
    AiChatMessage message(std::int64_t id) { return *wait(getAiChatMessageById(db, id)); }
    AiChat chat(std::string conversationId) {
        return *wait(getAiChatByConversationId(db, std::move(conversationId)));
    }
};

TEST_F(AiChatMessagesTest, InsertCreatesTheChatThenTheMessageWithTheBookkeeping) {
    const std::string device = wait(getDeviceId(db));
    // Taken before the insert as a lower bound for the creation time, which is brought down to
    // whole seconds for the comparison.
    const std::int64_t before = nowSeconds();
    const std::int64_t id = insert("conv-1", "user", "Hello", "complete", "  Trip plans \n");

    const AiChatMessage m = message(id);
    EXPECT_EQ(m.id, id);
    EXPECT_EQ(m.conversationId, "conv-1");
    EXPECT_EQ(m.role, "user");
    EXPECT_EQ(m.content, "Hello");
    EXPECT_EQ(m.status, "complete");
    EXPECT_EQ(m.attachmentsJson, "[]");
    EXPECT_EQ(m.version, 1);
    EXPECT_FALSE(m.deleted);
    EXPECT_EQ(m.lastWriterDeviceId, device);
    ASSERT_TRUE(m.syncId);
    EXPECT_EQ(m.syncId->size(), 36U);
    // Both times must come from one reading of the clock, or they could differ by a moment.
    EXPECT_EQ(m.createdAt, m.updatedAt);
    EXPECT_GE(m.createdAt.epochMillis() / 1000, before);
    EXPECT_FALSE(m.readTokenCount || m.reasoningJson || m.cardsJson || m.cloudCostNanousd);

    const AiChat c = chat("conv-1");
    EXPECT_EQ(c.title, "Trip plans");
    EXPECT_FALSE(c.deleted || c.archived || c.pinnedAt);
    EXPECT_EQ(c.lastWriterDeviceId, device);
    ASSERT_TRUE(c.syncId);
    // The chat and the message are separate records for syncing, so one insert has to produce two
    // different ids.
    EXPECT_NE(c.syncId, m.syncId);
}

TEST_F(AiChatMessagesTest, AFailedInsertUndoesTheChatCreation) {
    // The role "bot" is refused by the database. The chat is created before the message, so both
    // writes have to be undone together or an empty chat would remain.
    EXPECT_THROW(insert("conv-x", "bot", "Hello", "complete"), SqliteException);
    EXPECT_FALSE(wait(getAiChatByConversationId(db, "conv-x")));
    EXPECT_TRUE(query("SELECT id FROM ai_chat_messages").empty());
}

TEST_F(AiChatMessagesTest, InsertRevivesAnArchivedDeletedChatAndKeepsItsTitle) {
    insert("conv-1", "user", "Hello", "complete", "Trip");
    exec("UPDATE ai_chats SET deleted = 1, archived = 1");
    // Read after the raw update, so the difference checked below comes from the second insert
    // alone.
    const std::int64_t versionBefore = chat("conv-1").version;
    insert("conv-1", "user", "Again", "complete", "Plans");
    const AiChat c = chat("conv-1");
    EXPECT_FALSE(c.deleted);
    EXPECT_FALSE(c.archived);
    // "Plans" is ignored because a candidate title fills a blank one and does not replace an
    // existing one.
    EXPECT_EQ(c.title, "Trip");
    EXPECT_EQ(c.version, versionBefore + 2);  // revived, then touched
}

TEST_F(AiChatMessagesTest, TouchGivesABlankTitleTheTrimmedCandidateOnly) {
    insert("blank", "user", "x", "complete");
    insert("titled", "user", "x", "complete", "Trip");
    wait(touchAiChat(db, "blank", "  Plans  "));
    wait(touchAiChat(db, "titled", "Plans"));
    EXPECT_EQ(chat("blank").title, "Plans");
    EXPECT_EQ(chat("titled").title, "Trip");
}

TEST_F(AiChatMessagesTest, UpdateWritesCountsAlwaysAndJsonOnlyWhenGiven) {
    const std::int64_t id = insert("conv-1", "assistant", "", "streaming");
    wait(updateAiChatMessage(db, {.messageId = id,
                                  .content = "Partial",
                                  .status = "streaming",
                                  .reasoningJson = R"({"v":1})",
                                  .readTokenCount = 12,
                                  .generatedTokenCount = 30}));
    AiChatMessage m = message(id);
    EXPECT_EQ(m.version, 2);
    EXPECT_EQ(m.reasoningJson, R"({"v":1})");
    EXPECT_EQ(m.readTokenCount, 12);

    // Leaves out the counts and the JSON, which are treated differently: counts are overwritten
    // with nothing, while JSON stays. A caller must therefore pass the counts again on every
    // update to keep them, and cannot clear the JSON by omitting it.
    wait(updateAiChatMessage(db, {.messageId = id, .content = "Done", .status = "complete"}));
    m = message(id);
    EXPECT_EQ(m.version, 3);
    EXPECT_EQ(m.content, "Done");
    EXPECT_EQ(m.status, "complete");
    EXPECT_EQ(m.reasoningJson, R"({"v":1})");  // not given: kept
    EXPECT_FALSE(m.readTokenCount || m.readDurationMs || m.generatedTokenCount ||
                 m.generationDurationMs);  // not given: cleared
    EXPECT_EQ(m.conversationId, "conv-1");
    EXPECT_EQ(m.role, "assistant");
}

TEST_F(AiChatMessagesTest, UpdateTouchesTheChatOnlyWhenAsked) {
    const std::int64_t id = insert("conv-1", "assistant", "", "streaming");
    // Archiving makes a touch visible, as touching the chat clears this flag as well as raising
    // the version.
    exec("UPDATE ai_chats SET archived = 1");
    const AiChat before = chat("conv-1");

    wait(updateAiChatMessage(db, {.messageId = id, .content = "a", .status = "complete"}));
    // Compares the whole row, so a change to any field that takes part in the comparison would
    // show, not just the version.
    EXPECT_EQ(chat("conv-1"), before);

    wait(updateAiChatMessage(
        db, {.messageId = id, .content = "b", .status = "complete", .touchConversation = true}));
    const AiChat after = chat("conv-1");
    EXPECT_FALSE(after.archived);
    // One step, where the insert into a deleted chat above took two: this chat is touched but has
    // no separate revival.
    EXPECT_EQ(after.version, before.version + 1);
}

TEST_F(AiChatMessagesTest, UpdateOfAMissingMessageWritesNothing) {
    // An update never turns into an insert: an unknown id is passed over without an error, and the
    // table stays empty.
    EXPECT_NO_THROW(wait(updateAiChatMessage(db, {.messageId = 99, .content = "x"})));
    EXPECT_TRUE(query("SELECT id FROM ai_chat_messages").empty());
}

}  // namespace
}  // namespace kestrova::db
