/*
 * Runs one thread that works through a queue of requests against a model state living on that
 * thread's stack. send() queues a request under the mutex and wakes the loop in run(), which takes
 * one out and passes it to handle(); replies go to the sink under the request's id. The loop ends
 * after a dispose request, or once a stop is asked for and the queue is empty.
 */
#include "kestro_llama/llama_worker.h"

#include <exception>
#include <type_traits>
#include <utility>

#include "kestro_llama/llama_model_state.h"

namespace kestrova::llama {

LlamaWorker::LlamaWorker(std::shared_ptr<const LlamaApi> api,
                         std::shared_ptr<std::atomic<int32_t>> cancelFlag, LlamaReplySink sink,
                         std::function<void()> onReady)
    : api_(std::move(api)),
      cancel_(std::move(cancelFlag)),
      sink_(std::move(sink)),
      thread_([this, ready = std::move(onReady)](const std::stop_token& stop) mutable {
          run(stop, std::move(ready));
      }) {}

LlamaWorker::~LlamaWorker() {
    // Joining is left to the jthread's own destructor: `thread_` is declared last, so it is
    // destroyed first, while the queue and mutex still exist.
    thread_.request_stop();
    wake_.notify_all();
}

void LlamaWorker::send(LlamaRequest request) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) {
            return;
        }
        // The dispose request itself is still queued. Closing under the same lock means nothing
        // can land behind it.
        if (std::holds_alternative<DisposeRequest>(request.body)) {
            closed_ = true;
        }
        requests_.push_back(std::move(request));
    }
    wake_.notify_one();
}

void LlamaWorker::run(const std::stop_token& stop, std::function<void()> onReady) {
    api_->backendInit();
    LlamaModelState state(api_, cancel_);
    if (onReady) {
        onReady();
    }
    while (true) {
        LlamaRequest request;
        {
            std::unique_lock lock(mutex_);
            // The wait returns the predicate's value, so after a stop request it still yields true
            // while requests remain; those are handled before the thread ends.
            if (!wake_.wait(lock, stop, [this] { return !requests_.empty(); })) {
                return;  // stopped without a dispose: the state's destructor frees the model
            }
            request = std::move(requests_.front());
            requests_.pop_front();
        }
        // The lock is released by now, so send() can queue more during a long generation.
        if (!handle(state, std::move(request))) {
            return;
        }
    }
}

bool LlamaWorker::handle(LlamaModelState& state, LlamaRequest request) {
    const uint64_t id = request.id;
    auto reply = [&](LlamaReplyBody body) { sink_(LlamaReply{id, std::move(body)}); };
    bool keepGoing = true;
    try {
        std::visit(
            [&](auto& body) {
                using Body = std::decay_t<decltype(body)>;
                if constexpr (std::is_same_v<Body, LoadRequest>) {
                    reply(state.load(body));
                } else if constexpr (std::is_same_v<Body, GenerateRequest>) {
                    DoneReply done = state.generate(
                        body, [&](std::string text) { reply(PieceReply{std::move(text)}); });
                    reply(std::move(done));
                } else if constexpr (std::is_same_v<Body, CountRequest>) {
                    reply(CountReply{state.count(body.text)});
                } else if constexpr (std::is_same_v<Body, EmbedRequest>) {
                    reply(state.embed(body));
                } else if constexpr (std::is_same_v<Body, UnloadRequest>) {
                    state.unload();
                    reply(OkReply{});
                } else {
                    // The model is unloaded before the backend is freed, so it is never released
                    // after its library has shut down.
                    state.unload();
                    api_->backendFree();
                    reply(OkReply{});
                    keepGoing = false;
                }
            },
            request.body);
    } catch (const LlamaStateError& e) {
        reply(ErrorReply{std::string("Bad state: ") + e.what()});
    } catch (const std::exception& e) {
        // A failure becomes the reply to its request, and the loop stays ready for the next one.
        reply(ErrorReply{e.what()});
    }
    return keepGoing;
}

}  // namespace kestrova::llama
