/*
 * Queues loads and unloads so that one operation at a time changes the engine and the record of
 * what it holds. Each acquire and unload awaits enter for its turn and completes the returned
 * completer when done, which lets the next one in. The engine starts on the first acquire and is
 * reused until unload disposes of it.
 */
#include "features/ai/runtime/llama/llama_runtime_host.h"

namespace kestrova::ai {

LlamaRuntimeHost::LlamaRuntimeHost(EngineStarter startEngine, std::shared_ptr<AiLoopClock> clock)
    : startEngine_(std::move(startEngine)), clock_(std::move(clock)) {
    tail_.complete();
}

std::shared_ptr<LlamaRuntimeHost> LlamaRuntimeHost::create() {
    return std::make_shared<LlamaRuntimeHost>([] { return llama::LlamaEngine::start(); },
                                              systemLoopClock());
}

Task<Completer<>> LlamaRuntimeHost::enter() {
    Completer<> mine;
    // Nothing suspends between taking the old tail and leaving a new one, so callers queue in the
    // order they reach this line. The constructor completed the first tail, so the first caller
    // does not wait.
    Completer<> previous = std::exchange(tail_, mine);
    co_await previous.future();
    co_return mine;
}

Task<LlamaRuntimeHost::Acquired> LlamaRuntimeHost::acquire(std::string path, int contextTokens,
                                                           BeforeLoad beforeLoad) {
    idleTimer_.reset();
    auto self = shared_from_this();
    Completer<> turn = co_await enter();
    std::exception_ptr failure;
    Acquired acquired;
    try {
        // A release made during the wait may have set the timer again.
        idleTimer_.reset();
        if (!engine_) {
            engine_ = co_await startEngine_();
        }
        acquired.engine = engine_;
        if (engine_->loadedModel() && path_ == path && window_ == contextTokens) {
            acquired.model = *engine_->loadedModel();
        } else {
            // Forgotten before the check runs, so a throw there also forces a reload next time.
            path_.reset();
            window_.reset();
            if (beforeLoad) {
                auto checking = beforeLoad();
                co_await std::move(checking);
            }
            llama::LlamaLoadOptions options;
            options.path = path;
            options.contextTokens = contextTokens;
            options.sequences = kSequences;
            acquired.model = co_await engine_->load(options);
            acquired.loadedNow = true;
            path_ = path;
            window_ = contextTokens;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached on failure too, because an uncompleted turn would block every later acquire and
    // unload.
    turn.complete();
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return acquired;
}

void LlamaRuntimeHost::release() {
    std::weak_ptr<LlamaRuntimeHost> weak = weak_from_this();
    idleTimer_ = clock_->schedule(kIdleTimeout, [weak] {
        if (auto self = weak.lock()) {
            spawn(self->unload(), "llama.cpp idle unload");
        }
    });
}

void LlamaRuntimeHost::cancel() {
    if (engine_) {
        engine_->cancel();
    }
}

Task<void> LlamaRuntimeHost::unload() {
    idleTimer_.reset();
    auto self = shared_from_this();
    Completer<> turn = co_await enter();
    // Emptied before the wait below, so cancel finds no engine during disposal.
    auto engine = std::exchange(engine_, nullptr);
    path_.reset();
    window_.reset();
    if (engine) {
        try {
            co_await engine->dispose();
        } catch (...) {
            // The worker is gone either way; nothing is left to free.
        }
    }
    turn.complete();
}

}  // namespace kestrova::ai
