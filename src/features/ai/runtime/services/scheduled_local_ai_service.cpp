/*
 * Runs generations one at a time over the inner service. When a session's stream is listened to, a
 * run coroutine queues the generation, waits for its grant, forwards the inner stream's events and
 * then releases the slot, which grants the next in line. A stop is a second coroutine that meets
 * the run through the generation's completers: it marks the generation cancelled, gets the run
 * moving and waits for its cleanup. The slot stays taken until the inner stop has returned, so the
 * next generation does not start into it.
 */
#include "features/ai/runtime/services/scheduled_local_ai_service.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

#include "core/async/completer.h"
#include "core/async/stream_controller.h"

namespace kestrova::ai {

// One request's place in the schedule.
struct ScheduledGeneration {
    explicit ScheduledGeneration(bool cancelledFromStart) : cancelled(cancelledFromStart) {}

    StreamController<LocalAiStreamEvent> out;
    // True when the slot is this generation's, false when it left the queue without running. It is
    // completed once, by grant() or by a stop that withdrew the generation.
    Completer<bool> granted;
    Completer<> finished;
    Completer<> cleanedUp;
    StreamSubscription subscription;
    bool subscribed = false;
    bool paused = false;
    bool cancelled;
    // Both are set when a stop begins. The run waits for stopDone before it gives up the slot;
    // later stop calls wait for stopResult and get the same outcome, failure included.
    std::optional<Completer<>> stopDone;
    std::optional<Completer<>> stopResult;

