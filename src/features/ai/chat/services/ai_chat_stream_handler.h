// What a running reply does with each event of the harness: reply text grows the buffer and
// reaches the view within 50 ms, thinking within 100 ms; the row and a partial checkpoint are
// written at most once a second; tool activity, status lines and the plan become progress lines;
// text the model wrote before calling a tool leaves the visible reply again.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/stream.h"
#include "core/async/task.h"
#include "core/async/timer_source.h"
#include "features/ai/chat/application/ai_chat_reply_host.h"
#include "features/ai/chat/application/ai_chat_reply_ports.h"
#include "features/ai/chat/application/ai_chat_reply_state.h"
#include "features/ai/chat/providers/ai_chat_run_holders.h"
#include "features/ai/chat/services/ai_chat_checkpoint_writer.h"

namespace kestrova::ai {

class AiChatStreamHandler {
  public:
    static constexpr std::chrono::milliseconds kReplyFlush{50};
    static constexpr std::chrono::milliseconds kThinkingFlush{100};
    static constexpr std::chrono::milliseconds kPersistEvery{1000};

    struct Dependencies {
        std::shared_ptr<AiChatReplyState> state;
        AiChatReplyHost* host = nullptr;
        std::shared_ptr<AiChatReplyRows> rows;
        std::shared_ptr<AiChatCheckpointWriter> writer;
        std::shared_ptr<TimerSource> timers;
        std::shared_ptr<AiStreamingReplyTextNotifier> streamingText;
    };

    AiChatStreamHandler(Dependencies dependencies, std::int64_t replyId,
                        std::shared_ptr<std::string> replyBuffer);

    // Starts the reply's stopwatch (just before the harness runs).
    void startStopwatch();
    std::int64_t elapsedMs() const;

    // Reads the harness's events to their end (true), or until the reply is no longer the
    // controller's streaming one (false: the stream is cancelled). A failed stream or a failed
    // write ends it with that failure. Delivery pauses while a due row write is stored.
    Task<bool> consume(Stream<LocalAiStreamEvent> events);

    // Handles one event; true when the reply text is due to be stored (then await persist()
    // before the next event).
    bool handle(const LocalAiStreamEvent& event);
    Task<void> persist();
    // The harness's plan callback.
    void recordPlan(const std::vector<AiPlanStep>& steps);

    const std::shared_ptr<std::string>& replyBuffer() const { return replyBuffer_; }
    const std::shared_ptr<std::string>& thinkingBuffer() const { return thinkingBuffer_; }
    std::optional<std::int64_t> firstTokenMs() const { return firstTokenMs_; }
    std::optional<std::int64_t> firstThinkingMs() const { return firstThinkingMs_; }
    bool limitReached() const { return limitReached_; }
    const std::optional<std::string>& providerState() const { return providerState_; }

  private:
    struct Reading;
    static Task<void> persistThenResume(AiChatStreamHandler* self,
                                        std::shared_ptr<Reading> reading);
    void onText(const std::string& text);
    void onThinking(const std::string& text);
    void scheduleReplyFlush();
    void scheduleThinkingFlush();
    void recordProgress(std::string key, std::string message, AiProgressItemState state,
                        std::optional<std::string> details = std::nullopt,
                        std::optional<AiActivityLine> line = std::nullopt);

    Dependencies deps_;
    std::int64_t replyId_;
    std::shared_ptr<std::string> replyBuffer_;
    std::shared_ptr<std::string> thinkingBuffer_ = std::make_shared<std::string>();
    std::chrono::milliseconds stopwatchStart_{0};
    std::optional<std::int64_t> firstTokenMs_;
    std::optional<std::int64_t> firstThinkingMs_;
    bool limitReached_ = false;
    std::optional<std::string> providerState_;
    // Set for the second after each row write (none yet: the first piece is stored at once).
    TimerSlot persistTimer_;
    bool persistDue_ = false;
};

}  // namespace kestrova::ai
