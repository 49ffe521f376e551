/*
 * Turns asynchronous calls into requests to one worker thread and its replies into task results
 * and stream events. Load, count, embed, generate and dispose each take a turn in a chain of
 * completers, wait for the turn before, send a request under a fresh id and release their own turn
 * after the last reply. Work thus runs one piece at a time in call order, and a turn left
 * uncompleted would hang everything behind it. Cancelling skips the queue through an atomic flag
 * shared with the worker.
 */
#include "kestro_llama/llama_engine.h"

#include <map>
#include <mutex>
#include <type_traits>
#include <utility>

#include "core/async/stream_controller.h"
#include "kestro_llama/llama_exception.h"
#include "kestro_llama/llama_worker.h"

namespace kestrova::llama {

namespace {

constexpr const char* kDisposed = "The engine is disposed.";

// Any text not listed counts as the end of a turn, so a new stop reason from the worker needs its
// own branch here.
LlamaStopReason stopReason(const std::string& stop) {
    if (stop == "length") {
        return LlamaStopReason::length;
    }
    if (stop == "context") {
        return LlamaStopReason::contextFull;
    }
    if (stop == "cancelled") {
        return LlamaStopReason::cancelled;
    }
    return LlamaStopReason::endOfTurn;
}

std::exception_ptr disposedError() {
    return std::make_exception_ptr(LlamaException(kDisposed));
}

}  // namespace

// Hands each reply of the worker to the request it answers. Lives apart from the engine so that
// the worker thread never holds the engine itself.
class LlamaReplyRouter {
  public:
    using Handler = std::function<void(LlamaReplyBody)>;

    void add(uint64_t id, Handler handler) {
        std::lock_guard lock(mutex_);
        handlers_[id] = std::make_shared<Handler>(std::move(handler));
    }

    // Worker thread. Pieces keep the request open; any other reply is its last.
    void deliver(LlamaReply reply) {
        // The handler is fetched under the lock but called after its release: one that leads to
        // another request would otherwise block in add on the same mutex. The shared pointer keeps
        // it alive although its map entry may be gone by then.
        std::shared_ptr<Handler> handler;
        {
            std::lock_guard lock(mutex_);
            const auto found = handlers_.find(reply.id);
            // No request is open under this id, so the reply is dropped.
            if (found == handlers_.end()) {
                return;
            }
            handler = found->second;
            if (!std::holds_alternative<PieceReply>(reply.body)) {
                handlers_.erase(found);
            }
        }
        (*handler)(std::move(reply.body));
    }

