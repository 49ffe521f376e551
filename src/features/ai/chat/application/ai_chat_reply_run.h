// The run of one assistant reply, from its "streaming" row to "complete", "error" or
// "cancelled": it publishes the run, chooses the model, prepares and assembles the turn, runs the
// harness, streams text into the row and the view, checkpoints the turn under the run lease, and
// always releases the lease and unregisters the run at the end.
//
// A controller owns one runner (made with std::make_shared) and starts at most one run at a
// time; stop, disposal and exit act on a running reply through the shared state, which the run
// reads again after every wait.
#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "core/async/timer_source.h"
#include "features/ai/chat/application/ai_chat_reply_host.h"
#include "features/ai/chat/application/ai_chat_reply_ports.h"
#include "features/ai/chat/application/ai_chat_reply_state.h"
#include "features/ai/chat/application/ai_chat_state_error.h"
#include "features/ai/chat/providers/ai_chat_run_holders.h"
#include "features/ai/chat/services/ai_chat_checkpoint_writer.h"

namespace kestrova::ai {

struct AiChatReplyRequest {
    // The user message's attachments (none when resuming), the history and the turn's settings.
    std::shared_ptr<const AiChatTurnInputs> inputs;
    std::string text;
    // Present when resuming: the resume path already holds its lease and made it the state's
    // checkpoint; the reply row it names is taken over.
    std::optional<AiTurnCheckpoint> restoredCheckpoint;
};

class AiChatReplyRunner : public std::enable_shared_from_this<AiChatReplyRunner> {
  public:
    static constexpr const char* kEmptyReply = "On-device AI returned an empty response.";
    static constexpr const char* kStoppedBeforeCompletion = "Stopped before completion.";
    static constexpr const char* kIncompatible =
        "The saved reply is incompatible with this version. Start a new reply.";
    static constexpr const char* kNotSaved =
        "This reply paused because its work could not be saved. Resume when storage is "
        "available.";
    static constexpr const char* kSafetyLimit =
        "Reply reached its safety limit — continue if needed";

    struct Dependencies {
        std::shared_ptr<AiChatReplyState> state;
        AiChatReplyHost* host = nullptr;
        std::shared_ptr<AiChatReplyRows> rows;
        std::shared_ptr<AiChatCheckpointWriter> writer;
        std::shared_ptr<AiChatReplyEngine> engine;
        std::shared_ptr<AiTurnCheckpointStore> store;
        std::shared_ptr<TimerSource> timers;
        AiCheckpointClock clock;
        std::shared_ptr<AiActiveConversationRunsNotifier> activeRuns;
        std::shared_ptr<AiStreamingReplyTextNotifier> streamingText;
        std::shared_ptr<AiChatRuntimeBusyNotifier> runtimeBusy;
    };

    explicit AiChatReplyRunner(Dependencies dependencies);

    // Failures of the reply are handled inside; only a failure of that handling reaches the
    // caller, after the cleanup ran.
    Task<void> runTurn(AiChatReplyRequest request);

    // Errors that make a resumed reply need the user instead of failing it.
    static bool blocksRecovery(const std::exception_ptr& error);

  private:
    struct Run;
    Task<void> body(std::shared_ptr<Run> run);
    Task<void> stream(std::shared_ptr<Run> run);
    Task<void> finish(std::shared_ptr<Run> run);
    Task<void> onSnapshot(std::shared_ptr<Run> run, AiHarnessCheckpoint checkpoint);
    Task<void> onDraft(std::shared_ptr<Run> run, AiProposedNote note);
    Task<void> fail(std::shared_ptr<Run> run, std::exception_ptr error);
    Task<void> cleanup(std::shared_ptr<Run> run);
    void recordProgress(std::string key, std::string message, AiProgressItemState state,
                        std::optional<std::string> details = std::nullopt,
                        std::optional<AiActivityLine> line = std::nullopt);
    void mark(const char* label);

    Dependencies deps_;
};

}  // namespace kestrova::ai
