// Owns the application's one llama.cpp engine and keeps one GGUF model loaded, unloading it after
// five idle minutes. Loads and unloads run one after another in the host's own queue.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/completer.h"
#include "core/async/task.h"
#include "features/ai/harness/tools/ai_loop_clock.h"
#include "kestro_llama/llama_engine.h"

namespace kestrova::ai {

class LlamaRuntimeHost : public std::enable_shared_from_this<LlamaRuntimeHost> {
  public:
    using EngineStarter = std::function<Task<std::shared_ptr<llama::LlamaEngine>>()>;
    static constexpr std::chrono::seconds kIdleTimeout{300};
    static constexpr int kSequences = 4;

    struct Acquired {
        std::shared_ptr<llama::LlamaEngine> engine;
        bool loadedNow = false;
        llama::LlamaLoadedModel model;
    };

    LlamaRuntimeHost(EngineStarter startEngine, std::shared_ptr<AiLoopClock> clock);
    // Over the process's llama.cpp runtime and the main loop's timers.
    static std::shared_ptr<LlamaRuntimeHost> create();

    // Runs in the host's turn right before a load; a failure stops the load and is acquire's.
    using BeforeLoad = std::function<Task<void>()>;

    // The engine with the model at `path` loaded with `contextTokens`; loads only when it differs
    // from what is loaded. A failed load leaves nothing recorded, so the next acquire loads again.
    Task<Acquired> acquire(std::string path, int contextTokens, BeforeLoad beforeLoad = {});
    // After every run: the model is unloaded once the host has been idle for kIdleTimeout.
    void release();
    void cancel();
    Task<void> unload();

    bool hasEngine() const { return engine_ != nullptr; }
    bool idleTimerRunning() const { return idleTimer_ != nullptr; }

  private:
    // Waits for the previous operation; the returned completer ends this one.
    Task<Completer<>> enter();

    EngineStarter startEngine_;
    std::shared_ptr<AiLoopClock> clock_;
    std::shared_ptr<llama::LlamaEngine> engine_;
    std::optional<std::string> path_;
    std::optional<int> window_;
    std::unique_ptr<AiLoopTimer> idleTimer_;
    Completer<> tail_;
};

}  // namespace kestrova::ai
