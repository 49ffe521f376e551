#include "services/backend/stalled_request_guard.h"

#include <algorithm>
#include <functional>

#include "core/async/completer.h"
#include "core/async/stream_controller.h"
#include "core/async/timer.h"

namespace kestrova::backend {
namespace {

// One per request: the stall timer and the abort signal handed to the inner client.
class StallWatch : public std::enable_shared_from_this<StallWatch> {
  public:
    StallWatch(std::chrono::milliseconds timeout, std::string uri)
        : timeout_(timeout), uri_(std::move(uri)) {}

    void start(std::function<void()> onStall) {
        onStall_ = std::move(onStall);
        arm();
    }
    void setOnStall(std::function<void()> onStall) { onStall_ = std::move(onStall); }

    void arm() {
        if (aborted_) {
            return;
        }
        timer_ = Timer::oneShot(timeout_, [weak = weak_from_this()] {
            if (const auto self = weak.lock()) {
                self->fire();
            }
        });
    }
    void disarm() { timer_.cancel(); }
    void abort() {
        disarm();
        if (!aborted_) {
            aborted_ = true;
            abortSource_.cancel();
        }
    }
    bool aborted() const { return aborted_; }
    CancellationToken abortToken() const { return abortSource_.token(); }
    const std::string& uri() const { return uri_; }

  private:
    void fire() {
        abort();
        if (onStall_) {
            const auto stall = onStall_;
            stall();
        }
    }

    std::chrono::milliseconds timeout_;
    std::string uri_;
    Timer timer_;
    CancellationSource abortSource_;
    std::function<void()> onStall_;
    bool aborted_ = false;
};

// The caller's body, handed on in pieces of at most 64 KiB with the timer restarted before each.
Stream<Bytes> guardBody(Stream<Bytes> source, std::shared_ptr<StallWatch> watch) {
    auto controller = std::make_shared<StreamController<Bytes>>();
    auto subscription = std::make_shared<StreamSubscription>();
    std::weak_ptr<StreamController<Bytes>> weakController = controller;
    controller->setOnListen([source, watch, weakController, subscription] {
        *subscription = source.listen(
            [watch, weakController](Bytes chunk) {
                const auto out = weakController.lock();
                if (!out) {
                    return;
                }
                for (std::size_t offset = 0; offset < chunk.size(); offset += kGuardedPieceSize) {
                    const std::size_t end = std::min(chunk.size(), offset + kGuardedPieceSize);
                    if (!watch->aborted()) {
                        watch->arm();
                    }
                    out->add(Bytes(chunk.begin() + static_cast<std::ptrdiff_t>(offset),
                                   chunk.begin() + static_cast<std::ptrdiff_t>(end)));
                }
            },
            [weakController](std::exception_ptr error) {
                if (const auto out = weakController.lock()) {
                    out->addError(error);
                    out->close();
                }
            },
            [watch, weakController] {
                // The wait for the response's headers now runs against the limit.
                watch->arm();
                if (const auto out = weakController.lock()) {
                    out->close();
                }
            },
            true);
    });
    controller->setOnPause([subscription] { subscription->pause(); });
    controller->setOnResume([subscription] { subscription->resume(); });
    // The controller lives until its listener is gone (cancelled, or after the end).
    Stream<Bytes> guarded = controller->stream();
    auto keep = controller;
    controller->setOnCancel([subscription, keep]() mutable {
        subscription->cancel();
        keep.reset();
    });
    return guarded;
}

// The inner response with a watched body: every chunk restarts the timer; pausing disarms it.
HttpResponse wrapResponse(HttpResponse inner, std::shared_ptr<StallWatch> watch) {
    auto controller = std::make_shared<StreamController<Bytes>>();
    auto subscription = std::make_shared<StreamSubscription>();
    std::weak_ptr<StreamController<Bytes>> weak = controller;
    Stream<Bytes> source = inner.body.valid() ? inner.body : streamFromValues<Bytes>({});
    controller->setOnListen([source, watch, weak, subscription] {
        const bool timed = !watch->aborted();
        if (timed) {
            watch->setOnStall([weak, subscription, uri = watch->uri()] {
                subscription->cancel();
                if (const auto out = weak.lock()) {
                    out->addError(StalledRequestException(uri));
                    out->close();
                }
            });
            watch->arm();
        }
        *subscription = source.listen(
            [watch, weak, timed](Bytes chunk) {
                if (timed) {
                    watch->arm();
                }
                if (const auto out = weak.lock()) {
                    out->add(std::move(chunk));
                }
            },
            [weak](std::exception_ptr error) {
                if (const auto out = weak.lock()) {
                    out->addError(error);
                }
            },
            [watch, weak] {
                watch->disarm();
                if (const auto out = weak.lock()) {
                    out->close();
                }
            });
    });
    controller->setOnPause([watch, subscription] {
        watch->disarm();
        subscription->pause();
    });
    controller->setOnResume([watch, subscription] {
        subscription->resume();
        if (subscription->isActive()) {
            watch->arm();
        }
    });
    auto keep = controller;
    controller->setOnCancel([watch, subscription, keep]() mutable {
        watch->disarm();
        subscription->cancel();
        keep.reset();
    });
    inner.body = controller->stream();
    return inner;
}

struct SendState {
    Completer<HttpResponse> response;
    bool settled = false;
};

Task<void> forward(std::shared_ptr<HttpClient> inner, HttpRequest request,
                   std::shared_ptr<StallWatch> watch, std::shared_ptr<SendState> state) {
    std::exception_ptr error;
    try {
        auto send = inner->send(std::move(request));
        HttpResponse response = co_await std::move(send);
        if (state->settled) {
            // Too late (stalled or failed meanwhile): drop it without reading.
            if (response.body.valid()) {
                StreamSubscription dropped = response.body.listen([](Bytes) {});
                dropped.cancel();
            }
            co_return;
        }
        watch->disarm();
        state->settled = true;
        state->response.complete(wrapResponse(std::move(response), watch));
        co_return;
    } catch (...) {
        error = std::current_exception();
    }
    watch->disarm();
    if (!state->settled) {
        state->settled = true;
        state->response.completeError(error);
    }
}

}  // namespace

Task<HttpResponse> StalledRequestGuard::send(HttpRequest request) {
    auto watch = std::make_shared<StallWatch>(stallTimeout_, request.url);
    CancellationRegistration callerAbort;
    if (request.abortTrigger.canBeCancelled()) {
        callerAbort = request.abortTrigger.onCancel([weak = std::weak_ptr<StallWatch>(watch)] {
            if (const auto self = weak.lock()) {
                self->abort();
            }
        });
    }
    HttpRequest guarded = std::move(request);
    if (guarded.body.valid()) {
        guarded.body = guardBody(guarded.body, watch);
    }
    guarded.abortTrigger = watch->abortToken();

    auto state = std::make_shared<SendState>();
    watch->start([state, uri = watch->uri()] {
        if (!state->settled) {
            state->settled = true;
            state->response.completeError(std::make_exception_ptr(StalledRequestException(uri)));
        }
    });
    spawn(forward(inner_, std::move(guarded), watch, state), "guarded request");
    auto pending = state->response.future();
    co_return co_await std::move(pending);
}

}  // namespace kestrova::backend
