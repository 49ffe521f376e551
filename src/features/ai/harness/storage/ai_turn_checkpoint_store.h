// The durable state of AI turns in the local database: the latest checkpoint of every turn, its
// journal and operation receipts, and the run lease that lets one session own a turn at a time.
// A save that would contradict what is stored is refused with AiTurnCheckpointConflict and
// changes nothing, so each turn keeps one consistent, gapless, never-rewritten history.
//
// Main thread only; the SQL runs on the database's worker. The store must outlive its tasks. Writes
// of one turn are chained by their caller; between sessions the lease is the guard.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "features/ai/harness/models/ai_turn_journal.h"

namespace kestrova::db {
class AppDatabase;
class Session;
}  // namespace kestrova::db

namespace kestrova::ai {

using AiCheckpointClock = std::function<AiTimePoint()>;
// Runs inside a save's transaction after the checkpoint is written, so a row that must change
// with the checkpoint (the reply it belongs to) changes with it or not at all.
using AiCheckpointSaveHook = std::function<void(db::Session&)>;
AiCheckpointClock systemCheckpointClock();

class AiTurnCheckpointStore {
  public:
    virtual ~AiTurnCheckpointStore() = default;
    virtual Task<void> save(AiTurnCheckpoint checkpoint, std::vector<AiTurnJournalEvent> events,
                            std::vector<AiTurnOperationReceipt> receipts,
                            std::optional<std::string> leaseOwnerId,
                            AiCheckpointSaveHook alsoInTransaction = {}) = 0;
    virtual Task<std::optional<AiTurnCheckpoint>> load(std::string conversationId,
                                                       std::string turnId) = 0;
    virtual Task<bool> acquireLease(std::string conversationId, std::string turnId,
                                    std::string ownerId) = 0;
    virtual Task<bool> renewLease(std::string conversationId, std::string turnId,
                                  std::string ownerId) = 0;
    virtual Task<void> releaseLease(std::string conversationId, std::string turnId,
                                    std::string ownerId) = 0;
    virtual Task<std::optional<AiTimePoint>> leaseExpiresAt(std::string conversationId,
                                                            std::string turnId) = 0;
    virtual Task<std::vector<AiTurnCheckpoint>> loadRecoverable() = 0;
    virtual Task<int> purgeFinishedTurns() = 0;
    virtual Task<void> deleteConversation(std::string conversationId) = 0;
    // Clears the leases no executor of this process took: where one process alone writes the
    // profile, their holder has ended (a crash, a kill) and nothing will renew or release them.
    virtual Task<void> releaseLeasesOfEndedSessions() { co_return; }
};

class AiDatabaseTurnCheckpointStore : public AiTurnCheckpointStore {
  public:
    static constexpr std::int64_t kLeaseMillis = 120000;
    static constexpr std::size_t kSavedTurnLimit = 8;
    static constexpr std::int64_t kFinishedKeepMillis = 7LL * 24 * 3600 * 1000;
    static constexpr std::size_t kFinishedKeepCount = 100;

    // The store shares ownership of the database, so a task still running keeps it alive.
    explicit AiDatabaseTurnCheckpointStore(std::shared_ptr<db::AppDatabase> database,
                                           AiCheckpointClock clock = systemCheckpointClock());

    Task<void> save(AiTurnCheckpoint checkpoint, std::vector<AiTurnJournalEvent> events = {},
                    std::vector<AiTurnOperationReceipt> receipts = {},
                    std::optional<std::string> leaseOwnerId = std::nullopt,
                    AiCheckpointSaveHook alsoInTransaction = {}) override;
    Task<std::optional<AiTurnCheckpoint>> load(std::string conversationId,
                                               std::string turnId) override;
    Task<bool> acquireLease(std::string conversationId, std::string turnId,
                            std::string ownerId) override;
    Task<bool> renewLease(std::string conversationId, std::string turnId,
                          std::string ownerId) override;
    Task<bool> lease(std::string conversationId, std::string turnId, std::string ownerId,
                     bool renew);
    Task<void> releaseLease(std::string conversationId, std::string turnId,
                            std::string ownerId) override;
    Task<std::optional<AiTimePoint>> leaseExpiresAt(std::string conversationId,
                                                    std::string turnId) override;
    Task<std::vector<AiTurnCheckpoint>> loadRecoverable() override;
    Task<int> purgeFinishedTurns() override;
    Task<void> deleteConversation(std::string conversationId) override;
    Task<void> releaseLeasesOfEndedSessions() override;

    // What the store remembers of the last write of an unfinished turn (spares a row read).
    struct SavedTurn {
        std::string conversationId{};
        std::string turnId{};
        std::int64_t revision = 0;
        std::string checkpointText{};
        std::shared_ptr<const std::optional<Json>> base{};
        std::string replyMessageId{};
        std::int64_t createdAtMillis = 0;
        FrozenJson request{};
        FrozenJson config{};
        AiTurnCheckpointStatus status = AiTurnCheckpointStatus::running;
    };
    std::size_t savedTurnCount() const { return savedTurns_.size(); }

  private:
    void forget(const std::string& conversationId, const std::string& turnId);

    std::shared_ptr<db::AppDatabase> database_;
    AiCheckpointClock clock_;
    std::vector<SavedTurn> savedTurns_;  // oldest first
};

}  // namespace kestrova::ai
