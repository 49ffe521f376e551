// Generation speed of the on-device engine (worker thread, request queue, streamed events on the
// main loop) against a bare decode loop over the same library, model, sampler chain and threads.
// The engine should keep at least 97% of the bare loop's tokens per second.
//
// Needs gguf_gen beside this program (it writes the model) and the bundle's lib/ folder.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/async/run_until_complete.h"
#include "core/async/stream_iterator.h"
#include "features/ai/runtime/llama/llama_cpp_ai_bridge.h"
#include "kestro_llama/llama_engine.h"

extern char** environ;

namespace {

using namespace kestrova;
using namespace kestrova::llama;

constexpr int kTokens = 128;
constexpr const char* kPrompt = "Once upon a time";
const LlamaSampling kSampling{.temperature = 0.0, .topK = 40, .topP = 0.95, .minP = 0.0, .seed = 1};

std::filesystem::path programDir() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

// A random-weight model with a full-size vocabulary, so the output head weighs like a real one.
// Removed when the program ends: the file's own static does it, since an exit handler set up
// while the path was still being made would run after the path was gone.
struct ModelFile {
    ModelFile() {
        std::string program = (programDir() / "gguf_gen").string();
        std::string out = path;
        std::string vocab = "--vocab";
        std::string vocabSize = "32000";
        std::string ctx = "--ctx";
        std::string ctxSize = "1024";
        char* argv[] = {program.data(), out.data(),     vocab.data(), vocabSize.data(),
                        ctx.data(),     ctxSize.data(), nullptr};
        pid_t pid = 0;
        int status = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0 ||
            waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "gguf_gen failed\n");
            std::abort();
        }
    }
    ~ModelFile() {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    ModelFile(const ModelFile&) = delete;
    ModelFile& operator=(const ModelFile&) = delete;

    const std::string path = (std::filesystem::temp_directory_path() /
                              ("kestrova-bench-llama-" + std::to_string(getpid()) + ".gguf"))
                                 .string();
};

const std::string& modelPath() {
    static const ModelFile file;
    return file.path;
}

LlamaRuntime& runtime() {
    static LlamaRuntime instance(programDir().parent_path() / "bundle" / "lib");
    return instance;
}

// A bare llama.cpp decode loop over the same library, model, window and threads as the engine.
class BareLoop {
  public:
    explicit BareLoop(std::shared_ptr<const LlamaApi> api) : api_(std::move(api)) {
        runUntilComplete(runtime().ensureBackends());
        api_->backendInit();
        llama_model_params modelParams = api_->modelDefaultParams();
        modelParams.n_gpu_layers = 999;
        model_ = api_->modelLoadFromFile(modelPath().c_str(), modelParams);
        llama_context_params params = api_->contextDefaultParams();
        params.n_ctx = 1024;
        params.n_batch = params.n_ubatch = 512;
        params.n_seq_max = 1;
        params.type_k = params.type_v = GGML_TYPE_F16;
        params.flash_attn_type = LLAMA_FLASH_ATTN_TYPE_ENABLED;
        params.n_threads = params.n_threads_batch = hostThreads();
        params.no_perf = true;
        params.kv_unified = true;
        context_ = api_->initFromModel(model_, params);
        vocab_ = api_->modelGetVocab(model_);
        batch_ = api_->batchInit(512, 0, 1);
        prompt_.resize(64);
        const std::string text = kPrompt;
        prompt_.resize(static_cast<size_t>(api_->tokenize(vocab_, text.data(),
                                                          static_cast<int32_t>(text.size()),
                                                          prompt_.data(), 64, false, false)));
    }
    ~BareLoop() {
        api_->batchFree(batch_);
        api_->free(context_);
        api_->modelFree(model_);
    }
    BareLoop(const BareLoop&) = delete;
    BareLoop& operator=(const BareLoop&) = delete;

    // One generation of up to kTokens; the tokens generated.
    int run() {
        api_->memoryClear(api_->getMemory(context_), false);
        llama_sampler* chain = api_->samplerChainInit(api_->samplerChainDefaultParams());
        api_->samplerChainAdd(chain, api_->samplerInitTopK(kSampling.topK));
        api_->samplerChainAdd(chain, api_->samplerInitTopP(static_cast<float>(kSampling.topP), 1));
        api_->samplerChainAdd(chain, api_->samplerInitMinP(static_cast<float>(kSampling.minP), 1));
        api_->samplerChainAdd(chain,
                              api_->samplerInitTemp(static_cast<float>(kSampling.temperature)));
        api_->samplerChainAdd(chain, api_->samplerInitDist(kSampling.seed));
        int position = static_cast<int>(prompt_.size());
        decode(prompt_.data(), position, 0);
        int generated = 0;
        char piece[256];
        for (int i = 0; i < kTokens; ++i) {
            llama_token token = api_->samplerSample(chain, context_, -1);
            if (api_->vocabIsEog(vocab_, token)) {
                break;
            }
            benchmark::DoNotOptimize(
                api_->tokenToPiece(vocab_, token, piece, sizeof piece, 0, true));
            decode(&token, 1, position++);
            ++generated;
        }
        api_->samplerFree(chain);
        return generated;
    }

