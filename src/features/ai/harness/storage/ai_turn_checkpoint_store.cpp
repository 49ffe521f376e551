/*
 * Saves one AI turn as a single transaction: the checkpoint row, its journal events and its
 * operation receipts. The save first serialises everything into a PreparedSave, then the
 * transaction checks the chat, the lease and the stored state before it writes. Any broken rule
 * throws out of the transaction callback. After success the store remembers what it wrote for a
 * few unfinished turns, so the next save of such a turn can be checked without reading the large
 * row, as long as the row's revision still matches.
 */
#include "features/ai/harness/storage/ai_turn_checkpoint_store.h"
#include "core/json/json_reader.h"

#include <algorithm>

#include "db/app_database.h"
#include "features/ai/harness/storage/ai_harness_base.h"
#include "features/ai/harness/storage/ai_turn_checkpoint_rows.h"

namespace kestrova::ai {
namespace {

using db::SqlValue;

// Everything the transaction needs, serialised beforehand. The transaction callback and the
// waiting coroutine share it, and the callback only reads it, so it never touches the store's own
// members.
struct PreparedSave {
    explicit PreparedSave(AiTurnCheckpoint c) : checkpoint(std::move(c)) {}
    AiTurnCheckpoint checkpoint;
    std::string text;  // checkpoint_json: the JSON with the harness rest
    std::shared_ptr<const std::optional<Json>> base{};
    std::vector<std::pair<std::int64_t, std::string>> events;  // sorted by sequence
    std::vector<std::pair<AiTurnOperationReceipt, std::string>> receipts{};
    std::optional<std::string> leaseOwner{};
    std::int64_t now = 0;
    std::optional<AiDatabaseTurnCheckpointStore::SavedTurn> remembered{};
};

[[noreturn]] void conflict(const char* message) {
    throw AiTurnCheckpointConflict(message);
}

// The texts are built only when the direct comparison fails, so equal content held in separate
// values still counts as the same.
bool sameJson(const FrozenJson& a, const FrozenJson& b) {
    return a == b || a->dump() == b->dump();
}

using SharedBase = std::shared_ptr<const std::optional<Json>>;

// Neither pointer may be null, since both are dereferenced. Passing the identical pointer skips
// the deep comparison, which is the usual case because save() reuses the remembered base when it
// is unchanged. Two absent bases are equal; an absent and a present one are not.
bool sameBase(const SharedBase& left, const SharedBase& right) {
    if (left == right) {
        return true;
    }
    const auto& a = *left;
    const auto& b = *right;
    if (!a || !b) {
        return !a && !b;
    }
    return *a == *b;
}

// Step 7 against the remembered state or the decoded row; true when the base must be written.
struct StoredState {
    std::int64_t revision;
    std::string replyMessageId;
    std::int64_t createdAtMillis;
    FrozenJson request;
    FrozenJson config;
    AiTurnCheckpointStatus status;
};

void checkAgainst(const StoredState& s, const PreparedSave& p, bool sameContent) {
    const AiTurnCheckpoint& c = p.checkpoint;
    // With revision 5 stored, revision 4 is refused, 6 passes, and 5 passes only with identical
    // content. That lets the same save be repeated without harm while two different states can't
    // share a revision.
    if (c.revision() < s.revision || (c.revision() == s.revision && !sameContent)) {
        conflict("A newer checkpoint was saved.");
    }
    if (c.replyMessageId() != s.replyMessageId ||
        aiEpochMillis(c.createdAt()) != s.createdAtMillis || !sameJson(c.request(), s.request) ||
        !sameJson(c.config(), s.config)) {
        conflict("The accepted turn is immutable.");
    }
    // A finished turn may still be saved at a higher revision, but its status can't change any
    // more, neither back to running nor to another ending.
    if (isTerminal(s.status) && c.status() != s.status) {
        conflict("The turn already ended.");
    }
}

// Compares with what is stored; returns whether the base is to be written.
bool compareWithStored(db::Session& s, const PreparedSave& p, std::int64_t rowRevision) {
    const auto& mem = p.remembered;
    // The remembered state counts only while the row still has the revision this store last wrote.
    // If another session has saved since, the revisions differ and the row itself is read below.
    if (mem && mem->revision == rowRevision) {
        const bool same = p.text == mem->checkpointText && sameBase(p.base, mem->base);
        checkAgainst({mem->revision, mem->replyMessageId, mem->createdAtMillis, mem->request,
                      mem->config, mem->status},
                     p, same);
        return !sameBase(p.base, mem->base);
    }
    const auto rows = s.select(
        "SELECT * FROM ai_turn_checkpoints WHERE conversation_id = ? AND "
        "turn_id = ?",
        {SqlValue(p.checkpoint.conversationId()), SqlValue(p.checkpoint.turnId())});
    // The caller found this row within the same transaction, so it must exist here. If it can't be
    // decoded, the exception ends the save before anything is written over it.
    const db::ResultRow& row = rows.at(0);
    const AiTurnCheckpoint stored = decodeCheckpointRow(row);
    const auto storedText = row.read<std::string>("checkpoint_json");
    const auto storedBase = row.readNullable<std::string>("harness_base_json");
    bool same = false;
    // Without a stored base, checkpoint_json may hold the complete harness state. If the new save
    // does split off a base, its text lacks that part, so the complete JSON is serialised for a
    // like-for-like comparison.
    if (!storedBase) {
        same =
            p.base->has_value() ? p.checkpoint.toJson().dump() == storedText : p.text == storedText;
    } else {
        same = p.base->has_value() && p.text == storedText && (*p.base)->dump() == *storedBase;
    }
    checkAgainst({stored.revision(), stored.replyMessageId(), aiEpochMillis(stored.createdAt()),
                  stored.request(), stored.config(), stored.status()},
                 p, same);
    // On this path the base is always written, even if it is equal. This also covers a row that
    // had no base column value and now gets a text without the base part: leaving the column alone
    // would lose that part.
    return true;
}

// Inserts the row or updates the existing one. The update leaves out the identity columns,
// created_at and format_version, and the statement doesn't name the lease columns, so saving
// neither extends nor drops a lease.
void writeRow(db::Session& s, const PreparedSave& p, bool writeBase) {
    const AiTurnCheckpoint& c = p.checkpoint;
    std::string sql =
        "INSERT INTO ai_turn_checkpoints (conversation_id, turn_id, reply_message_id, "
        "format_version, status, created_at, updated_at, retry_not_before, revision, "
        "checkpoint_json, harness_base_json) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT(conversation_id, turn_id) DO UPDATE SET status = excluded.status, "
        "updated_at = excluded.updated_at, retry_not_before = excluded.retry_not_before, "
        "revision = excluded.revision, checkpoint_json = excluded.checkpoint_json";
    // When the base is unchanged, the insert values carry null for it, but the update then doesn't
    // mention the column, so the stored base survives. A new row always comes with writeBase set.
    if (writeBase) {
        sql += ", harness_base_json = excluded.harness_base_json";
    }
    std::vector<SqlValue> args = {SqlValue(c.conversationId()),
                                  SqlValue(c.turnId()),
                                  SqlValue(c.replyMessageId()),
                                  SqlValue(std::int64_t{c.version()}),
                                  SqlValue(std::string(aiTurnCheckpointStatusName(c.status()))),
                                  SqlValue(aiEpochMillis(c.createdAt())),
                                  SqlValue(aiEpochMillis(c.updatedAt()))};
    args.emplace_back(nullptr);
    if (c.retryNotBefore()) {
        args.back() = aiEpochMillis(*c.retryNotBefore());
    }
    args.emplace_back(c.revision());
    args.emplace_back(p.text);
    // Stays null when the harness has no base; together with writeBase this clears a base stored
    // earlier.
    args.emplace_back(nullptr);
    if (writeBase && p.base->has_value()) {
        args.back() = (*p.base)->dump();
    }
    s.runInsert(sql, args);
}

// Appends new events and verifies repeated ones. With events up to 3 stored, a save carrying 3, 4
// and 5 compares 3 and inserts 4 and 5, while one carrying only 5 is refused as a gap. The loop
// relies on the events being sorted by sequence.
void writeJournal(db::Session& s, const PreparedSave& p) {
    const std::vector<SqlValue> key = {SqlValue(p.checkpoint.conversationId()),
                                       SqlValue(p.checkpoint.turnId())};
    // An empty journal gives 0, so the first event of a turn must have sequence 1.
    auto last = db::readAs<std::int64_t>(
        s.select("SELECT COALESCE(MAX(sequence), 0) AS last_sequence FROM ai_turn_journal WHERE "
                 "conversation_id = ? AND turn_id = ?",
                 key)
            .at(0)
            .value(0));
    for (const auto& [sequence, text] : p.events) {
        if (sequence > last) {
            if (sequence != last + 1) {
                conflict("The journal sequence has a gap.");
            }
            s.runInsert(
                "INSERT INTO ai_turn_journal (conversation_id, turn_id, sequence, "
                "event_json) VALUES (?, ?, ?, ?)",
                {key[0], key[1], SqlValue(sequence), SqlValue(text)});
            last = sequence;
            continue;
        }
        // This also catches a sequence that appears twice in one save: the second is compared with
        // the one just inserted. A sequence below 1 finds no row and is refused.
        const auto stored = s.select(
            "SELECT event_json FROM ai_turn_journal WHERE "
            "conversation_id = ? AND turn_id = ? AND sequence = ?",
            {key[0], key[1], SqlValue(sequence)});
        if (stored.empty() || db::readAs<std::string>(stored[0].value(0)) != text) {
            conflict("A journal event cannot change.");
        }
    }
    // Runs even when no events were passed, so a checkpoint can't claim events the journal lacks,
    // nor fall behind those it has.
    if (p.checkpoint.journalSequence() != last) {
        conflict("The journal projection is incomplete.");
    }
}

void writeReceipts(db::Session& s, const PreparedSave& p) {
    const SqlValue conversation(p.checkpoint.conversationId());
    const SqlValue turn(p.checkpoint.turnId());
    for (const auto& [receipt, text] : p.receipts) {
        const auto stored = s.select(
            "SELECT receipt_json FROM ai_turn_operation_receipts WHERE "
            "conversation_id = ? AND turn_id = ? AND operation_id = ?",
            {conversation, turn, SqlValue(receipt.operationId)});
        if (!stored.empty()) {
            const auto old = AiTurnOperationReceipt::fromJson(
                readJson<Json>(db::readAs<std::string>(stored[0].value(0))));
            // The tool and its arguments are fixed from the first receipt on. Until the stored
            // receipt is completed the rest may still change; afterwards only an identical text is
            // accepted.
            const bool same =
                old.toolName == receipt.toolName &&
                old.arguments->dump() == receipt.arguments->dump() &&
                (old.status != AiTurnOperationStatus::completed || old.toJson().dump() == text);
            if (!same) {
                conflict("An operation receipt cannot change.");
            }
        }
        s.runInsert(
            "INSERT INTO ai_turn_operation_receipts (conversation_id, turn_id, "
            "operation_id, receipt_json) VALUES (?, ?, ?, ?) ON CONFLICT(conversation_id, "
            "turn_id, operation_id) DO UPDATE SET receipt_json = excluded.receipt_json",
            {conversation, turn, SqlValue(receipt.operationId), SqlValue(text)});
    }
}

// The checks come before the writes because writeRow replaces the very values compareWithStored
// needs to see.
void saveInTransaction(db::Session& s, const PreparedSave& p) {
    const AiTurnCheckpoint& c = p.checkpoint;
    const auto chat = s.select("SELECT deleted FROM ai_chats WHERE conversation_id = ?",
                               {SqlValue(c.conversationId())});
    if (chat.size() != 1 || db::readAs<bool>(chat[0].value(0))) {
        conflict("The owning chat was deleted.");
    }
    const auto rows = s.select(
        "SELECT revision, lease_owner_id, lease_expires_at FROM "
        "ai_turn_checkpoints WHERE conversation_id = ? AND turn_id = ?",
        {SqlValue(c.conversationId()), SqlValue(c.turnId())});
    bool writeBase = true;
    if (rows.empty()) {
        // A lease lives in the turn's row, so without a row no caller can hold one. The first save
        // of a turn therefore has to come without a lease owner.
        if (p.leaseOwner) {
            conflict("The execution lease was lost.");
        }
    } else {
        const auto owner = rows[0].readNullable<std::string>("lease_owner_id");
        const auto expires = rows[0].readNullable<std::int64_t>("lease_expires_at").value_or(0);
        // A save without an owner is allowed when nobody holds a live lease. The expiry moment
        // itself counts as expired: with 1000 stored, a save at 999 is blocked and one at 1000
        // passes.
        if (!p.leaseOwner) {
            if (owner && p.now < expires) {
                // A caller that names an owner must match the stored one and still be within its
                // time; a lease that ran out is refused even if nobody else took it.
                conflict("The execution lease is owned.");
            }
        } else if (owner != p.leaseOwner || p.now >= expires) {
            conflict("The execution lease was lost.");
        }
        writeBase = compareWithStored(s, p, rows[0].read<std::int64_t>("revision"));
    }
    writeRow(s, p, writeBase);
    writeJournal(s, p);
    writeReceipts(s, p);
}

}  // namespace

AiCheckpointClock systemCheckpointClock() {
    return [] {
        return std::chrono::time_point_cast<std::chrono::microseconds>(
            std::chrono::system_clock::now());
    };
}

AiDatabaseTurnCheckpointStore::AiDatabaseTurnCheckpointStore(
    std::shared_ptr<db::AppDatabase> database, AiCheckpointClock clock)
    : database_(std::move(database)), clock_(std::move(clock)) {}

void AiDatabaseTurnCheckpointStore::forget(const std::string& conversationId,
                                           const std::string& turnId) {
    std::erase_if(savedTurns_, [&](const SavedTurn& t) {
        return t.conversationId == conversationId && t.turnId == turnId;
    });
}

Task<void> AiDatabaseTurnCheckpointStore::save(AiTurnCheckpoint checkpoint,
                                               std::vector<AiTurnJournalEvent> events,
                                               std::vector<AiTurnOperationReceipt> receipts,
                                               std::optional<std::string> leaseOwnerId,
                                               AiCheckpointSaveHook alsoInTransaction) {
    auto prepared = std::make_shared<PreparedSave>(checkpoint);
    // Copied into the prepared save, so the transaction doesn't read savedTurns_, which belongs to
    // the main thread.
    for (const auto& turn : savedTurns_) {
        if (turn.conversationId == checkpoint.conversationId() &&
            turn.turnId == checkpoint.turnId()) {
            prepared->remembered = turn;
        }
    }
    // An unchanged base (the usual step) is compared in place and the remembered one reused, so
    // the large values are neither copied nor written again.
    const Json& harness = *checkpoint.harnessState();
    // This text leaves out the base, so the base has to be stored or already be in the row for the
    // checkpoint to be complete.
    prepared->text = checkpoint.toJsonWithHarness(harnessRest(harness)).dump();
    if (prepared->remembered && harnessBaseEquals(harness, *prepared->remembered->base)) {
        prepared->base = prepared->remembered->base;
    } else {
        prepared->base =
            std::make_shared<const std::optional<Json>>(splitHarnessState(harness).base);
    }
    if (leaseOwnerId) {
        noteLeaseOwnerOfThisProcess(*leaseOwnerId);
    }
    prepared->leaseOwner = std::move(leaseOwnerId);
    prepared->now = aiEpochMillis(clock_());
    // writeJournal needs ascending order, since it would take a later event arriving first for a
    // gap.
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return a.sequence() < b.sequence(); });
    for (const auto& event : events) {
        prepared->events.emplace_back(event.sequence(), event.toJson().dump());
    }
    for (auto& receipt : receipts) {
        std::string text = receipt.toJson().dump();
        prepared->receipts.emplace_back(std::move(receipt), std::move(text));
    }
    auto database = database_;
    auto pending =
        database->transaction([prepared, hook = std::move(alsoInTransaction)](db::Session& s) {
            saveInTransaction(s, *prepared);
            // The hook comes last and sees the new rows; an exception from it leaves the callback
            // just like a refused save.
            if (hook) {
                hook(s);
            }
        });
    co_await std::move(pending);

    // Reached only when the transaction succeeded. After a failure the old entry stays, and it is
    // still checked against the row's revision before use. Removing it first keeps one entry per
    // turn and moves the turn to the newest end.
    forget(checkpoint.conversationId(), checkpoint.turnId());
    if (!isTerminal(checkpoint.status())) {
        SavedTurn turn;
        turn.conversationId = checkpoint.conversationId();
        turn.turnId = checkpoint.turnId();
        turn.revision = checkpoint.revision();
        turn.checkpointText = prepared->text;
        turn.base = prepared->base;
        turn.replyMessageId = checkpoint.replyMessageId();
        turn.createdAtMillis = aiEpochMillis(checkpoint.createdAt());
        turn.request = checkpoint.request();
        turn.config = checkpoint.config();
        turn.status = checkpoint.status();
        savedTurns_.push_back(std::move(turn));
        // A ninth unfinished turn pushes out the one saved longest ago, whose next save then reads
        // its row again.
        if (savedTurns_.size() > kSavedTurnLimit) {
            savedTurns_.erase(savedTurns_.begin());
        }
    }
}

}  // namespace kestrova::ai
