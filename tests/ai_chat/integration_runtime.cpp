#include "integration_runtime.h"
#include "support/test_paths.h"

#include "core/async/run_until_complete.h"
#include "features/ai/chat/application/ai_chat_turn_inputs.h"
#include "features/ai/chat/services/ai_chat_local_runtime.h"
#include "features/ai/chat/services/ai_chat_reply_model_facts.h"
#include "features/ai/cloud/bridge/cloud_ai_bridge.h"
#include "features/ai/runtime/llama/llama_cpp_ai_bridge.h"
#include "features/ai/runtime/llama/llama_runtime_host.h"
#include "gguf_gen/gguf_writer.h"
#include "services/backend/backend_client.h"
#include "services/backend/soup_http_client.h"
#include "services/secure_storage/secret_store.h"
#include "standin_backend.h"

namespace kestrova::ai::testing {

namespace {
// Used for both the model facts and the turn's settings, which have to name the same catalogue
// entry.
constexpr const char* kTinyEntry = "minicpm5-1b";

llama::LlamaRuntime& runtime() {
    // A function-local static, so the library is set up at the first call and then shared by every
    // test in the process.
    static llama::LlamaRuntime shared(std::filesystem::path(KESTROVA_BUNDLE_DIR) / "lib");
    return shared;
}
}  // namespace

std::shared_ptr<TinyLlama> startTinyLlama(const std::filesystem::path& modelFile) {
    auto tiny = std::make_shared<TinyLlama>();
    // Without a usable library the result goes back before any file is written and with no runtime
    // in it, so callers must look at the available flag first.
    if (!runtime().available()) {
        return tiny;
    }
    // The harness's prompt (instructions, functions) is some 1,500 tokens.
    gguf::TinyModelOptions options;
    // This size is repeated for the bridge and in the model facts below, and all of them must
    // agree. With about 1,500 tokens of prompt, some 548 remain, enough for the 24 of the reply.
    options.contextLength = 2048;
    gguf::writeTinyLlamaModel(modelFile, options);
    auto clock = systemLoopClock();
    // The host gets a function that starts the engine, not a started engine, so starting is left
    // to the host.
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
    // The facts come from a catalogue entry, so its window sizes are replaced by what the
    // generated file can hold.
    tiny->model.maxContextTokens = 2048;
    tiny->model.maxOutputTokens = 24;
    // Holds a share of the host, so unloading still works after this function's locals are gone.
    tiny->unload = [host] { return host->unload(); };
    return tiny;
}

std::shared_ptr<const AiChatTurnInputs> tinyModelInputs() {
    auto inputs = std::make_shared<AiChatTurnInputs>();
    inputs->settings.chatModelId = kTinyEntry;
    return inputs;
}

namespace {

// The client is declared last and so destroyed first, while the server, the connection pool and
// the secrets it was given still exist.
struct CloudParts {
    standin::StandinBackend server;
    std::shared_ptr<backend::SoupHttpClient> http = std::make_shared<backend::SoupHttpClient>();
    std::shared_ptr<services::MemorySecretStore> secrets =
        std::make_shared<services::MemorySecretStore>();
    std::unique_ptr<backend::BackendClient> client;
};

}  // namespace

std::shared_ptr<CloudStandin> startCloudStandin() {
    auto parts = std::make_shared<CloudParts>();
    parts->client = std::make_unique<backend::BackendClient>(
        backend::BackendSettings{parts->server.baseUrl(), parts->server.publicKey()}, parts->http,
        parts->secrets);
    // The account must exist before the first turn, because the access token callback below draws
    // on it.
    runUntilComplete(parts->client->auth().signUp("chat@example.com", "correct horse"));

    CloudBridgeOptions options;
    options.modelId = kDefaultCloudChatModelId;
    options.relayUrl = cloudFunctionUri(parts->server.baseUrl());
    options.publicKey = parts->server.publicKey();
    CloudParts* raw = parts.get();
    options.accessToken = [raw](bool force) { return raw->client->auth().accessToken(force); };
    options.pool = parts->http;
    options.clock.loop = systemLoopClock();
    options.clock.utcNow = [] { return DateTime::nowUtc(); };
    // No random part in the waiting times, so runs behave alike.
    options.clock.jitterMs = [] { return 0; };
    options.runner = std::make_shared<AiToolLoopRunner>(options.clock.loop);
    auto service = std::make_shared<BridgeLocalAiService>(std::make_shared<CloudAiBridge>(options));

    auto standin = std::make_shared<CloudStandin>();
    standin->runtime = chatRuntimeOver(service);
    standin->model = modelFactsOf(defaultLocalChatModel());
    standin->requestBodies = [raw] {
        std::vector<std::string> bodies;
        for (const auto& request : raw->server.receivedAiRequests()) {
            bodies.push_back(request.body);
        }
        return bodies;
    };
    standin->keep = parts;
    return standin;
}

void queueCloudReply(CloudStandin& standin, const std::string& first, const std::string& second) {
    auto* parts = static_cast<CloudParts*>(standin.keep.get());
    standin::AiGenerateReply reply;
    // Sent in this order, with the text split in two so that a test can check the joining, and the
    // completion last because it ends the reply.
    reply.events = {standin::aiStatusEvent("r1"), standin::aiTextEvent(first),
                    standin::aiTextEvent(second),
                    standin::aiProviderStateEvent(R"({"type":"message","id":"m1"})"),
                    standin::aiCompletionEvent(40, 6)};
    parts->server.queueAiReply(std::move(reply));
}

std::shared_ptr<const AiChatTurnInputs> cloudModelInputs() {
    auto inputs = std::make_shared<AiChatTurnInputs>();
    // The same id the bridge was set up with, so the turn asks for the model that the bridge
    // serves.
    inputs->settings.chatModelId = kDefaultCloudChatModelId;
    return inputs;
}

}  // namespace kestrova::ai::testing