  private:
    int decode(const llama_token* tokens, int count, int position) {
        batch_.n_tokens = count;
        for (int i = 0; i < count; ++i) {
            batch_.token[i] = tokens[i];
            batch_.pos[i] = position + i;
            batch_.n_seq_id[i] = 1;
            batch_.seq_id[i][0] = 0;
            batch_.logits[i] = i == count - 1;
        }
        return api_->decode(context_, batch_);
    }

    std::shared_ptr<const LlamaApi> api_;
    llama_model* model_ = nullptr;
    llama_context* context_ = nullptr;
    const llama_vocab* vocab_ = nullptr;
    llama_batch batch_{};
    std::vector<llama_token> prompt_;
};

Task<int> generateOnce(std::shared_ptr<LlamaEngine> engine) {
    int generated = 0;
    auto events = engine->generate(kPrompt, kTokens, kSampling).iterator();
    while (co_await events.moveNext()) {
        if (const auto* done = std::get_if<LlamaDoneEvent>(&events.current())) {
            generated = done->generatedTokens;
        }
    }
    co_return generated;
}

double tokensPerSecond(int tokens, std::chrono::steady_clock::duration took) {
    return tokens / std::chrono::duration<double>(took).count();
}

// Engine against the bare loop, in alternating rounds after a warm-up of each, so that one
// scheduler stall on a shared machine costs one round instead of the figure. The ratio is the
// median of the rounds' engine ÷ bare tokens per second.
void engineAgainstBareLoop(benchmark::State& state) {
    constexpr int kRounds = 5;
    auto api = runtime().api();
    if (!api) {
        state.SkipWithError(runtime().unavailableReason().c_str());
        return;
    }
    BareLoop bare(api);
    auto engine = runUntilComplete(LlamaEngine::start(runtime()));
    runUntilComplete(engine->load({.path = modelPath(), .contextTokens = 1024, .sequences = 1}));
    bare.run();
    runUntilComplete(generateOnce(engine));
    std::vector<double> ratios;
    std::vector<double> engineRates;
    std::vector<double> bareRates;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            auto started = std::chrono::steady_clock::now();
            const int bareTokens = bare.run();
            const double bareRate =
                tokensPerSecond(bareTokens, std::chrono::steady_clock::now() - started);
            started = std::chrono::steady_clock::now();
            const int engineTokens = runUntilComplete(generateOnce(engine));
            const double engineRate =
                tokensPerSecond(engineTokens, std::chrono::steady_clock::now() - started);
            bareRates.push_back(bareRate);
            engineRates.push_back(engineRate);
            ratios.push_back(engineRate / bareRate);
        }
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    state.counters["engine_tokens/s"] = median(engineRates);
    state.counters["bare_tokens/s"] = median(bareRates);
    state.counters["median_ratio"] = median(ratios);
    runUntilComplete(engine->dispose());
}

BENCHMARK(engineAgainstBareLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Tokens generated by one reply through bridge, tool-loop driver and runner (no functions).
Task<int> replyOnce(std::shared_ptr<ai::LlamaCppAiBridge> bridge) {
    ai::LocalAiGenerateRequest request;
    request.modelId = "minicpm5-1b";
    request.prompt = kPrompt;
    request.temperature = 0.0;
    request.maxOutputTokens = kTokens;
    auto events = bridge->generate(request).iterator();
    int generated = 0;
    while (co_await events.moveNext()) {
        if (const auto* done = std::get_if<ai::LocalAiCompletionEvent>(&events.current())) {
            generated = static_cast<int>(done->metrics.generatedTokens);
        }
    }
    co_return generated;
}

// A segment through bridge, driver and runner against the bare loop, alternating as above.
void bridgeAgainstBareLoop(benchmark::State& state) {
    constexpr int kRounds = 5;
    auto api = runtime().api();
    if (!api) {
        state.SkipWithError(runtime().unavailableReason().c_str());
        return;
    }
    BareLoop bare(api);
    ai::LlamaCppBridgeDeps deps;
    deps.host = std::make_shared<ai::LlamaRuntimeHost>([] { return LlamaEngine::start(runtime()); },
                                                       ai::systemLoopClock());
    deps.contextTokensFor = [](const ai::LocalChatModel&) { return 1024; };
    deps.modelPathFor = [](const ai::LocalChatModel&) { return modelPath(); };
    deps.runner = std::make_shared<ai::AiToolLoopRunner>();
    auto bridge = std::make_shared<ai::LlamaCppAiBridge>(deps);
    bare.run();
    runUntilComplete(replyOnce(bridge));
    std::vector<double> ratios;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            // The run first, then the clock: as two arguments of one call their order is the
            // compiler's, and GCC read the clock before the loop had run.
            auto started = std::chrono::steady_clock::now();
            const int bareTokens = bare.run();
            const double bareRate =
                tokensPerSecond(bareTokens, std::chrono::steady_clock::now() - started);
            started = std::chrono::steady_clock::now();
            const int tokens = runUntilComplete(replyOnce(bridge));
            const double bridgeRate =
                tokensPerSecond(tokens, std::chrono::steady_clock::now() - started);
            ratios.push_back(bridgeRate / bareRate);
        }
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["median_ratio"] = ratios[ratios.size() / 2];
    runUntilComplete(deps.host->unload());
}

BENCHMARK(bridgeAgainstBareLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
