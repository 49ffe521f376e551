// The bridge "llama_cpp": for one request it picks the catalogue model and its chat format, gets
// the engine with the model loaded from the host, and runs the shared tool loop over a
// LlamaCppToolLoopDriver. A session's fresh bridge shares the host and the window planner.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "features/ai/harness/services/ai_tool_loop_runner.h"
#include "features/ai/local/formats/ai_chat_format.h"
#include "features/ai/runtime/llama/llama_runtime_host.h"
#include "features/ai/runtime/models/local_chat_model.h"
#include "features/ai/runtime/services/local_ai_service.h"

namespace kestrova::ai {

struct LlamaCppBridgeDeps {
    std::shared_ptr<LlamaRuntimeHost> host;
    std::function<int(const LocalChatModel&)> contextTokensFor;
    std::function<std::filesystem::path(const LocalChatModel&)> modelPathFor;
    // Told of a model whose file was found damaged as it was about to load, so its download
    // state can say so.
    std::function<void(const std::string& modelId)> modelFileDamaged;
    // Told of a model whose file llama.cpp refused to load; true when that makes the file
    // damaged (its state then says so, and the reply says what a failed check says).
    std::function<Task<bool>(const std::string& modelId)> modelLoadRefused;
    std::shared_ptr<const AiToolLoopRunner> runner;
};

std::shared_ptr<const AiChatFormat> chatFormatFor(LocalChatFormatKind kind);

// The request's temperature, except that the default 0.7 gives way to the model card's value.
double llamaTemperatureFor(const LocalChatModel& model, double requested, bool thinking);

class LlamaCppAiBridge : public LocalAiBridge {
  public:
    explicit LlamaCppAiBridge(LlamaCppBridgeDeps deps) : deps_(std::move(deps)) {}

    std::string id() const override { return "llama_cpp"; }
    Stream<LocalAiStreamEvent> generate(LocalAiGenerateRequest request) override;
    Task<void> stop() override;
    std::shared_ptr<LocalAiBridge> fresh() override {
        return std::make_shared<LlamaCppAiBridge>(deps_);
    }

  private:
    struct Run;
    static Task<void> runRequest(LlamaCppBridgeDeps deps, std::shared_ptr<bool> cancelled,
                                 std::shared_ptr<Run> run, LocalAiGenerateRequest request);

    LlamaCppBridgeDeps deps_;
    std::shared_ptr<bool> cancelled_ = std::make_shared<bool>(false);
};

}  // namespace kestrova::ai
