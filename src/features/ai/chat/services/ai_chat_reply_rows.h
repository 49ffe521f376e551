// The reply row of a chat run in the app database, and the checkpoint save that changes it in
// the same transaction.
#pragma once

#include <memory>

#include "features/ai/chat/application/ai_chat_reply_ports.h"

namespace kestrova::db {
class AppDatabase;
}

namespace kestrova::ai {

class AiDatabaseReplyRows final : public AiChatReplyRows {
  public:
    explicit AiDatabaseReplyRows(std::shared_ptr<db::AppDatabase> database)
        : database_(std::move(database)) {}

    Task<std::int64_t> insertStreaming(std::string conversationId) override;
    Task<void> update(db::AiChatMessageUpdate update) override;
    Task<std::optional<Row>> read(std::int64_t id) override;
    Task<void> persistStreamingText(std::int64_t id, std::string text) override;
    Task<void> appendDraft(std::int64_t id, std::string title, std::string text) override;
    Task<void> saveCheckpoint(AiTurnCheckpointStore& store, AiTurnCheckpoint checkpoint,
                              std::vector<AiTurnJournalEvent> events,
                              std::vector<AiTurnOperationReceipt> receipts, std::string leaseOwner,
                              std::optional<db::AiChatMessageUpdate> reply) override;

  private:
    std::shared_ptr<db::AppDatabase> database_;
};

}  // namespace kestrova::ai
