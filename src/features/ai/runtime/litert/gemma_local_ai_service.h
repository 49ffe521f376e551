// The LiteRT-LM chat service and its bridge "gemma_plugin": per turn it resolves the model,
// applies the image rules, keeps at most one model loaded, sizes the window, fits the history,
// records every load as an attempt, and runs the shared tool loop over GemmaToolLoopDriver. An
// idle model is unloaded after 600 s. Selection never offers it on this platform (no LiteRT-LM
// library exists for Linux); it is built over LiteRtRuntime so it runs wherever one does.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/async/cancellation.h"
#include "core/async/completer.h"
#include "core/async/stream_controller.h"
#include "features/ai/harness/services/ai_tool_loop_runner.h"
#include "features/ai/runtime/litert/litert_runtime.h"
#include "features/ai/runtime/models/device_profile.h"
#include "features/ai/runtime/models/local_model_load_history.h"
#include "features/ai/runtime/services/local_ai_service.h"

namespace kestrova::ai {

struct GemmaModelResolution {
    LocalChatModel model;
    std::optional<std::string> notice;  // when another model answers than the one asked for
};

// "grpc error", "http/2 error", "forcibly terminated", "connection error".
bool isTransportFailure(const std::string& text);
// "memory", "alloc", "resource_exhausted", "resource exhausted".
bool isMemoryFailure(const std::string& text);

struct GemmaServicePorts {
    std::shared_ptr<LiteRtRuntime> runtime;
    // The requested id with its fallback; default: the catalogue entry, no notice.
    std::function<Task<GemmaModelResolution>(std::optional<std::string>)> resolve;
    // The window plan of a model; none: no plan.
    std::function<Task<std::optional<LocalModelContextSizing>>(LocalChatModel)> windowPlanner;
    std::shared_ptr<LocalModelLoadHistory> loadHistory;
    std::function<void()> onLoadHistoryChanged;
    std::shared_ptr<AiLoopClock> clock;
    std::shared_ptr<const AiToolLoopRunner> runner;
};

class GemmaLocalAiService : public LocalAiService {
  public:
    static constexpr std::chrono::seconds kIdleUnloadDelay{600};

    explicit GemmaLocalAiService(GemmaServicePorts ports);

    Stream<LocalAiStreamEvent> generate(LocalAiGenerateRequest request) override;
    bool supportsDurableRecovery() const override { return false; }
    Task<void> stop() override;
    // Sessions come from the scheduler in front of this service.
    std::shared_ptr<LocalAiService> openSession() override { return shared_from_this(); }

    Task<void> unload();
    void dispose();
    void handleAppPaused();
    void handleAppResumed() { appPaused_ = false; }

    bool hasLoadedModel() const { return loadedModel_ != nullptr; }
    std::optional<LiteRtBackend> loadedBackend() const { return loadedBackend_; }
    bool idleTimerRunning() const { return idleTimer_ != nullptr; }

  private:
    struct Run {
        StreamController<LocalAiStreamEvent> out;
        CancellationSource cancel;
        // Something of the reply reached the listener: a retry would show it twice.
        bool replied = false;
    };
    struct Attempt {
        LocalChatModel model;
        int window = 0;
    };
    struct Turn {
        LocalChatModel model;
        int turnWindow = 0;
        int maxWindow = 0;
        std::vector<LocalAiChatMessage> history;
        LiteRtBackend backend = LiteRtBackend::gpu;
    };

    static Task<void> runGenerate(std::shared_ptr<GemmaLocalAiService> self,
                                  std::shared_ptr<Run> run, LocalAiGenerateRequest request);
    Task<void> runTurn(std::shared_ptr<Run> run, Turn turn, LocalAiGenerateRequest request);
    Task<int> maxWindowFor(LocalChatModel model, int requested);
    Task<std::shared_ptr<LiteRtChat>> openTurnChat(LiteRtChatOptions options,
                                                   std::vector<LocalAiChatMessage> history,
                                                   LocalAiGenerateRequest request,
                                                   std::string compactedWork);
    Task<std::shared_ptr<LiteRtChat>> openUtilityChat(LocalChatModel model,
                                                      AiUtilityGenerationRequest request);
    Task<void> releaseModel(bool forgetWindows);
    Task<void> closeActiveChat();
    void abandonAttempt();
    Task<bool> settleAttempt(bool abandoned, std::optional<std::string> error);
    void scheduleIdleUnload();

    GemmaServicePorts ports_;
    std::shared_ptr<LiteRtModel> loadedModel_;
    std::shared_ptr<LiteRtChat> activeChat_;
    std::unique_ptr<AiLoopTimer> idleTimer_;
    bool disposed_ = false;
    Completer<> tail_;
    int activeGenerations_ = 0;
    bool loadedWithVision_ = false;
    std::map<std::string, int> windowCache_;
    std::optional<LiteRtBackend> loadedBackend_;
    std::optional<std::string> loadedModelId_;
    std::optional<int> loadedMaxTokens_;
    std::optional<Attempt> pendingAttempt_;
    bool appPaused_ = false;
};

class GemmaLocalAiBridge : public LocalAiBridge {
  public:
    explicit GemmaLocalAiBridge(std::shared_ptr<GemmaLocalAiService> service)
        : service_(std::move(service)) {}
    std::string id() const override { return "gemma_plugin"; }
    Stream<LocalAiStreamEvent> generate(LocalAiGenerateRequest request) override {
        return service_->generate(std::move(request));
    }
    Task<void> stop() override { return service_->stop(); }
    // One service per process: every session shares this bridge.
    std::shared_ptr<LocalAiBridge> fresh() override {
        return std::make_shared<GemmaLocalAiBridge>(service_);
    }

  private:
    std::shared_ptr<GemmaLocalAiService> service_;
};

}  // namespace kestrova::ai
