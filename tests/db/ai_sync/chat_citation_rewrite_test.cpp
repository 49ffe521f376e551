/*
 * Runs two opposite conversions of note citations in chat messages. The upgrade step replaces
 * local ids with sync ids in stored assistant replies and reports how many it changed, while
 * localizeHistoryCitations puts local ids back into a message list held in memory. Both look the
 * notes up in the rows that SetUp inserts. The device row there also decides which replies the
 * upgrade step treats as its own.
 */
#include "db/tables/chat_citation_rewrite.h"

#include <gtest/gtest.h>

#include "ai_sync_test_db.h"

namespace kestrova::db {
namespace {

constexpr const char* kSyncA = "11111111-2222-4333-8444-555555555555";
constexpr const char* kSyncDeleted = "99999999-2222-4333-8444-555555555555";

class ChatCitationRewriteTest : public testing::AiSyncDbTest {
  protected:
    // The ids are given explicitly because the message texts in the tests cite them by number. The
    // device id equals the default writer in reply(), so a reply counts as this device's own
    // unless a test says otherwise.
    void SetUp() override {
        // Note 1 has a sync id, note 2 has none, note 3 is deleted.
        exec(std::string("INSERT INTO thoughts (id, body, sync_id) VALUES (1, 'a', '") + kSyncA +
             "'), (2, 'b', NULL)");
        exec(std::string("INSERT INTO thoughts (id, body, sync_id, deleted) VALUES (3, 'c', '") +
             kSyncDeleted + "', 1)");
        exec("INSERT INTO sync_metadata (device_id) VALUES ('device-me')");
    }

    // Stores a message with version 4 and time 1000, so a rewrite is visible as version 5 with a
    // current time, and an untouched row still has both old values. Passing nullptr as writer
    // gives a reply attributed to no device.
    std::int64_t reply(const std::string& content, SqlValue writer = "device-me",
                       const char* role = "assistant") {
        return insertRaw(
            "INSERT INTO ai_chat_messages (role, content, version, updated_at, "
            "last_writer_device_id) VALUES (?, ?, 4, 1000, ?)",
            {std::string(role), content, std::move(writer)});
    }

    ResultRow stored(std::int64_t id) {
        return query(
                   "SELECT content, version, updated_at, last_writer_device_id FROM "
                   "ai_chat_messages WHERE id = ?",
                   {id})
            .at(0);
    }

    std::int64_t runUpgradeStep() {
        return wait(db.run([](Session& s) { return rewriteChatCitationsToSyncIds(s); }));
    }
};

TEST_F(ChatCitationRewriteTest, UpgradeCitesKnownNotesBySyncIdOutsideInlineCode) {
    const std::int64_t mine =
        reply("See [thought:1] and `[thought:1]` and [note](kestrova://thought/1)");
    const std::int64_t legacy = reply("Old [thought:1]", nullptr);
    // Read before the step runs, as the lower bound for the new time. The step can finish within
    // the same second, hence the comparison with >= below.
    const std::int64_t before = nowSeconds();
    EXPECT_EQ(runUpgradeStep(), 2);

    const ResultRow row = stored(mine);
    EXPECT_EQ(std::get<std::string>(row["content"]),
              std::string("See [thought:") + kSyncA +
                  "] and `[thought:1]` and [note](kestrova://thought/" + kSyncA + ")");
    EXPECT_EQ(std::get<std::int64_t>(row["version"]), 5);
    EXPECT_GE(std::get<std::int64_t>(row["updated_at"]), before);
    EXPECT_EQ(std::get<std::string>(row["last_writer_device_id"]), "device-me");
    // A reply without a writer is rewritten too, but the step does not enter this device as its
    // writer.
    EXPECT_TRUE(isSqlNull(stored(legacy)["last_writer_device_id"]));
}

// Each of the four replies misses a different condition: the key is already a sync id, note 2 has
// no sync id, another device wrote the reply, or the role is user.
TEST_F(ChatCitationRewriteTest, UpgradeLeavesWhatItMustNotTouch) {
    const std::string uuidCitation = std::string("[thought:") + kSyncA + "]";
    const std::int64_t alreadySynced = reply(uuidCitation);
    const std::int64_t withoutSyncId = reply("[thought:2]");
    const std::int64_t otherDevice = reply("[thought:1]", "device-other");
    const std::int64_t userMessage = reply("[thought:1]", "device-me", "user");
    EXPECT_EQ(runUpgradeStep(), 0);

    for (const std::int64_t id : {alreadySynced, withoutSyncId, otherDevice, userMessage}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(std::get<std::int64_t>(stored(id)["version"]), 4);
        EXPECT_EQ(std::get<std::int64_t>(stored(id)["updated_at"]), 1000);
    }
    EXPECT_EQ(std::get<std::string>(stored(alreadySynced)["content"]), uuidCitation);
    EXPECT_EQ(std::get<std::string>(stored(otherDevice)["content"]), "[thought:1]");
}

TEST_F(ChatCitationRewriteTest, UpgradeWithoutSyncMetadataTableTakesOnlyUnattributedReplies) {
    const std::int64_t legacy = reply("[thought:1]", nullptr);
    const std::int64_t mine = reply("[thought:1]");
    // With the table gone there is no device id to compare against, so even the reply by device-me
    // can't be recognised as its own. Only the one with a null writer is rewritten, which gives
    // the count 1.
    exec("DROP TABLE sync_metadata");
    EXPECT_EQ(runUpgradeStep(), 1);
    EXPECT_EQ(std::get<std::int64_t>(stored(legacy)["version"]), 5);
    EXPECT_EQ(std::get<std::int64_t>(stored(mine)["version"]), 4);
}

// This type exists only in the test, so localizeHistoryCitations has to work with a caller's own
// message type. providerState is there to show that a member without citations is carried over
// unchanged.
struct HistoryMessage {
    std::string role;
    std::string content;
    std::string providerState;
    friend bool operator==(const HistoryMessage&, const HistoryMessage&) = default;
};

TEST_F(ChatCitationRewriteTest, HistoryCitesLiveNotesByLocalId) {
    const std::vector<HistoryMessage> history = {
        {"user", std::string("[thought:") + kSyncA + "]", "u"},
        {"assistant",
         std::string("[thought:") + kSyncA + "] [n](kestrova://thought/" + kSyncA +
             ") [thought:" + kSyncDeleted + "] `[thought:" + kSyncA + "]`",
         "state"},
    };
    // The user message stays as it is although it cites a live note. In the reply, the marker and
    // the link become id 1, while the deleted note's sync id stays even though its row still
    // exists, and so does the citation in backticks.
    const auto localized = wait(localizeHistoryCitations(db, history));
    ASSERT_EQ(localized.size(), 2U);
    EXPECT_EQ(localized[0], history[0]);
    EXPECT_EQ(localized[1].content, std::string("[thought:1] [n](kestrova://thought/1) [thought:") +
                                        kSyncDeleted + "] `[thought:" + kSyncA + "]`");
    EXPECT_EQ(localized[1].providerState, "state");
}

TEST_F(ChatCitationRewriteTest, HistoryOfUserMessagesOnlyComesBackAsGiven) {
    const std::vector<HistoryMessage> history = {
        {"user", std::string("[thought:") + kSyncA + "]", ""}};
    EXPECT_EQ(wait(localizeHistoryCitations(db, history)), history);
}

}  // namespace
}  // namespace kestrova::db
