/*
 * Turns bridges into reply services. ReleasingLocalAiService puts its own stream in front of the
 * bridge's: the first listen starts a coroutine that awaits the release, then subscribes to the
 * bridge and forwards its events. A shared ReleaseRelay links that coroutine to the outer pause,
 * resume and cancel callbacks, which may fire before the inner stream exists.
 * UnavailableSelectedAiService needs no bridge and fills its stream before returning it.
 */
#include "features/ai/runtime/services/local_ai_service.h"

#include <exception>

#include "core/async/completer.h"
#include "core/async/stream_controller.h"

namespace kestrova::ai {
namespace {

// Shared between the outer stream's callbacks and the coroutine that waits for the release.
struct ReleaseRelay {
    StreamController<LocalAiStreamEvent> controller;
    // Stays default-constructed until the release has finished; the two flags below carry over a
    // pause or cancel that comes earlier.
    StreamSubscription inner;
    Completer<> ended;  // the relay lives until the inner stream ends or is cancelled
    bool cancelled = false;
    bool paused = false;

    // Reached both when the inner stream is done and when the listener cancels, so the check keeps
    // a second call from completing twice.
    void end() {
        if (!ended.isCompleted()) {
            ended.complete();
        }
    }
};

// Takes its arguments by value because the coroutine frame must own them across each co_await.
Task<void> releaseThenRelay(std::shared_ptr<ReleaseRelay> relay, LocalAiReleaseAction release,
                            std::shared_ptr<LocalAiBridge> bridge, LocalAiGenerateRequest request) {
    if (release) {
        try {
            co_await release();
        } catch (...) {
            // The other runtime keeps its model; this reply may still fit beside it.
        }
    }
    // A cancel during the release had no inner stream to stop, so the flag is checked here before
    // the bridge is asked for a reply.
    if (relay->cancelled) {
        relay->controller.close();
        co_return;
    }
    auto stream = bridge->generate(std::move(request));
    // The relay owns the subscription, so callbacks holding it strongly could keep both alive in a
    // cycle.
    std::weak_ptr<ReleaseRelay> weak = relay;
    relay->inner = stream.listen(
        [weak](LocalAiStreamEvent event) {
            if (auto r = weak.lock()) {
                r->controller.add(std::move(event));
            }
        },
        [weak](std::exception_ptr error) {
            if (auto r = weak.lock()) {
                r->controller.addError(error);
            }
        },
        [weak] {
            if (auto r = weak.lock()) {
                r->controller.close();
                r->end();
            }
        });
    // Repeats a pause that arrived during the release, when there was no subscription to hold it.
    if (relay->paused) {
        relay->inner.pause();
    }
    // Keeps this frame, and its strong reference to the relay, alive while events flow; returning
    // earlier could leave the weak callbacks with nothing to lock.
    co_await relay->ended.future();
}

}  // namespace

Stream<LocalAiStreamEvent> BridgeLocalAiService::generate(LocalAiGenerateRequest request) {
    return bridge_->generate(std::move(request));
}

bool BridgeLocalAiService::supportsDurableRecovery() const {
    return bridge_->id() == kCloudBridgeId;
}

Task<void> BridgeLocalAiService::stop() {
    return bridge_->stop();
}

std::shared_ptr<LocalAiService> BridgeLocalAiService::openSession() {
    return std::make_shared<BridgeLocalAiService>(bridge_->fresh());
}

Stream<LocalAiStreamEvent> ReleasingLocalAiService::generate(LocalAiGenerateRequest request) {
    auto relay = std::make_shared<ReleaseRelay>();
    std::weak_ptr<ReleaseRelay> weak = relay;
    relay->controller.setOnListen([relay, release = release_, bridge = bridge(),
                                   request = std::move(request)]() mutable {
        spawn(releaseThenRelay(relay, std::move(release), std::move(bridge), std::move(request)),
              "on-device release");
        // The run holds the relay from here; the callback must not keep it alive too.
        relay->controller.setOnListen({});
    });
    relay->controller.setOnPause([weak] {
        if (auto r = weak.lock()) {
            r->paused = true;
            r->inner.pause();
        }
    });
    relay->controller.setOnResume([weak] {
        if (auto r = weak.lock()) {
            r->paused = false;
            r->inner.resume();
        }
    });
    relay->controller.setOnCancel([weak] {
        if (auto r = weak.lock()) {
            // Set for a run still waiting on the release; end() below wakes one that already waits
            // on the inner stream.
            r->cancelled = true;
            r->inner.cancel();
            r->end();
        }
    });
    return relay->controller.stream();
}

std::shared_ptr<LocalAiService> ReleasingLocalAiService::openSession() {
    return std::make_shared<ReleasingLocalAiService>(bridge()->fresh(), release_);
}

Stream<LocalAiStreamEvent> UnavailableSelectedAiService::generate(LocalAiGenerateRequest) {
    StreamController<LocalAiStreamEvent> controller;
    // The events and the close are queued before anyone listens, so this relies on the controller
    // holding them until then.
    controller.add(LocalAiStatusEvent{message_});
    controller.add(LocalAiTextEvent{message_});
    controller.close();
    return controller.stream();
}

Task<void> UnavailableSelectedAiService::stop() {
    co_return;
}

}  // namespace kestrova::ai
