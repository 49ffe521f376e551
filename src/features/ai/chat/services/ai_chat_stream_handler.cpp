/*
 * Turns the event stream of one reply into growing text buffers, view updates, progress items and
 * row writes. consume() listens to the stream and passes each event to handle(); when reply text
 * is due for storage it pauses the stream, runs persist() and resumes. View updates go through
 * one-shot timers held in the shared reply state, so many small pieces cost one update.
 * startStopwatch() has to run before the first event for the recorded times to mean anything.
 */
#include "features/ai/chat/services/ai_chat_stream_handler.h"

#include <type_traits>
#include <variant>

#include "core/async/completer.h"
#include "core/text/whitespace.h"
#include "features/ai/harness/tools/ai_function_registry.h"

namespace kestrova::ai {

AiChatStreamHandler::AiChatStreamHandler(Dependencies dependencies, std::int64_t replyId,
                                         std::shared_ptr<std::string> replyBuffer)
    : deps_(std::move(dependencies)), replyId_(replyId), replyBuffer_(std::move(replyBuffer)) {}

void AiChatStreamHandler::startStopwatch() {
    stopwatchStart_ = deps_.timers->now();
}

// Until startStopwatch() has run the start is zero, and the result is the timer source's plain
// clock value.
std::int64_t AiChatStreamHandler::elapsedMs() const {
    return (deps_.timers->now() - stopwatchStart_).count();
}

// Shared by the stream callbacks, a pending row write and the waiting consume(). Whichever of
// finish() and fail() comes first decides the outcome, and later calls are ignored, so the
// completer is completed only once.
struct AiChatStreamHandler::Reading {
    StreamSubscription subscription;
    Completer<bool> done;
    bool finished = false;

    void finish(bool toTheEnd) {
        if (!finished) {
            finished = true;
            done.complete(toTheEnd);
        }
    }
    void fail(std::exception_ptr error) {
        if (!finished) {
            finished = true;
            done.completeError(error);
        }
    }
};

Task<bool> AiChatStreamHandler::consume(Stream<LocalAiStreamEvent> events) {
    auto reading = std::make_shared<Reading>();
    // A callback per event, not an iterator: the common piece costs a buffer append.
    reading->subscription = events.listen(
        [this, reading](LocalAiStreamEvent event) {
            if (reading->finished) {
                return;
            }
            // Checked before the event is handled, so nothing more is added to the buffer once
            // another reply, or none, is the streaming one.
            if (deps_.state->streamingMessageId != replyId_) {
                reading->subscription.cancel();
                reading->finish(false);
                return;
            }
            if (handle(event)) {
                // The persist timer starts only at the end of persist(). Without the pause, each
                // text piece arriving during the write would count as due and start another write.
                reading->subscription.pause();
                spawn(persistThenResume(this, reading), "streamed reply write");
            }
        },
        [reading](std::exception_ptr error) { reading->fail(std::move(error)); },
        [reading] { reading->finish(true); }, true);
    auto finished = reading->done.future();
    std::exception_ptr failure;
    bool toTheEnd = false;
    try {
        toTheEnd = co_await std::move(finished);
    } catch (...) {
        // Held back rather than rethrown here, so that the subscription is cancelled on success
        // and failure alike.
        failure = std::current_exception();
    }
    // Drops the handlers, which hold the reading.
    reading->subscription.cancel();
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return toTheEnd;
}

// Runs as a spawned task that consume() does not await, so a failed write is reported through the
// reading, where consume() picks it up and rethrows it.
Task<void> AiChatStreamHandler::persistThenResume(AiChatStreamHandler* self,
                                                  std::shared_ptr<Reading> reading) {
    try {
        auto pending = self->persist();
        co_await std::move(pending);
    } catch (...) {
        reading->subscription.cancel();
        reading->fail(std::current_exception());
        co_return;
    }
    // The reading may have ended while the write was pending; only an open one is resumed.
    if (!reading->finished) {
        reading->subscription.resume();
    }
}

bool AiChatStreamHandler::handle(const LocalAiStreamEvent& event) {
    // Cleared for each event, so only a text event handled in this call can report a due write.
    persistDue_ = false;
    std::visit(
        [this](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, LocalAiTextEvent>) {
                onText(e.text);
            } else if constexpr (std::is_same_v<E, LocalAiThinkingEvent>) {
                onThinking(e.text);
            } else if constexpr (std::is_same_v<E, LocalAiStatusEvent>) {
                recordProgress("runtime_status", e.message, AiProgressItemState::running);
            } else if constexpr (std::is_same_v<E, LocalAiToolActivityEvent>) {
                const AiToolActivity& activity = e.activity;
                // The shortened text goes back into the same shared string, so a flush already
                // scheduled shows it too. This does not make a row write due; the row follows with
                // the next persist().
                if (activity.leftOutText) {
                    *replyBuffer_ = withdrawLeftOutText(activity, std::move(*replyBuffer_));
                    scheduleReplyFlush();
                }
                const AiProgressItemState state =
                    activity.state == AiToolActivityState::done     ? AiProgressItemState::done
                    : activity.state == AiToolActivityState::failed ? AiProgressItemState::failed
                                                                    : AiProgressItemState::running;
                // Reports of one activity share a key: id "7" gives "tool_7" whether it is
                // running, done or failed.
                recordProgress(
                    "tool_" + activity.id, activity.message, state,
                    activity.details.empty() ? std::nullopt : std::optional(activity.details),
                    activity.line);
            } else if constexpr (std::is_same_v<E, LocalAiContextUsageEvent>) {
                AiChatReplyState& s = *deps_.state;
                const std::string conversation = s.runConversationId.value_or("");
                // A disposed state still records the usage, but directly, without going through
                // update().
                if (s.disposed) {
                    s.contextUsage[conversation] = e;
                } else {
                    s.update([&] { s.contextUsage[conversation] = e; });
                }
            } else if constexpr (std::is_same_v<E, LocalAiProviderStateEvent>) {
                providerState_ = e.providerStateJson;
            } else if constexpr (std::is_same_v<E, LocalAiCompletionEvent>) {
                limitReached_ = e.mayBeIncomplete;
            }
        },
        event);
    return persistDue_;
}

