// The store's reads, leases and clean-up: load, the lease statements, the recovery listing and
// the purge of finished turns.
#include <set>
#include <stdexcept>

#include "db/app_database.h"
#include "db/tables/ai_chat_edits.h"
#include "features/ai/harness/storage/ai_turn_checkpoint_rows.h"
#include "features/ai/harness/storage/ai_turn_checkpoint_store.h"

namespace kestrova::ai {

using db::SqlValue;

namespace {

// The lease owners of this process, whichever store instance they leased through.
std::set<std::string>& ownersOfThisProcess() {
    // Entries are added and never removed, so an owner that has released its lease still counts as
    // one of this process.
    static std::set<std::string> owners;
    return owners;
}

}  // namespace

// Noting the same owner again changes nothing, so each lease attempt can call this.
void noteLeaseOwnerOfThisProcess(const std::string& ownerId) {
    ownersOfThisProcess().insert(ownerId);
}

// An owner counts as ended when this process has not noted it, whatever the expiry time says.
// Turns left leased by an earlier run can then be taken at once, without waiting for the lease to
// run out.
Task<void> AiDatabaseTurnCheckpointStore::releaseLeasesOfEndedSessions() {
    std::string sql =
        "UPDATE ai_turn_checkpoints SET lease_owner_id = NULL, lease_expires_at = NULL WHERE "
        "lease_owner_id IS NOT NULL";
    std::vector<SqlValue> args;
    const auto& owners = ownersOfThisProcess();
    // With no owner noted yet, the condition is left out and every lease is cleared.
    if (!owners.empty()) {
        sql += " AND lease_owner_id NOT IN (";
        for (const auto& owner : owners) {
            // args is still empty only for the first owner, so two owners give "(?, ?)" with the
            // values in matching order.
            sql += args.empty() ? "?" : ", ?";
            args.emplace_back(owner);
        }
        sql += ")";
    }
    auto database = database_;
    auto pending = database->run(
        [sql = std::move(sql), args = std::move(args)](db::Session& s) { s.runUpdate(sql, args); });
    co_await std::move(pending);
}

// Gives none when there is no such turn. An error from decoding the row reaches the caller, unlike
// in loadRecoverable, which skips undecodable rows.
Task<std::optional<AiTurnCheckpoint>> AiDatabaseTurnCheckpointStore::load(
    std::string conversationId, std::string turnId) {
    auto database = database_;
    auto pending = database->run([conversationId, turnId](db::Session& s) {
        const auto rows = s.select(
            "SELECT * FROM ai_turn_checkpoints WHERE conversation_id = ? "
            "AND turn_id = ?",
            {SqlValue(conversationId), SqlValue(turnId)});
        return rows.empty() ? std::optional<AiTurnCheckpoint>()
                            : std::optional<AiTurnCheckpoint>(decodeCheckpointRow(rows[0]));
    });
    co_return co_await std::move(pending);
}

Task<bool> AiDatabaseTurnCheckpointStore::acquireLease(std::string conversationId,
                                                       std::string turnId, std::string ownerId) {
    return lease(std::move(conversationId), std::move(turnId), std::move(ownerId), false);
}

Task<bool> AiDatabaseTurnCheckpointStore::renewLease(std::string conversationId, std::string turnId,
                                                     std::string ownerId) {
    return lease(std::move(conversationId), std::move(turnId), std::move(ownerId), true);
}

// Takes or extends a lease in a single UPDATE, so the test and the write cannot be split by
// another owner. Finished turns, turns of deleted chats and rows of another format version never
// match.
Task<bool> AiDatabaseTurnCheckpointStore::lease(std::string conversationId, std::string turnId,
                                                std::string ownerId, bool renew) {
    if (ownerId.empty()) {
        throw std::invalid_argument("A lease requires an owner and a positive lifetime.");
    }
    // Noted before the row is written. Otherwise releaseLeasesOfEndedSessions could run in between
    // and clear the new lease as a foreign one.
    noteLeaseOwnerOfThisProcess(ownerId);
    const std::int64_t now = aiEpochMillis(clock_());
    std::string sql =
        "UPDATE ai_turn_checkpoints SET lease_owner_id = ?, lease_expires_at = ? WHERE "
        "conversation_id = ? AND turn_id = ? AND format_version = ? AND status NOT IN "
        "('completed', 'cancelled', 'failed') AND EXISTS (SELECT 1 FROM ai_chats chat WHERE "
        "chat.conversation_id = ? AND chat.deleted = 0) ";
    // Renewing needs the owner's own lease to be still running, while acquiring accepts a free, an
    // own or an expired one. At the exact millisecond of expiry a renewal fails and another owner
    // may acquire, so the two conditions never hold for different owners at once.
    sql += renew ? "AND lease_owner_id = ? AND lease_expires_at > ?"
                 : "AND (lease_owner_id IS NULL OR lease_owner_id = ? OR lease_expires_at <= ?)";
    // Both variants end in an owner and a time, in that order, so one argument list fits either. A
    // new placeholder must be added to both.
    std::vector<SqlValue> args = {SqlValue(ownerId),         SqlValue(now + kLeaseMillis),
                                  SqlValue(conversationId),  SqlValue(turnId),
                                  SqlValue(std::int64_t{1}), SqlValue(conversationId),
                                  SqlValue(ownerId),         SqlValue(now)};
    auto database = database_;
    auto pending = database->run([sql = std::move(sql), args = std::move(args)](db::Session& s) {
        return s.runUpdate(sql, args);
    });
    // False covers every reason for no match: a missing or finished turn, a deleted chat, or a
    // lease that the condition did not allow. The caller cannot tell them apart.
    co_return co_await std::move(pending) == 1;
}

// The owner is part of the condition, so a late release by a former owner leaves the new holder's
// lease alone. Matching no row is not reported.
Task<void> AiDatabaseTurnCheckpointStore::releaseLease(std::string conversationId,
                                                       std::string turnId, std::string ownerId) {
    auto database = database_;
    auto pending = database->run([=](db::Session& s) {
        s.runUpdate(
            "UPDATE ai_turn_checkpoints SET lease_owner_id = NULL, lease_expires_at = NULL "
            "WHERE conversation_id = ? AND turn_id = ? AND lease_owner_id = ?",
            {SqlValue(conversationId), SqlValue(turnId), SqlValue(ownerId)});
    });
    co_await std::move(pending);
}

// None means either no such turn or no lease on it. A time that is returned may already have
// passed, so the caller has to compare it with the clock.
Task<std::optional<AiTimePoint>> AiDatabaseTurnCheckpointStore::leaseExpiresAt(
    std::string conversationId, std::string turnId) {
    auto database = database_;
    auto pending = database->run([=](db::Session& s) -> std::optional<AiTimePoint> {
        const auto rows = s.select(
            "SELECT revision, lease_owner_id, lease_expires_at FROM "
            "ai_turn_checkpoints WHERE conversation_id = ? AND turn_id = ?",
            {SqlValue(conversationId), SqlValue(turnId)});
        if (rows.empty()) {
            return std::nullopt;
        }
        const auto expires = rows[0].readNullable<std::int64_t>("lease_expires_at");
        return expires ? std::optional(aiTimeFromMillis(*expires)) : std::nullopt;
    });
    co_return co_await std::move(pending);
}

// Lists unfinished turns of chats that are not deleted, oldest first. Leases are not looked at, so
// a listed turn may be held by an owner and still has to be acquired.
Task<std::vector<AiTurnCheckpoint>> AiDatabaseTurnCheckpointStore::loadRecoverable() {
    auto database = database_;
    auto pending = database->run([](db::Session& s) {
        std::vector<AiTurnCheckpoint> out;
        const auto rows = s.select(
            "SELECT checkpoint.* FROM ai_turn_checkpoints checkpoint INNER JOIN ai_chats chat ON "
            "chat.conversation_id = checkpoint.conversation_id WHERE chat.deleted = 0 AND "
            "checkpoint.status NOT IN ('completed', 'cancelled', 'failed') ORDER BY "
            "checkpoint.created_at, checkpoint.turn_id");
        for (const auto& row : rows) {
            try {
                out.push_back(decodeCheckpointRow(row));
            } catch (...) {
                // One undecodable row is skipped so that it does not block the other turns, and it
                // stays in the table. Any other error ends the whole listing.
                if (!isUndecodableCheckpoint(std::current_exception())) {
                    throw;
                }
            }
        }
        return out;
    });
    co_return co_await std::move(pending);
}

// A finished turn is kept only if it is both recent enough and among the newest
// kFinishedKeepCount.
Task<int> AiDatabaseTurnCheckpointStore::purgeFinishedTurns() {
    const std::int64_t cutoff = aiEpochMillis(clock_()) - kFinishedKeepMillis;
    auto database = database_;
    using Key = std::pair<std::string, std::string>;
    auto pending = database->transaction([cutoff](db::Session& s) {
        std::vector<Key> doomed;
        // The newest-first order is what makes the row index a rank in the loop below. turn_id
        // settles equal times.
        const auto rows = s.select(
            "SELECT conversation_id, turn_id, updated_at FROM ai_turn_checkpoints WHERE status IN "
            "('completed', 'cancelled', 'failed') ORDER BY updated_at DESC, turn_id");
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // The index starts at 0, so exactly kFinishedKeepCount rows pass the first test. A row
            // updated exactly at the cutoff is kept.
            if (i >= kFinishedKeepCount || rows[i].read<std::int64_t>("updated_at") < cutoff) {
                doomed.emplace_back(rows[i].read<std::string>("conversation_id"),
                                    rows[i].read<std::string>("turn_id"));
            }
        }
        // All three tables are cleared in the same transaction, so a failure cannot leave journal
        // or receipt rows without their checkpoint.
        for (const auto& [conversation, turn] : doomed) {
            for (const char* table :
                 {"ai_turn_journal", "ai_turn_operation_receipts", "ai_turn_checkpoints"}) {
                s.runUpdate(std::string("DELETE FROM ") + table +
                                " WHERE conversation_id = ? AND turn_id = ?",
                            {SqlValue(conversation), SqlValue(turn)});
            }
        }
        return doomed;
    });
    const std::vector<Key> deleted = co_await std::move(pending);
    // The store forgets the turns only after the transaction has succeeded. If it throws, the
    // await above throws too and nothing is forgotten.
    for (const auto& [conversation, turn] : deleted) {
        forget(conversation, turn);
    }
    co_return static_cast<int>(deleted.size());
}

// The remembered turns go first, before the await, so nothing saved in memory for this
// conversation is used while its rows are being deleted.
Task<void> AiDatabaseTurnCheckpointStore::deleteConversation(std::string conversationId) {
    std::erase_if(savedTurns_,
                  [&](const SavedTurn& t) { return t.conversationId == conversationId; });
    auto database = database_;
    auto pending = db::deleteAiTurnState(*database, conversationId);
    co_await std::move(pending);
}

}  // namespace kestrova::ai
