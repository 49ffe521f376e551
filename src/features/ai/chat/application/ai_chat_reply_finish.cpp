// The reply run's callbacks and its two ends: the first checkpoint with the lease, a finished
// reply written with its checkpoint, and the failure path.
#include <nlohmann/json.hpp>

#include "core/log/debug_log.h"
#include "core/text/whitespace.h"
#include "features/ai/chat/application/ai_chat_reply_run.h"
#include "features/ai/chat/application/ai_chat_reply_run_record.h"
#include "features/ai/chat/application/ai_chat_turn_inputs_access.h"
#include "features/ai/chat/models/ai_message_reasoning.h"
#include "features/ai/chat/services/ai_failure_messages.h"
#include "features/ai/chat/services/ai_reply_progress.h"
#include "features/ai/harness/common/ai_recovery_field_error.h"

namespace kestrova::ai {

namespace {

// Only the score is set, the rest of the rating keeps its defaults; a model without a score passes
// on an empty optional rather than a zero.
AiModelRating reviewRating(std::optional<int> score) {
    AiModelRating rating;
    rating.score = score;
    return rating;
}

// Cuts the timeline summary at each " · ": "prompt 80ms · tools 5ms" gives "prompt 80ms" and
// "tools 5ms". An empty summary gives no parts, and a text without the separator comes back as one
// part.
std::vector<std::string> splitSummary(const std::string& summary) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (!summary.empty()) {
        const std::size_t at = summary.find(" · ", start);
        parts.push_back(
            summary.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) {
            break;
        }
        // The step is the separator's length in bytes, not characters, because the middle dot
        // takes more than one byte in UTF-8.
        start = at + std::string(" · ").size();
    }
    return parts;
}

}  // namespace

// Creates and saves the turn's first checkpoint, takes the lease on it, then records the "Got
// ready" step. When the state already holds a checkpoint, only the progress step is done.
Task<void> AiChatReplyRunner::onSnapshot(std::shared_ptr<Run> run, AiHarnessCheckpoint harness) {
    // Holds the runner across the awaits below; the references to the state and the host come from
    // its deps_.
    const auto self = shared_from_this();
    AiChatReplyState& s = *deps_.state;
    AiChatReplyHost& host = *deps_.host;
    mark("prompt");
    if (!s.checkpoint) {
        const AiTimePoint now = deps_.clock();
        AiTurnCheckpointFields fields;
        fields.conversationId = run->turn.turn.conversationId.value_or(run->conversationId);
        fields.turnId = run->turnId;
        fields.replyMessageId = std::to_string(run->replyId);
        fields.status = AiTurnCheckpointStatus::running;
        fields.createdAt = now;
        fields.updatedAt = now;
        fields.request = freezeAiCheckpointJson(run->turn.turn.toJson());
        Json config = Json::object();
        config["settings"] = settingsJsonOf(*run->request.inputs);
        const auto account = host.checkpointAccountId();
        // The key is written even without an account, as JSON null.
        config["accountId"] = account ? Json(*account) : Json();
        config["isDesktop"] = host.isDesktop();
        fields.config = freezeAiCheckpointJson(config);
        fields.harnessState = freezeAiCheckpointJson(harness.document);
        Json runner = Json::object();
        AiTaskSessionNotifier* session = host.taskSession();
        runner["working"] = AiTaskSession::toJson(session ? session->value() : std::nullopt);
        fields.runnerState = freezeAiCheckpointJson(runner);
        AiTurnCheckpoint first(std::move(fields));
        auto pending = deps_.store->save(first, {}, {}, std::nullopt);
        co_await std::move(pending);
        // Set only once the save has succeeded, so a throwing save leaves the state without a
        // checkpoint that was not stored.
        s.checkpoint = first;
        // The state can change while the save is awaited. A disposed or detached run keeps its
        // saved checkpoint but takes no lease and starts no renewal.
        if (!s.disposed && !s.detached) {
            auto pending1 = deps_.store->acquireLease(first.conversationId(), first.turnId(),
                                                      deps_.writer->executorId());
            const bool held = co_await std::move(pending1);
            if (!held) {
                // The flag is set before the throw, so finish and fail both see the lost lease and
                // pause the run instead of writing over a reply that another executor owns.
                s.leaseLost = true;
                throw AiTurnCheckpointConflict("Another executor owns this reply.");
            }
            deps_.writer->extendLeaseExpiry();
            deps_.writer->scheduleLeaseRenewal();
            // The checkpoint was saved as running, so a stop requested by now has to be queued as
            // cancelled, or the stored turn would still read as running.
            if (s.stopRequested) {
                auto pending2 =
                    deps_.writer->queue("stopped", {.status = AiTurnCheckpointStatus::cancelled});
                co_await std::move(pending2);
            }
        }
    }
    mark("recovery record");
    const std::string summary = s.timeline ? s.timeline->summary() : std::string();
    std::string details;
    // Puts each part of the summary on its own line, with the harness timings indented under the
    // prompt part. The "prompt " test includes the space, so a longer word that starts the same
    // way does not match.
    for (const std::string& line : splitSummary(summary)) {
        if (!details.empty()) {
            details += "\n";
        }
        details += line;
        if (line.starts_with("prompt ") && run->turn.harness) {
            for (const std::string& timing : run->turn.harness->timingLines()) {
                details += "\n  " + timing;
            }
        }
    }
    recordProgress("tool_start", "Got ready", AiProgressItemState::done, details,
                   AiActivityLine{.tool = "start",
                                  .verb = "start",
                                  .preview = "notes, memory, skills",
                                  .elapsedMs = s.timeline ? s.timeline->elapsedMs() : 0,
                                  .error = std::nullopt,
                                  .notes = {}});
}

