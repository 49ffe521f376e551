#include "integration_runtime.h"

#include "features/ai/chat/application/ai_chat_turn_inputs.h"
#include "features/ai/chat/services/ai_chat_local_runtime.h"
#include "features/ai/chat/services/ai_chat_reply_model_facts.h"
#include "features/ai/runtime/llama/llama_cpp_ai_bridge.h"
#include "features/ai/runtime/llama/llama_runtime_host.h"
#include "gguf_gen/gguf_writer.h"

namespace kestrova::ai::testing {

namespace {
constexpr const char* kTinyEntry = "minicpm5-1b";

llama::LlamaRuntime& runtime() {
    static llama::LlamaRuntime shared(std::filesystem::path(KESTROVA_BUNDLE_DIR) / "lib");
    return shared;
}
}  // namespace

std::shared_ptr<TinyLlama> startTinyLlama(const std::filesystem::path& modelFile) {
    auto tiny = std::make_shared<TinyLlama>();
    if (!runtime().available()) {
        return tiny;
    }
    // The harness's prompt (instructions, functions) is some 1,500 tokens.
    gguf::TinyModelOptions options;
    options.contextLength = 2048;
    gguf::writeTinyLlamaModel(modelFile, options);
    auto clock = systemLoopClock();
    auto host = std::make_shared<LlamaRuntimeHost>(
        [] { return llama::LlamaEngine::start(runtime()); }, clock);
    LlamaCppBridgeDeps deps;
    deps.host = host;
    deps.contextTokensFor = [](const LocalChatModel&) { return 2048; };
    deps.modelPathFor = [modelFile](const LocalChatModel&) { return modelFile; };
    deps.runner = std::make_shared<AiToolLoopRunner>(clock);
    auto service = std::make_shared<BridgeLocalAiService>(std::make_shared<LlamaCppAiBridge>(deps));
    tiny->available = true;
    tiny->runtime = chatRuntimeOver(service);
    tiny->model = modelFactsOf(chatModelForId(kTinyEntry));
    // A short reply keeps the test quick; the random model never stops on its own.
    tiny->model.contextTokens = 2048;
    tiny->model.maxContextTokens = 2048;
    tiny->model.maxOutputTokens = 24;
    tiny->unload = [host] { return host->unload(); };
    return tiny;
}

std::shared_ptr<const AiChatTurnInputs> tinyModelInputs() {
    auto inputs = std::make_shared<AiChatTurnInputs>();
    inputs->settings.chatModelId = kTinyEntry;
    return inputs;
}

}  // namespace kestrova::ai::testing