void AiChatStreamHandler::onText(const std::string& text) {
    if (!firstTokenMs_) {
        firstTokenMs_ = elapsedMs();
        AiTurnTimeline* timeline = deps_.state->timeline.get();
        if (timeline) {
            // If thinking came first, onThinking() has already marked "first output", so the
            // stretch up to the first text gets its own label. The mark is made before summary()
            // is read below.
            timeline->mark(firstThinkingMs_ ? "thinking & tools" : "first output");
        }
        recordProgress("synthesizing_draft", "Generating reply", AiProgressItemState::running,
                       "First token in " + std::to_string(*firstTokenMs_) + "ms.\n" +
                           (timeline ? timeline->summary() : std::string()));
    }
    replyBuffer_->append(text);
    scheduleReplyFlush();
    // The persist timer runs for the second after each row write; no clock read per piece.
    persistDue_ = !persistTimer_.isSet();
}

Task<void> AiChatStreamHandler::persist() {
    // Taken before the write, so the time spent writing counts towards the one-second interval.
    const std::chrono::milliseconds now = deps_.timers->now();
    auto pending = deps_.rows->persistStreamingText(replyId_, *replyBuffer_);
    co_await std::move(pending);
    AiChatReplyState& state = *deps_.state;
    // The checkpoint time lives in the shared state, not in this handler, so the limit also holds
    // across handlers that use the same state. With the last checkpoint at 5000 ms, a write at
    // 5900 skips it and one at 6000 makes it.
    if (!state.lastPartialCheckpointAt || now - *state.lastPartialCheckpointAt >= kPersistEvery) {
        state.lastPartialCheckpointAt = now;
        auto pending1 = deps_.writer->queue("partial_reply");
        co_await std::move(pending1);
    }
    // A write that took 300 ms leaves 700 ms to wait. One that took 1200 ms gives -200, so no
    // timer starts and the next text piece is due at once.
    const std::chrono::milliseconds wait = kPersistEvery - (deps_.timers->now() - now);
    if (wait > std::chrono::milliseconds(0)) {
        // The timer only reopens the slot and stores nothing. Text that arrived meanwhile is
        // written when a later piece finds the slot clear.
        persistTimer_.start(deps_.timers->oneShot(wait, [this] { persistTimer_.clear(); }));
    }
}