// The title and text are moved out of the note, which is this coroutine's own copy.
Task<void> AiChatReplyRunner::onDraft(std::shared_ptr<Run> run, AiProposedNote note) {
    const auto self = shared_from_this();
    // A proposed note rides on the reply row as a draft the user may save.
    auto pending3 =
        deps_.rows->appendDraft(run->replyId, std::move(note.title), std::move(note.text));
    co_await std::move(pending3);
}

// Writes a reply that ended normally. Other work can end or replace the reply during an await, so
// isCurrent is asked again after the cards and after the write; once it says no, nothing more is
// touched.
Task<void> AiChatReplyRunner::finish(std::shared_ptr<Run> run) {
    AiChatReplyState& s = *deps_.state;
    AiChatReplyHost& host = *deps_.host;
    AiChatStreamHandler& handler = *run->handler;
    // Taken before any await, so the time spent reading cards or saving does not count towards the
    // reply's duration.
    const std::int64_t elapsed = handler.elapsedMs();
    if (!s.isCurrent(run->replyId)) {
        co_return;
    }
    if (s.leaseLost) {
        host.pauseDuplicateRun();
        co_return;
    }
    const std::string summary = s.timeline ? s.timeline->summary() : std::string();
    // Without a first token the whole elapsed time stands in for it: a run of 900 ms then reads
    // "First token in 900ms. AI stream: 900ms."
    recordProgress("synthesizing_draft", "Generating reply", AiProgressItemState::done,
                   "First token in " + std::to_string(handler.firstTokenMs().value_or(elapsed)) +
                       "ms. AI stream: " + std::to_string(elapsed) + "ms.\n" + summary);
    // May end up empty. The row then shows kEmptyReply, while the checkpoint keeps the empty text
    // and no finished turn is recorded.
    const std::string finalText = std::string(
        text::trim(run->turn.harness->finalAnswer(*run->replyBuffer, run->request.text)));
    const AiInferenceMetrics metrics =
        run->pipeline ? run->pipeline->metrics() : AiInferenceMetrics{};
    std::optional<std::string> cardsJson;
    // Cards are an extra: a failure to read them is logged and the reply is still saved, without
    // cards.
    try {
        cardsJson = co_await run->turn.harness->replyCardsJson();
    } catch (const std::exception& error) {
        host.logDiagnostic(std::string("Reply cards were skipped: ") + error.what());
    }
    // A stop pressed while the cards were read has saved the reply as stopped: writing it as
    // complete now would end it without "Stopped".
    if (!s.isCurrent(run->replyId)) {
        co_return;
    }
    // Time from the first thinking to the first answer token: thinking at 400 ms and a token at
    // 2600 ms give 2200. It stays unset when either is missing.
    std::optional<std::int64_t> thinkingMs;
    if (handler.firstTokenMs() && handler.firstThinkingMs()) {
        thinkingMs = *handler.firstTokenMs() - *handler.firstThinkingMs();
    }
    AiTaskSessionNotifier* session = host.taskSession();
    const AiMessageReasoning reasoning = AiMessageReasoning::capture(
        elapsed, reasoningStepsOf(session ? session->value() : std::nullopt),
        *handler.thinkingBuffer(), thinkingMs);

    // Counts and durations below 1 are stored as absent rather than as zero. Only the generation
    // duration has a fallback, the elapsed time taken above.
    const auto positive = [](std::int64_t value) {
        return value >= 1 ? std::optional(value) : std::nullopt;
    };
    db::AiChatMessageUpdate update{
        .messageId = run->replyId,
        .content = finalText.empty() ? std::string(kEmptyReply) : finalText,
        .status = "complete",
        .providerStateJson = run->turn.harness->providerStateWithCitations(handler.providerState()),
        .reasoningJson = reasoning.hasContent() ? std::optional(reasoning.toJson()) : std::nullopt,
        .cardsJson = cardsJson,
        .readTokenCount = positive(metrics.readTokens),
        .readDurationMs = positive(metrics.readDurationMs),
        .generatedTokenCount = positive(metrics.generatedTokens),
        .generationDurationMs = positive(metrics.generationDurationMs).value_or(elapsed),
        .touchConversation = true};
    // The row update travels in the same queued write as the completed status, so the checkpoint
    // and the visible reply are handed over together.
    auto pending4 = deps_.writer->queue("completed", {.partialAnswer = finalText,
                                                      .status = AiTurnCheckpointStatus::completed,
                                                      .updateReply = std::move(update)});
    co_await std::move(pending4);
    if (!s.isCurrent(run->replyId)) {
        co_return;
    }
    s.clearRunState();
    // Comes after the awaited write, so the sync is asked for when the finished row has been
    // stored.
    host.triggerChatSync("assistant-message-finished");
    if (session) {
        session->transition(AiTaskState::done,
                            handler.limitReached() ? kSafetyLimit : "Reply ready",
                            AiProgressItemState::done);
    }
    // Empty replies, replies cut off by the limit and detached runs are not handed on as finished
    // turns. For the rest, reviewAllowed can be true only for a cloud run.
    if (!finalText.empty() && !handler.limitReached() && !s.detached) {
        const AiChatRunModel& model = *run->model;
        host.recordFinishedTurn(AiChatFinishedTurn{
            .conversationId = run->conversationId,
            .replyId = run->replyId,
            .prompt = run->request.text,
            .finalText = finalText,
            .modelId = run->pipeline ? run->pipeline->modelId() : model.model.id,
            .isCloud = run->isCloud(),
            .reviewAllowed =
                run->isCloud() &&
                reviewRating(model.reviewScore).supportsBackgroundReview(!model.cloudReviewFlag),
            .sensitive = run->scope.sensitiveSide,
            .firstExchange = hasNoHistory(*run->request.inputs),
            .work = run->turn.harness ? run->turn.harness->reviewWork(run->turn.turn) : nullptr});
    }
}

