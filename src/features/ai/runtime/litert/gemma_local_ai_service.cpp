/*
 * Answers chat requests with one on-device model, one operation at a time. Each reply and each
 * unload puts its own completer into tail_ and waits for the one it replaced, so the loaded model
 * and its window are not swapped under a running reply. A reply resolves the model, releases an
 * unsuitable one, sizes the window, fits the history and runs the turn, with one possible second
 * run on the CPU. A load attempt left in pendingAttempt_ is settled afterwards, and the idle timer
 * starts once no reply is running or waiting. stop and handleAppPaused do not queue; they act at
 * once.
 */
#include "features/ai/runtime/litert/gemma_local_ai_service.h"
#include "features/ai/chat/services/ai_token_usage.h"

#include <algorithm>
#include <stdexcept>

#include "core/async/cancellation.h"
#include "core/async/stream_controller.h"
#include "core/log/debug_log.h"
#include "features/ai/runtime/models/local_model_failures.h"
#include "features/ai/runtime/models/model_text.h"

namespace kestrova::ai {
namespace {

constexpr const char* kTag = "LOCAL_AI";
constexpr int kMinMaxWindow = 32768;
constexpr int kMinTurnWindow = 2048;
constexpr std::size_t kMaxImages = 4;

// Only the text is lowered, so the words must be given in lower case.
bool containsAny(const std::string& text, std::initializer_list<const char*> words) {
    const std::string lower = asciiLower(text);
    return std::any_of(words.begin(), words.end(), [&lower](const char* word) {
        return lower.find(word) != std::string::npos;
    });
}

bool hasImages(const LocalAiGenerateRequest& request) {
    return !request.images.empty() ||
           std::any_of(request.history.begin(), request.history.end(),
                       [](const LocalAiChatMessage& m) { return !m.images.empty(); });
}

}  // namespace

bool isTransportFailure(const std::string& text) {
    return containsAny(text,
                       {"grpc error", "http/2 error", "forcibly terminated", "connection error"});
}

// A broad match on fragments: "Failed to allocate" counts through "alloc".
bool isMemoryFailure(const std::string& text) {
    return containsAny(text, {"memory", "alloc", "resource_exhausted", "resource exhausted"});
}

GemmaLocalAiService::GemmaLocalAiService(GemmaServicePorts ports) : ports_(std::move(ports)) {
    // Completed from the start, otherwise the first operation would wait forever for a
    // predecessor.
    tail_.complete();
    if (!ports_.resolve) {
        ports_.resolve = [](std::optional<std::string> id) -> Task<GemmaModelResolution> {
            co_return GemmaModelResolution{chatModelForId(id), std::nullopt};
        };
    }
    if (!ports_.clock) {
        ports_.clock = systemLoopClock();
    }
    if (!ports_.runner) {
        ports_.runner = std::make_shared<AiToolLoopRunner>(ports_.clock);
    }
}

Stream<LocalAiStreamEvent> GemmaLocalAiService::generate(LocalAiGenerateRequest request) {
    auto run = std::make_shared<Run>();
    std::weak_ptr<Run> weak = run;
    auto self = std::static_pointer_cast<GemmaLocalAiService>(shared_from_this());
    // Nothing runs until the stream is listened to. The handler holds the run that owns it, so it
    // is cleared once the coroutine has its own reference.
    run->out.setOnListen([self, run, request = std::move(request)]() mutable {
        spawn(runGenerate(self, run, std::move(request)), "LiteRT-LM reply");
        run->out.setOnListen({});
    });
    // Holds the run weakly, since the run owns this handler and a strong reference would keep both
    // alive.
    run->out.setOnCancel([weak] {
        if (auto r = weak.lock()) {
            r->cancel.cancel();
        }
    });
    return run->out.stream();
}

Task<void> GemmaLocalAiService::runGenerate(std::shared_ptr<GemmaLocalAiService> self,
                                            std::shared_ptr<Run> run,
                                            LocalAiGenerateRequest request) {
    Completer<> mine;
    // The place in the queue is taken before the first await, so replies run in the order they got
    // here. The count goes up here too, which keeps a waiting reply from being counted as
    // idleness.
    Completer<> previous = std::exchange(self->tail_, mine);
    ++self->activeGenerations_;
    self->idleTimer_.reset();
    try {
        co_await previous.future();
    } catch (...) {
        // The previous operation's outcome is its own.
    }
    auto& out = run->out;
    bool abandoned = false;
    try {
        // Checked after the wait, because dispose may have been called while this reply was
        // queued.
        if (self->disposed_) {
            throw std::runtime_error("On-device AI service is disposed.");
        }
        const auto resolution = co_await self->ports_.resolve(request.modelId);
        if (resolution.notice) {
            out.add(LocalAiStatusEvent{*resolution.notice});
        }
        Turn turn;
        turn.model = resolution.model;
        // Comes before the image limit: five images sent to a text-only model are dropped with a
        // notice, not refused.
        if (!turn.model.supportsImages && hasImages(request)) {
            out.add(LocalAiStatusEvent{turn.model.displayName +
                                       " reads text only, so images were left out."});
            request = withoutImages(request);
        }
        if (request.images.size() > kMaxImages) {
            throw std::invalid_argument("On-device AI accepts at most 4 images per request.");
        }
        // A loaded model is kept only if it is the one asked for and its window is still cached. A
        // memory failure erases that window, which forces a fresh load and a new size.
        if (self->loadedModel_ && !(self->loadedModelId_ == turn.model.id &&
                                    self->windowCache_.contains(turn.model.id))) {
            co_await self->releaseModel(true);
        }
        co_await self->ports_.runtime->activate(turn.model);
        const int requested = request.maxContextTokens.value_or(turn.model.contextTokens);
        turn.maxWindow = co_await self->maxWindowFor(turn.model, requested);
        // At least 2048, but never above the model's window: with a maximum of 32768, a request
        // for 1000 gives 2048 and one for 50000 gives 32768.
        turn.turnWindow = std::min(std::max(requested, kMinTurnWindow), turn.maxWindow);
        auto history = prepareOnDeviceHistory(request, turn.turnWindow);
        if (history.status) {
            out.add(LocalAiStatusEvent{*history.status});
        }
        turn.history = std::move(history.messages);
        // A model that is already loaded stays on its backend, so one running on the CPU is not
        // moved back to the GPU by the next turn.
        turn.backend = self->loadedModelId_ == turn.model.id && self->loadedBackend_
                           ? *self->loadedBackend_
                           : LiteRtBackend::gpu;
        // The failure is carried out of the handler because C++ allows no co_await inside a catch
        // block. The turn is passed as a copy, so a second run starts from the same history.
        std::exception_ptr failure;
        try {
            co_await self->runTurn(run, turn, request);
        } catch (const OperationCancelled&) {
            throw;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            const std::string text = describeError(failure);
            // Settled before the choice to retry, as the result decides it: a text such as
            // "connection error: alloc failed" matches both lists, and with an attempt pending the
            // memory failure wins and is not retried.
            const bool memory = co_await self->settleAttempt(false, text);
            // Only a reply that showed nothing yet is run again, so no text or call repeats.
            if (memory || !isTransportFailure(text) || turn.backend == LiteRtBackend::cpu ||
                run->replied) {
                std::rethrow_exception(failure);
            }
            turn.backend = LiteRtBackend::cpu;
            std::exception_ptr second;
            try {
                co_await self->runTurn(run, turn, request);
            } catch (const OperationCancelled&) {
                throw;
            } catch (...) {
                second = std::current_exception();
            }
            if (second) {
                (void)co_await self->settleAttempt(false, describeError(second));
                std::rethrow_exception(second);
            }
        }
    } catch (const OperationCancelled&) {
        // A cancelled reply ends its stream without an error.
        abandoned = true;
    } catch (...) {
        abandoned = true;
        out.addError(std::current_exception());
    }
    (void)co_await self->settleAttempt(abandoned, std::nullopt);
    // Lowered before scheduleIdleUnload, which does nothing while a reply is counted. Completing
    // mine then lets the next operation in; without it everything queued behind would hang.
    --self->activeGenerations_;
    self->scheduleIdleUnload();
    mine.complete();
    out.close();
}

// A cached window holds only while its model is loaded; otherwise it is worked out again. The
// plan's window, or the requested one without a plan, is raised to 32768 and then capped by the
// model: 4096 becomes 32768, or 16384 for a model that allows no more.
Task<int> GemmaLocalAiService::maxWindowFor(LocalChatModel model, int requested) {
    if (loadedModel_ && loadedModelId_ == model.id) {
        if (const auto it = windowCache_.find(model.id); it != windowCache_.end()) {
            co_return it->second;
        }
    }
    windowCache_.erase(model.id);
    std::optional<LocalModelContextSizing> plan;
    if (ports_.windowPlanner) {
        plan = co_await ports_.windowPlanner(model);
    }
    // Thrown before anything is cached, so the next try asks the planner again.
    if (plan && !plan->fits) {
        throw LocalModelDoesNotFitException(model, plan->message);
    }
    const int base = plan ? plan->window : requested;
    const int window = std::min(std::max(base, kMinMaxWindow), model.maxContextTokens);
    windowCache_[model.id] = window;
    co_return window;
}

Task<void> GemmaLocalAiService::stop() {
    // With the attempt dropped, an error caused by the stop finds nothing to settle and is not
    // recorded against the model.
    if (pendingAttempt_) {
        pendingAttempt_.reset();
        abandonAttempt();
    }
    // The local copy keeps the chat alive during the await, even if activeChat_ is cleared
    // meanwhile.
    if (auto chat = activeChat_) {
        co_await chat->stopGenerating();
    }
}

Task<void> GemmaLocalAiService::unload() {
    // Keeps the service alive across the awaits when the caller lets go of it.
    auto keep = shared_from_this();
    idleTimer_.reset();
    Completer<> mine;
    Completer<> previous = std::exchange(tail_, mine);
    try {
        co_await previous.future();
    } catch (...) {
    }
    // Reset again, since a reply that finished during the wait may have started a new timer.
    idleTimer_.reset();
    std::exception_ptr failure;
    try {
        co_await releaseModel(true);
    } catch (...) {
        failure = std::current_exception();
    }
    // Completed before the rethrow, so a failed release does not block the queue.
    mine.complete();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void GemmaLocalAiService::dispose() {
    if (disposed_) {
        return;
    }
    // Set before the unload is queued: replies still waiting then fail instead of loading a model
    // again. The call returns without waiting for the release.
    disposed_ = true;
    spawn(unload(), "LiteRT-LM unload");
}

void GemmaLocalAiService::handleAppPaused() {
    appPaused_ = true;
    pendingAttempt_.reset();
    abandonAttempt();
    // Starts the idle delay afresh; while a reply is running it only clears the timer.
    scheduleIdleUnload();
}

// The chat goes before the model it runs on. Passing false leaves the cached windows of other
// models in place.
Task<void> GemmaLocalAiService::releaseModel(bool forgetWindows) {
    co_await closeActiveChat();
    if (auto model = std::exchange(loadedModel_, nullptr)) {
        co_await model->close();
    }
    loadedModelId_.reset();
    loadedBackend_.reset();
    loadedMaxTokens_.reset();
    loadedWithVision_ = false;
    if (forgetWindows) {
        windowCache_.clear();
    }
}

Task<void> GemmaLocalAiService::closeActiveChat() {
    if (auto chat = std::exchange(activeChat_, nullptr)) {
        try {
            co_await chat->close();
        } catch (...) {
            // A chat that will not close is gone for us all the same.
        }
    }
}

// The history is optional, and a failure to write it is logged so that it cannot break a reply.
void GemmaLocalAiService::abandonAttempt() {
    if (!ports_.loadHistory) {
        return;
    }
    try {
        ports_.loadHistory->clearAttempt();
    } catch (const std::exception& error) {
        debugLog(std::string("Could not abandon a model attempt: ") + error.what(), kTag);
    }
}

// Closes the pending load attempt: an abandoned one is cleared, a memory failure is recorded with
// its window, and anything else clears it as well. Returns true only for a memory failure with an
// attempt pending.
Task<bool> GemmaLocalAiService::settleAttempt(bool abandoned, std::optional<std::string> error) {
    if (!pendingAttempt_) {
        co_return false;
    }
    // Taken out before any await, so an attempt is settled only once.
    const Attempt attempt = *std::exchange(pendingAttempt_, std::nullopt);
    if (abandoned) {
        abandonAttempt();
        co_return false;
    }
    const bool memory = error && isMemoryFailure(*error);
    if (memory) {
        windowCache_.erase(attempt.model.id);
        debugLog(attempt.model.displayName + " did not hold " +
                     std::to_string(attempt.window / 1024) + "K here (" + *error +
                     "); the next load sizes without it",
                 kTag);
    }
    try {
        if (ports_.loadHistory) {
            if (memory) {
                ports_.loadHistory->recordFailure(attempt.model.id, modelBuildKey(attempt.model),
                                                  attempt.window);
                if (ports_.onLoadHistoryChanged) {
                    ports_.onLoadHistoryChanged();
                }
            } else {
                ports_.loadHistory->clearAttempt();
            }
        }
    } catch (const std::exception& failure) {
        debugLog(std::string("Could not settle a model attempt: ") + failure.what(), kTag);
    }
    // The model that ran out of memory is released right away, but only if it is the one loaded.
    if (memory && loadedModelId_ == attempt.model.id) {
        try {
            co_await releaseModel(false);
        } catch (const std::exception& failure) {
            debugLog(std::string("Could not release a failed model: ") + failure.what(), kTag);
        }
    }
    co_return memory;
}

// Replaces any earlier timer, so the delay counts from the latest call.
void GemmaLocalAiService::scheduleIdleUnload() {
    idleTimer_.reset();
    if (disposed_ || !loadedModel_ || activeGenerations_ > 0) {
        return;
    }
    // A weak reference, so a waiting timer does not keep the service alive.
    std::weak_ptr<LocalAiService> weak = weak_from_this();
    idleTimer_ = ports_.clock->schedule(kIdleUnloadDelay, [weak] {
        if (auto self = std::static_pointer_cast<GemmaLocalAiService>(weak.lock())) {
            self->idleTimer_.reset();
            spawn(self->unload(), "LiteRT-LM idle unload");
        }
    });
}

}  // namespace kestrova::ai