  private:
    // Guards the map, which requests fill while the worker thread looks up and erases.
    std::mutex mutex_;
    std::map<uint64_t, std::shared_ptr<Handler>> handlers_;
};

// State of one generation, shared by its coroutine, the stream's cancel callback and the reply
// handler. The flags are atomic because the handler runs on the worker thread.
struct LlamaEngine::Generation {
    StreamController<LlamaEvent> controller;
    std::atomic<int> phase{0};  // 0 waiting its turn, 1 running, 2 finished
    // Set when the listener cancels the stream; a generation still waiting its turn then ends
    // without reaching the worker.
    std::atomic<bool> abandoned{false};
    Completer<void> finished;
};

Task<std::shared_ptr<LlamaEngine>> LlamaEngine::startWith(bool available,
                                                          std::shared_ptr<const LlamaApi> api,
                                                          Task<void> backends) {
    if (!available) {
        throw LlamaException(kLlamaNotInBuild);
    }
    // The backends must be ready first, since constructing the engine starts the worker, which
    // initialises the library straight away.
    co_await std::move(backends);
    auto engine = std::make_shared<LlamaEngine>(Private{}, std::move(api));
    co_return engine;
}

// Not a coroutine itself: everything needed from the runtime is taken before it returns, so the
// reference is not kept across a suspension.
Task<std::shared_ptr<LlamaEngine>> LlamaEngine::start(LlamaRuntime& runtime) {
    const bool available = runtime.available();
    return startWith(available, runtime.api(), runtime.ensureBackends());
}

LlamaEngine::LlamaEngine(Private, std::shared_ptr<const LlamaApi> api)
    : api_(std::move(api)),
      cancel_(std::make_shared<std::atomic<int32_t>>(0)),
      router_(std::make_shared<LlamaReplyRouter>()) {
    // The first turn has nothing to wait for, so the chain begins with a completed tail.
    tail_.complete();
    // The worker initialises the library before it takes requests; requests sent meanwhile
    // simply wait in its queue, so nobody has to wait for it here.
    worker_ = std::make_unique<LlamaWorker>(
        api_, cancel_, [router = router_](LlamaReply reply) { router->deliver(std::move(reply)); },
        nullptr);
}

LlamaEngine::~LlamaEngine() {
    // Runs before the members are destroyed, so a generation still under way is told to stop ahead
    // of the worker's teardown.
    cancel_->store(1);
}

// Each turn pairs the old tail with a new completer that becomes the tail: if A and then B enter,
// B waits for A's completer. No lock guards the tail, so calls must not overlap across threads.
LlamaEngine::Turn LlamaEngine::enterQueue() {
    Completer<void> mine;
    Turn turn{tail_, mine};
    tail_ = mine;
    return turn;
}

void LlamaEngine::request(LlamaRequestBody body, std::function<void(LlamaReplyBody)> onReply) {
    const uint64_t id = nextId_++;
    // Listening starts before sending, so no reply can be missed.
    router_->add(id, std::move(onReply));
    worker_->send(LlamaRequest{id, std::move(body)});
}

// For requests answered by a single reply. An error reply becomes an exception here, so the run
// methods can expect their own reply type.
Task<LlamaReplyBody> LlamaEngine::requestFinal(LlamaRequestBody body) {
    Completer<LlamaReplyBody> reply;
    request(std::move(body), [reply](LlamaReplyBody answer) mutable { reply.complete(answer); });
    auto wait = reply.future();
    LlamaReplyBody answer = co_await std::move(wait);
    if (const auto* error = std::get_if<ErrorReply>(&answer)) {
        throw LlamaException(error->message);
    }
    co_return answer;
}

// Takes effect at once, without a turn. The flag stays up until the next generation starts and
// lowers it, so a cancel made between generations does not stop the next one.
void LlamaEngine::cancel() {
    if (!disposed_) {
        cancel_->store(1);
    }
}

Task<LlamaLoadedModel> LlamaEngine::load(LlamaLoadOptions options) {
    Completer<LlamaLoadedModel> result;
    if (disposed_) {
        result.completeError(disposedError());
    } else {
        // The coroutine holds a shared pointer to the engine, which keeps it alive until the turn
        // is over even if the caller lets go.
        spawn(runLoad(shared_from_this(), enterQueue(), std::move(options), result));
    }
    return result.future();
}

Task<void> LlamaEngine::runLoad(std::shared_ptr<LlamaEngine> self, Turn turn,
                                LlamaLoadOptions options, Completer<LlamaLoadedModel> result) {
    auto previous = turn.previous.future();
    co_await std::move(previous);
    try {
        // Tested again because a disposal queued earlier may have finished while this call waited.
        if (self->disposed_) {
            throw LlamaException(kDisposed);
        }
        // Forgotten before the request goes out, so a failed load does not leave the previous
        // model's details behind.
        self->loaded_.reset();
        LoadRequest request{
            options.path,      options.contextTokens, static_cast<int>(options.kvType),
            options.gpuLayers, options.batch,         options.flashAttention ? 1 : 0,
            options.sequences, hostThreads(),         options.embeddings ? 1 : 0};
        auto answer = self->requestFinal(std::move(request));
        const LlamaReplyBody body = co_await std::move(answer);
        const auto& loaded = std::get<LoadedReply>(body);
        self->loaded_ = LlamaLoadedModel{loaded.contextTokens, loaded.modelBytes, loaded.loadMs,
                                         loaded.device, loaded.embeddingLength};
        result.complete(*self->loaded_);
    } catch (...) {
        result.completeError(std::current_exception());
    }
    // Outside the try block, so the turn is released after a failure too and the next call can
    // run.
    turn.mine.complete();
}

Task<int> LlamaEngine::countTokens(LlamaPrompt text) {
    Completer<int> result;
    if (disposed_) {
        result.completeError(disposedError());
    } else {
        // A count asked for right after a load waits for that load to finish, and so uses its
        // model.
        spawn(runCount(shared_from_this(), enterQueue(), std::move(text), result));
    }
    return result.future();
}

Task<void> LlamaEngine::runCount(std::shared_ptr<LlamaEngine> self, Turn turn, LlamaPrompt text,
                                 Completer<int> result) {
    auto previous = turn.previous.future();
    co_await std::move(previous);
    try {
        if (self->disposed_) {
            throw LlamaException(kDisposed);
        }
        auto answer = self->requestFinal(CountRequest{std::move(text)});
        const LlamaReplyBody body = co_await std::move(answer);
        result.complete(std::get<CountReply>(body).tokens);
    } catch (...) {
        result.completeError(std::current_exception());
    }
    turn.mine.complete();
}

Task<std::vector<std::vector<float>>> LlamaEngine::embed(std::vector<std::vector<int32_t>> tokens) {
    Completer<std::vector<std::vector<float>>> result;
    if (disposed_) {
        result.completeError(disposedError());
    } else {
        spawn(runEmbed(shared_from_this(), enterQueue(), std::move(tokens), result));
    }
    return result.future();
}

Task<void> LlamaEngine::runEmbed(std::shared_ptr<LlamaEngine> self, Turn turn,
                                 std::vector<std::vector<int32_t>> tokens,
                                 Completer<std::vector<std::vector<float>>> result) {
    auto previous = turn.previous.future();
    co_await std::move(previous);
    try {
        if (self->disposed_) {
            throw LlamaException(kDisposed);
        }
        auto answer = self->requestFinal(EmbedRequest{std::move(tokens)});
        LlamaReplyBody body = co_await std::move(answer);
        // The reply is not const here, unlike in the other run methods, so the vectors can be
        // moved out instead of copied.
        result.complete(std::move(std::get<EmbedReply>(body).vectors));
    } catch (...) {
        result.completeError(std::current_exception());
    }
    turn.mine.complete();
}

// Returns the stream at once; failures, a disposed engine included, arrive as error events on it
// and are not thrown.
Stream<LlamaEvent> LlamaEngine::generate(LlamaPrompt prompt, int maxTokens, LlamaSampling sampling,
                                         int sequence) {
    auto generation = std::make_shared<Generation>();
    Stream<LlamaEvent> stream = generation->controller.stream();
    if (disposed_) {
        generation->controller.addError(disposedError());
        generation->controller.close();
        return stream;
    }
    // Both captures are weak: the generation owns the controller that stores this callback, so a
    // strong one would form a cycle and neither would be freed.
    generation->controller.setOnCancel(
        [weakGeneration = std::weak_ptr<Generation>(generation), weakSelf = weak_from_this()] {
            const auto current = weakGeneration.lock();
            if (!current) {
                return;
            }
            current->abandoned = true;
            // The cancel flag is shared by the whole engine. Raising it for a generation still
            // waiting (phase 0) would stop someone else's, and for a finished one (phase 2) there
            // is nothing to stop.
            if (current->phase.load() == 1) {
                if (const auto self = weakSelf.lock()) {
                    self->cancel();
                }
            }
        });
    GenerateRequest request{std::move(prompt), maxTokens,     sampling.temperature,
                            sampling.topK,     sampling.topP, sampling.minP,
                            sampling.seed,     sequence,      hostThreads()};
    spawn(runGenerate(shared_from_this(), enterQueue(), std::move(request), generation));
    return stream;
}

Task<void> LlamaEngine::runGenerate(std::shared_ptr<LlamaEngine> self, Turn turn,
                                    GenerateRequest request,
                                    std::shared_ptr<Generation> generation) {
    auto previous = turn.previous.future();
    co_await std::move(previous);
    StreamController<LlamaEvent>& controller = generation->controller;
    // An abandoned generation closes its stream quietly, while a disposed engine reports an error
    // first. Both paths release the turn before leaving.
    if (self->disposed_ || generation->abandoned) {
        if (self->disposed_) {
            controller.addError(disposedError());
        }
        controller.close();
        turn.mine.complete();
        co_return;
    }
    // Clears a cancel left over from earlier work. It has to come before phase becomes 1: a
    // listener who cancels after that raises the flag, and a later reset would wipe the request
    // out.
    self->cancel_->store(0);
    generation->phase = 1;
    // The handler runs on the worker thread; the generation outlives it because this coroutine
    // holds it until `finished` completes, which is the handler's last step.
    self->request(std::move(request), [g = generation.get(), finished = generation->finished](
                                          LlamaReplyBody body) mutable {
        if (auto* piece = std::get_if<PieceReply>(&body)) {
            g->controller.add(LlamaTextEvent{std::move(piece->text)});
            return;
        }
        // Set before the final events, so a listener who cancels on receiving them no longer
        // raises the flag.
        g->phase = 2;
        if (const auto* done = std::get_if<DoneReply>(&body)) {
            g->controller.add(LlamaDoneEvent{stopReason(done->stop), done->promptTokens,
                                             done->reusedTokens, done->readMs,
                                             done->generatedTokens, done->generateMs});
        } else if (const auto* error = std::get_if<ErrorReply>(&body)) {
            g->controller.addError(LlamaException(error->message));
        }
        g->controller.close();
        // Nothing may touch g after this, because the waiting coroutine can now release the
        // generation. The completer is captured as its own copy for that reason.
        finished.complete();
    });
    auto wait = generation->finished.future();
    co_await std::move(wait);
    turn.mine.complete();
}

Task<void> LlamaEngine::dispose() {
    // Only the first call starts the disposal; later ones get a future for the same completion. It
    // queues like any other work, behind the turns already taken.
    if (!disposal_) {
        disposal_.emplace();
        cancel_->store(1);  // a running generation stops at its next check
        spawn(runDispose(shared_from_this(), enterQueue(), *disposal_));
    }
    return disposal_->future();
}

Task<void> LlamaEngine::runDispose(std::shared_ptr<LlamaEngine> self, Turn turn,
                                   Completer<void> result) {
    auto previous = turn.previous.future();
    co_await std::move(previous);
    try {
        auto answer = self->requestFinal(DisposeRequest{});
        co_await std::move(answer);
    } catch (...) {
        // The worker ends either way; nothing to hand on.
    }
    // Set before the worker goes and before the turn is released, so calls queued behind see it
    // and do not send to a worker that no longer exists.
    self->disposed_ = true;
    self->worker_.reset();
    result.complete();
    turn.mine.complete();
}

}  // namespace kestrova::llama