    // The inner stream's end and a stop can both get here, in either order; the check keeps the
    // second from completing it again.
    void finish() {
        if (!finished.isCompleted()) {
            finished.complete();
        }
    }
};

Stream<LocalAiStreamEvent> ScheduledLocalAiService::generate(LocalAiGenerateRequest request) {
    auto self = std::static_pointer_cast<ScheduledLocalAiService>(shared_from_this());
    // The request gets a session of its own, which sessions_ holds until its run has ended and
    // calls forgetSession().
    auto session = std::make_shared<ScheduledLocalAiSession>(self, true);
    sessions_.insert(session);
    return session->generate(std::move(request));
}

Task<void> ScheduledLocalAiService::stop() {
    co_return;
}

std::shared_ptr<LocalAiService> ScheduledLocalAiService::openSession() {
    auto self = std::static_pointer_cast<ScheduledLocalAiService>(shared_from_this());
    return std::make_shared<ScheduledLocalAiSession>(self, false);
}

bool ScheduledLocalAiService::isActive(const ScheduledGeneration& generation) const {
    return active_.get() == &generation;
}

bool ScheduledLocalAiService::enqueue(const std::shared_ptr<ScheduledGeneration>& generation) {
    // Read before the push, or the generation would count itself. On an idle scheduler this is
    // false and grant() hands over the slot at once; behind a running generation it is true and
    // grant() changes nothing.
    const bool waited = active_ != nullptr || !queue_.empty();
    queue_.push_back(generation);
    grant();
    return waited;
}

void ScheduledLocalAiService::withdraw(const std::shared_ptr<ScheduledGeneration>& generation) {
    queue_.erase(std::remove(queue_.begin(), queue_.end(), generation), queue_.end());
}

void ScheduledLocalAiService::release(const std::shared_ptr<ScheduledGeneration>& generation) {
    // A run calls this whether or not it got the slot, so one that is not active is taken out of
    // the queue instead.
    if (active_ == generation) {
        active_.reset();
    } else {
        withdraw(generation);
    }
    grant();
}

void ScheduledLocalAiService::forgetSession(
    const std::shared_ptr<ScheduledLocalAiSession>& session) {
    sessions_.erase(session);
}

void ScheduledLocalAiService::grant() {
    if (active_) {
        return;
    }
    while (!queue_.empty()) {
        auto next = queue_.front();
        queue_.pop_front();
        // Cancelled entries are passed over: with a cancelled one ahead of a live one, the first
        // gets false and the second becomes active in the same call.
        if (next->cancelled) {
            if (!next->granted.isCompleted()) {
                next->granted.complete(false);
            }
            continue;
        }
        active_ = next;
        next->granted.complete(true);
        return;
    }
}

Stream<LocalAiStreamEvent> ScheduledLocalAiSession::generate(LocalAiGenerateRequest request) {
    auto self = std::static_pointer_cast<ScheduledLocalAiSession>(shared_from_this());
    // A session's stopped_ is not reset, so a generation started after its stop is cancelled from
    // the start and does not reach the inner service.
    auto generation = std::make_shared<ScheduledGeneration>(stopped_);
    std::weak_ptr<ScheduledGeneration> weak = generation;
    // The listen callback keeps the generation until the stream is listened to; the run
    // coroutine owns it from then on.
    generation->out.setOnListen([self, generation, request = std::move(request)]() mutable {
        // A stop of the session before the stream was listened to counts as well.
        generation->cancelled = generation->cancelled || self->stopped_;
        auto owner = generation;
        spawn(run(self, std::move(generation), std::move(request)), "on-device generation");
        // The run owns the generation from here; the callback must not keep it alive too.
        owner->out.setOnListen({});
    });
    generation->out.setOnPause([weak] {
        if (auto g = weak.lock()) {
            g->paused = true;
            g->subscription.pause();
        }
    });
    generation->out.setOnResume([weak] {
        if (auto g = weak.lock()) {
            g->paused = false;
            g->subscription.resume();
        }
    });
    generation->out.setOnCancel([self, weak] {
        if (auto g = weak.lock(); g && !g->cleanedUp.isCompleted()) {
            spawn(stopGeneration(self, g), "on-device generation stop");
        }
    });
    return generation->out.stream();
}

Task<void> ScheduledLocalAiSession::run(std::shared_ptr<ScheduledLocalAiSession> self,
                                        std::shared_ptr<ScheduledGeneration> generation,
                                        LocalAiGenerateRequest request) {
    auto& scheduler = *self->scheduler_;
    self->generations_.insert(generation);
    try {
        const bool waited = scheduler.enqueue(generation);
        if (waited && !generation->cancelled) {
            generation->out.add(LocalAiStatusEvent{kWaitingForOnDeviceText});
        }
        const bool granted = co_await generation->granted.future();
        // A stop can come between the grant and this point, so the flag is checked as well.
        if (granted && !generation->cancelled) {
            if (waited) {
                generation->out.add(LocalAiStatusEvent{kStartingOnDeviceText});
            }
            auto inner = scheduler.inner()->generate(std::move(request));
            std::weak_ptr<ScheduledGeneration> weak = generation;
            generation->subscription = inner.listen(
                [weak](LocalAiStreamEvent event) {
                    if (auto g = weak.lock(); g && !g->cancelled) {
                        g->out.add(std::move(event));
                    }
                },
                [weak](std::exception_ptr error) {
                    if (auto g = weak.lock(); g && !g->cancelled) {
                        g->out.addError(error);
                    }
                },
                [weak] {
                    if (auto g = weak.lock()) {
                        g->finish();
                    }
                });
            generation->subscribed = true;
            // The listener may have paused while the request was still queued, before there was an
            // inner subscription to pause; the flag carries that over.
            if (generation->paused) {
                generation->subscription.pause();
            }
            co_await generation->finished.future();
        }
    } catch (...) {
        if (!generation->cancelled) {
            generation->out.addError(std::current_exception());
        }
    }
    // Releasing the slot earlier would let the next generation start while the inner stop is still
    // running, and that stop could hit it instead.
    if (generation->stopDone) {
        co_await generation->stopDone->future();
    }
    scheduler.release(generation);
    self->generations_.erase(generation);
    generation->cleanedUp.complete();
    generation->out.close();
    if (self->ownedByScheduler_ && self->generations_.empty()) {
        scheduler.forgetSession(self);
    }
}

Task<void> ScheduledLocalAiSession::stopGeneration(
    std::shared_ptr<ScheduledLocalAiSession> self,
    std::shared_ptr<ScheduledGeneration> generation) {
    generation->cancelled = true;
    if (generation->stopResult) {
        co_await generation->stopResult->future();
        co_return;
    }
    // Both exist before granted is completed below, so the run finds stopDone however soon it
    // resumes.
    generation->stopResult.emplace();
    generation->stopDone.emplace();
    auto& scheduler = *self->scheduler_;
    std::exception_ptr failure;
    if (!generation->granted.isCompleted()) {
        scheduler.withdraw(generation);
        generation->granted.complete(false);
    } else if (scheduler.isActive(*generation) && generation->subscribed) {
        try {
            co_await scheduler.inner()->stop();
        } catch (...) {
            failure = std::current_exception();
        }
        // This happens even when the inner stop failed. A cancelled subscription may not report
        // its end, so the run is woken by hand.
        generation->subscription.cancel();
        generation->finish();
    }
    // This must come before the wait: the run holds back its cleanup until stopDone, and this call
    // waits for that cleanup.
    generation->stopDone->complete();
    co_await generation->cleanedUp.future();
    if (failure) {
        generation->stopResult->completeError(failure);
        std::rethrow_exception(failure);
    }
    generation->stopResult->complete();
}

Task<void> ScheduledLocalAiSession::stop() {
    stopped_ = true;
    auto self = std::static_pointer_cast<ScheduledLocalAiSession>(shared_from_this());
    // A copy, since the runs erase their generations from generations_ while this loop is waiting.
    const std::vector<std::shared_ptr<ScheduledGeneration>> running(generations_.begin(),
                                                                    generations_.end());
    std::exception_ptr failure;
    for (const auto& generation : running) {
        try {
            co_await stopGeneration(self, generation);
        } catch (...) {
            // The remaining generations are still stopped; of several failures the last one is
            // rethrown.
            failure = std::current_exception();
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace kestrova::ai
