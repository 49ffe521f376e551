// The history a new turn sends: finished messages only, images from the attachments, the
// request just stored left out, and reply citations by local note id.
#include "features/ai/chat/services/ai_chat_turn_history.h"
#include "session_fixture.h"

namespace kestrova::ai::testing {
namespace {

// Writes message rows straight into the database, so a test can give them statuses and attachments
// that the loader must sort out.
class TurnHistoryTest : public SessionTest {
  protected:
    void message(const std::string& role, const std::string& content, const std::string& status,
                 const std::string& attachments = "[]") {
        // Every row gets a later time than the one before, so the order of the calls is also the
        // order in time.
        ++created;
        exec(
            "INSERT INTO ai_chat_messages (conversation_id, role, content, status, "
            "attachments_json, created_at, updated_at) VALUES ('c1', '" +
            role + "', '" + content + "', '" + status + "', '" + attachments + "', " +
            std::to_string(created) + ", " + std::to_string(created) + ")");
    }
    std::vector<LocalAiChatMessage> history(const std::string& request) {
        // The loader gets its attachments through this callback, which decodes them from the row's
        // own JSON column.
        return wait(loadTurnHistory(*db, "c1", request, [](const db::AiChatMessage& row) {
            return decodeAttachmentList(row.attachmentsJson);
        }));
    }
    int created = 0;
};

TEST_F(TurnHistoryTest, FinishedMessagesWithoutTheRequest) {
    const std::string image =
        R"([{"id":"i1","label":"a.png","kind":"image","mimeType":"image/png","bytes":"iVBORw=="}])";
    // The text is empty, but the image makes the message worth sending. The empty message further
    // down has no attachment and is dropped.
    message("user", "", "complete", image);
    message("assistant", "A picture", "complete");
    message("user", "why", "complete");
    // Error and cancelled replies are left out even though they contain text.
    message("assistant", "half", "error");
    message("assistant", "stopped", "cancelled");
    message("user", "", "complete");  // nothing to send
    // Repeats the earlier question on purpose. Only this last one is the request just stored, so
    // the first "why" must stay: seven rows less two unfinished, one empty and one request leave
    // three.
    message("user", "why", "complete");
    const auto messages = history("why");
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].role, "user");
    ASSERT_EQ(messages[0].images.size(), 1u);
    EXPECT_EQ(messages[0].images[0].mimeType, "image/png");
    EXPECT_EQ(messages[1].content, "A picture");
    EXPECT_EQ(messages[2].content, "why");
    // A different request keeps the last question.
    EXPECT_EQ(history("something else").size(), 4u);
}

TEST_F(TurnHistoryTest, ReplyCitationsUseLocalIds) {
    const std::string live = "11111111-2222-4333-8444-555555555555";
    const std::string gone = "99999999-2222-4333-8444-555555555555";
    exec("INSERT INTO thoughts (body, sync_id) VALUES ('n', '" + live + "')");
    // This note is marked as deleted, so its id must not be turned into a local one.
    exec("INSERT INTO thoughts (body, sync_id, deleted) VALUES ('n', '" + gone + "', 1)");
    // The database assigns the local id, so it is read back rather than assumed.
    const std::int64_t localId = db::readAs<std::int64_t>(
        rows("SELECT id FROM thoughts WHERE sync_id = '" + live + "'").at(0).value(0));
    message("user", "see [thought:" + live + "]", "complete");
    message("assistant", "From [thought:" + live + "] and [thought:" + gone + "]", "complete");
    const auto messages = history("next");
    ASSERT_EQ(messages.size(), 2u);
    // Only replies are rewritten; the user's text keeps the marker exactly as typed.
    EXPECT_EQ(messages[0].content, "see [thought:" + live + "]");
    // In the same reply the live note's marker changes to the local id, while the deleted note's
    // marker stays as it was and is not removed.
    EXPECT_EQ(messages[1].content,
              "From [thought:" + std::to_string(localId) + "] and [thought:" + gone + "]");
}

}  // namespace
}  // namespace kestrova::ai::testing
