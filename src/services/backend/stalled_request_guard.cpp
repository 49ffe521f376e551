#include "services/backend/stalled_request_guard.h"

#include <algorithm>
#include <functional>

#include "core/async/completer.h"
#include "core/async/stream_controller.h"
#include "core/async/timer.h"

namespace kestrova::backend {

namespace detail {

// One per request: the stall timer, the abort signal handed to the inner client, and how the
// request ends early (a stall, or the guard's abortInFlight) for whoever waits on it.
class StallWatch : public std::enable_shared_from_this<StallWatch> {
  public:
    using OnEnd = std::function<void(std::exception_ptr)>;

    StallWatch(std::chrono::milliseconds timeout, std::string uri)
        : timeout_(timeout), uri_(std::move(uri)) {}

    void start(OnEnd onEnd) {
        onEnd_ = std::move(onEnd);
        arm();
    }
    void setOnEnd(OnEnd onEnd) { onEnd_ = std::move(onEnd); }

    void arm() {
        if (aborted_ || ended_) {
            return;
        }
        timer_ = Timer::oneShot(timeout_, [weak = weak_from_this()] {
            if (const auto self = weak.lock()) {
                self->endEarly(std::make_exception_ptr(StalledRequestException(self->uri_)));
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
    // The inner transfer is aborted and the waiter gets `error` now, unless the request ended.
    void endEarly(std::exception_ptr error) {
        abort();
        if (ended_) {
            return;
        }
        ended_ = true;
        earlyEnd_ = error;
        if (onEnd_) {
            const OnEnd end = onEnd_;
            end(error);
        }
    }
    // The request ended on its own: its body was read to the end, failed or was dropped.
    void markEnded() {
        disarm();
        ended_ = true;
    }
    bool aborted() const { return aborted_; }
    bool ended() const { return ended_; }
    // The inner send is over too (answered, failed, or its late answer dropped).
    void innerEnded() { innerRunning_ = false; }
    bool innerRunning() const { return innerRunning_; }
    // Why the request ended early, or null.
    std::exception_ptr earlyEnd() const { return earlyEnd_; }
    CancellationToken abortToken() const { return abortSource_.token(); }
    const std::string& uri() const { return uri_; }

  private:
    std::chrono::milliseconds timeout_;
    std::string uri_;
    Timer timer_;
    CancellationSource abortSource_;
    OnEnd onEnd_;
    std::exception_ptr earlyEnd_;
    bool aborted_ = false;
    bool ended_ = false;
    bool innerRunning_ = true;
};

}  // namespace detail

namespace {

using detail::StallWatch;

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
        if (const std::exception_ptr ended = watch->earlyEnd()) {
            // Ended between the headers and the first read: the body is dropped unread (a listen
            // and a cancel, so the inner stream lets its transfer go).
            source.listen([](Bytes) {}).cancel();
            if (const auto out = weak.lock()) {
                out->addError(ended);
                out->close();
            }
            return;
        }
        const bool timed = !watch->aborted();
        watch->setOnEnd([weak, subscription](std::exception_ptr error) {
            subscription->cancel();
            if (const auto out = weak.lock()) {
                out->addError(error);
                out->close();
            }
        });
        if (timed) {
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
            [watch, weak](std::exception_ptr error) {
                watch->markEnded();
                if (const auto out = weak.lock()) {
                    out->addError(error);
                }
            },
            [watch, weak] {
                watch->markEnded();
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
        watch->markEnded();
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
    struct InnerEnd {
        StallWatch& watch;
        ~InnerEnd() { watch.innerEnded(); }
    };
    const InnerEnd innerEnd{*watch};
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
        if (!response.body.valid()) {
            watch->markEnded();
        }
        state->settled = true;
        state->response.complete(wrapResponse(std::move(response), watch));
        co_return;
    } catch (...) {
        error = std::current_exception();
    }
    watch->markEnded();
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

    std::erase_if(watches_, [](const std::weak_ptr<StallWatch>& weak) {
        const auto live = weak.lock();
        return !live || (live->ended() && !live->innerRunning());
    });
    watches_.push_back(watch);

    auto state = std::make_shared<SendState>();
    watch->start([state](std::exception_ptr error) {
        if (!state->settled) {
            state->settled = true;
            state->response.completeError(error);
        }
    });
    spawn(forward(inner_, std::move(guarded), watch, state), "guarded request");
    auto pending = state->response.future();
    co_return co_await std::move(pending);
}

void StalledRequestGuard::abortInFlight() {
    // A copy: ending one request can start another (a caller's retry), left to the next call.
    const std::vector<std::weak_ptr<StallWatch>> watches = watches_;
    for (const auto& weak : watches) {
        if (const auto watch = weak.lock()) {
            watch->endEarly(std::make_exception_ptr(RequestAbortedException(watch->uri())));
        }
    }
}

std::size_t StalledRequestGuard::inFlight() const {
    return static_cast<std::size_t>(
        std::count_if(watches_.begin(), watches_.end(), [](const std::weak_ptr<StallWatch>& weak) {
            const auto live = weak.lock();
            return live && (!live->ended() || live->innerRunning());
        }));
}

}  // namespace kestrova::backend
