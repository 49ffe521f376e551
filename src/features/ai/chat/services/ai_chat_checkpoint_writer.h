// How one conversation's controller keeps its running reply durable: checkpoint writes chained
// strictly one after another (a failed one never blocks the next), each evaluated when it runs
// and saved with its journal event, receipts and optional reply-row update in one transaction;
// and the run lease, counted valid for 90 s after each take or renewal and renewed every 30 s.
#pragma once

#include <string_view>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "core/async/completer.h"
#include "core/async/task.h"
#include "core/async/timer_source.h"
#include "db/tables/ai_chat_messages.h"
#include "features/ai/chat/application/ai_chat_reply_host.h"
#include "features/ai/chat/application/ai_chat_reply_ports.h"
#include "features/ai/chat/application/ai_chat_reply_state.h"
#include "features/ai/harness/storage/ai_turn_checkpoint_store.h"

namespace kestrova::ai {

// One write's arguments; all optional.
struct AiCheckpointWrite {
    std::optional<Json> execution{};
    std::optional<AiHarnessCheckpoint> harness{};
    std::optional<std::string> partialAnswer{};
    std::optional<AiTurnCheckpointStatus> status{};
    std::optional<db::AiChatMessageUpdate> updateReply{};
};

// Made with std::make_shared: queued writes hold the writer until they ran.
// Why a saved reply could not resume when it was found, for the two reasons the user can take
// away (sign in to its account, show sensitive notes): its Resume stays offered, and asks again.
inline constexpr std::string_view kResumeNeedsItsAccount =
    "Sign in to the account that started this reply to resume it.";
inline constexpr std::string_view kResumeNeedsSensitiveNotes =
    "Show sensitive notes to resume this reply.";

class AiChatCheckpointWriter : public std::enable_shared_from_this<AiChatCheckpointWriter> {
  public:
    static constexpr std::chrono::milliseconds kLeaseValidity{90000};
    static constexpr std::chrono::milliseconds kRenewEvery{30000};

    struct Dependencies {
        std::shared_ptr<AiChatReplyState> state;
        AiChatReplyHost* host = nullptr;
        std::shared_ptr<AiTurnCheckpointStore> store;
        std::shared_ptr<AiChatReplyRows> rows;
        std::shared_ptr<TimerSource> timers;
        AiCheckpointClock clock;
        // The lease owner written into the checkpoint row: a fresh UUID per controller.
        std::string executorId;
    };

    explicit AiChatCheckpointWriter(Dependencies dependencies);
    ~AiChatCheckpointWriter();

    // Queues the write and returns its completion; waiting for it is optional, and only a
    // waiting caller sees its failure ("The execution lease was lost." when the lease went).
    Task<void> queue(std::string reason, AiCheckpointWrite write = {});
    // The same for a caller that does not wait.
    void queueDetached(std::string reason, AiCheckpointWrite write = {});
    Task<bool> renewRunLease(AiTurnCheckpoint checkpoint);
    void extendLeaseExpiry();
    // The renewal tick: renew while the checkpoint is unfinished; a refused renewal marks the
    // lease lost, stops the timer and stops the pipeline.
    void scheduleLeaseRenewal();
    // Stops renewing, waits for every write queued so far, then clears the lease.
    Task<void> releaseRunLease();

    const std::string& executorId() const { return deps_.executorId; }
    const std::optional<AiTimePoint>& leaseExpiresAt() const { return leaseExpiresAt_; }
    bool renewalScheduled() const { return renewTimer_.isActive(); }

    // A saved turn may resume without asking when it stopped outside a tool call.
    static bool isSafeResumePhase(const AiTurnCheckpoint& checkpoint);

  private:
    static Task<void> step(std::shared_ptr<AiChatCheckpointWriter> self, Completer<void> previous,
                           Completer<void> done, std::string reason, AiCheckpointWrite write);
    Task<void> write(std::string reason, AiCheckpointWrite write);
    Task<void> renewTick();

    Dependencies deps_;
    Completer<void> tail_;
    TimerSlot renewTimer_;
    std::optional<AiTimePoint> leaseExpiresAt_;
};

}  // namespace kestrova::ai