// Tells whether an error means that the saved record cannot be used, as opposed to a failure of
// the run itself. The error must not be null, since it is rethrown to find its type. Handlers are
// tried in order, so the conflict is ruled out before the broader types below.
bool AiChatReplyRunner::blocksRecovery(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const AiTurnCheckpointConflict&) {
        return false;
    } catch (const AiCheckpointFormatError&) {
        return true;
    } catch (const AiRecoveryFieldError&) {
        return true;
    } catch (const AiCheckpointTypeMismatch&) {
        return true;
    } catch (const UnsupportedAiCheckpointVersion&) {
        return true;
    } catch (const nlohmann::json::exception&) {
        return true;
    } catch (const std::logic_error&) {
        // State errors, and std::invalid_argument from the record readers.
        return true;
    } catch (...) {
        return false;
    }
}

// Ends a reply that threw. A lost lease only pauses the run; otherwise the failure text is added
// to what was generated and saved with the checkpoint, or in the row alone if that write fails.
Task<void> AiChatReplyRunner::fail(std::shared_ptr<Run> run, std::exception_ptr error) {
    AiChatReplyState& s = *deps_.state;
    AiChatReplyHost& host = *deps_.host;
    if (!s.isCurrent(run->replyId)) {
        co_return;
    }
    bool conflict = false;
    try {
        std::rethrow_exception(error);
    } catch (const AiTurnCheckpointConflict&) {
        conflict = true;
    } catch (...) {
    }
    // Either sign is enough: the flag may have been set elsewhere, or the conflict may come from a
    // checkpoint write without it. No error text is written, as the reply now belongs to another
    // executor.
    if (s.leaseLost || conflict) {
        host.pauseDuplicateRun();
        co_return;
    }
    host.logDiagnostic("AI reply generation failed: " + describeError(error));
    if (AiTaskSessionNotifier* session = host.taskSession()) {
        session->fail("Reply generation failed");
    }
    if (run->isCloud() && isCloudAiPausedError(error)) {
        host.cloudServicePaused();
    }
    // An AiChatStateError already carries text meant for the reply and is shown as it is; other
    // errors are translated into a friendly message.
    std::string failureText;
    try {
        std::rethrow_exception(error);
    } catch (const AiChatStateError& own) {
        failureText = own.what();
    } catch (...) {
        failureText =
            friendlyAiErrorMessage(error, run->model ? run->model->cloudLabel : std::nullopt,
                                   run->isCloud(), false, host.localRuntimeEnabled());
    }
    auto pending5 = deps_.rows->read(run->replyId);
    const auto row = co_await std::move(pending5);
    if (!s.isCurrent(run->replyId)) {
        co_return;
    }
    // Prefers the text streamed in this run, then what the row already held, so a failure before
    // the first new token does not wipe earlier text.
    std::string partial = !run->replyBuffer->empty() ? *run->replyBuffer
                          : row                      ? row->content
                                                     : std::string();
    // Only a resumed run can be blocked. The same error in a fresh run is an ordinary failure,
    // because no saved record was being read.
    const bool blocked = run->resuming() && blocksRecovery(error);
    if (blocked) {
        s.recoveryReason = kIncompatible;
    }
    const std::int64_t durationMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(deps_.clock() - run->startedAt)
            .count();
    // With "Hello" generated, the row gets "Hello", a blank line and the failure text; a partial
    // of only whitespace is replaced by the failure text. The checkpoint's partialAnswer stays
    // without the failure text.
    db::AiChatMessageUpdate update{
        .messageId = run->replyId,
        .content = text::trim(partial).empty() ? failureText : partial + "\n\n" + failureText,
        .status = "error",
        .generationDurationMs = durationMs,
        .touchConversation = true};
    // The exception is kept and handled after the try block because C++ does not allow co_await
    // inside a catch handler, and the fallback has to await.
    std::exception_ptr writeFailure;
    try {
        // The update is copied here, not moved, since the fallback below writes the same row again
        // if this fails.
        auto pending6 = deps_.writer->queue(blocked ? "recovery_blocked" : "failed",
                                            {.partialAnswer = partial,
                                             .status = blocked ? AiTurnCheckpointStatus::needsAction
                                                               : AiTurnCheckpointStatus::failed,
                                             .updateReply = update});
        co_await std::move(pending6);
    } catch (...) {
        writeFailure = std::current_exception();
    }
    if (writeFailure) {
        host.logDiagnostic("Could not save interrupted AI run: " + describeError(writeFailure));
        // Replaces a reason set above for a blocked recovery: that the turn was not saved now
        // counts for more.
        s.recoveryReason = kNotSaved;
        std::exception_ptr rowFailure;
        try {
            auto pending7 = deps_.rows->update(update);
            co_await std::move(pending7);
        } catch (...) {
            rowFailure = std::current_exception();
        }
        if (rowFailure) {
            host.logDiagnostic("Could not save AI reply: " + describeError(rowFailure));
            // Left "streaming", the row would read as generating until the next send.
            host.replyUnsaved(run->replyId, partial, durationMs, s.checkpoint, kNotSaved);
        }
    }
    if (!s.isCurrent(run->replyId)) {
        co_return;
    }
    // The timer and the pending text go first, so that a late flush does not overwrite the
    // interruption notice set next.
    s.thinkingFlushTimer.cancel();
    s.pendingThinking.reset();
    s.thinkingText = "Thinking trace interrupted.\n\n" + failureText;
    s.clearRunState();
}

}  // namespace kestrova::ai