void AiChatStreamHandler::onThinking(const std::string& text) {
    if (!firstThinkingMs_) {
        firstThinkingMs_ = elapsedMs();
        if (deps_.state->timeline) {
            deps_.state->timeline->mark("first output");
        }
    }
    thinkingBuffer_->append(text);
    scheduleThinkingFlush();
}

void AiChatStreamHandler::scheduleReplyFlush() {
    AiChatReplyState& state = *deps_.state;
    // One pending flush is enough because it reads the buffer when it fires: pieces at 0, 10 and
    // 40 ms all appear with the flush at 50 ms.
    if (state.disposed || state.replyFlushTimer.isActive()) {
        return;
    }
    std::weak_ptr<AiChatReplyState> weak = deps_.state;
    // Captures the buffer and a weak state instead of the handler, so the callback needs neither
    // the handler nor a living state when it fires.
    state.replyFlushTimer.start(deps_.timers->oneShot(
        kReplyFlush,
        [weak, replyId = replyId_, buffer = replyBuffer_, streaming = deps_.streamingText] {
            const auto s = weak.lock();
            if (!s) {
                return;
            }
            s->replyFlushTimer.clear();
            // The streaming reply may have changed during the delay; a late flush must not
            // overwrite the newer one's text.
            if (s->disposed || s->streamingMessageId != replyId) {
                return;
            }
            s->setStreamingReply(AiStreamingReply{replyId, *buffer});
            if (s->runConversationId && streaming) {
                streaming->put(*s->runConversationId, replyId, *buffer);
            }
        }));
}

void AiChatStreamHandler::scheduleThinkingFlush() {
    AiChatReplyState& state = *deps_.state;
    // Set on every piece, even with a timer running, because each flush takes the pointer out of
    // the state.
    state.pendingThinking = thinkingBuffer_;
    // No timer is started for a disposed state, so the trimmed text is stored at once.
    if (state.disposed) {
        state.thinkingText = std::string(text::trim(*thinkingBuffer_));
        return;
    }
    if (state.thinkingFlushTimer.isActive()) {
        return;
    }
    std::weak_ptr<AiChatReplyState> weak = deps_.state;
    state.thinkingFlushTimer.start(deps_.timers->oneShot(kThinkingFlush, [weak] {
        const auto s = weak.lock();
        if (!s) {
            return;
        }
        s->thinkingFlushTimer.clear();
        const std::shared_ptr<std::string> pending = std::move(s->pendingThinking);
        s->pendingThinking.reset();
        if (!pending || s->disposed) {
            return;
        }
        std::string trimmed(text::trim(*pending));
        // Skips pieces that change nothing visible: "Plan" followed by a line break trims to the
        // same text.
        if (trimmed.empty() || trimmed == s->thinkingText) {
            return;
        }
        s->update([&] { s->thinkingText = std::move(trimmed); });
    }));
}

void AiChatStreamHandler::recordPlan(const std::vector<AiPlanStep>& steps) {
    std::string details;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (i > 0) {
            details += "\n";
        }
        // Steps are numbered from 1: a second step "Write tests" with status "open" becomes "2.
        // [open] Write tests".
        details += std::to_string(i + 1) + ". [" + steps[i].status + "] " + steps[i].step;
    }
    recordProgress("model_plan", "Plan", AiProgressItemState::done, details);
}

void AiChatStreamHandler::recordProgress(std::string key, std::string message,
                                         AiProgressItemState state,
                                         std::optional<std::string> details,
                                         std::optional<AiActivityLine> line) {
    // Without a host or a task session the progress line is dropped and the reply carries on.
    AiTaskSessionNotifier* session = deps_.host ? deps_.host->taskSession() : nullptr;
    if (session) {
        session->updateItem(std::move(key), std::move(message), state, std::move(details),
                            std::move(line));
    }
}

}  // namespace kestrova::ai
