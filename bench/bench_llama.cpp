// Generation speed of the on-device engine (worker thread, request queue, streamed events on the
// main loop) against a bare decode loop over the same library, model, sampler chain and threads.
// The engine should keep at least 97% of the bare loop's tokens per second.
//
// Needs gguf_gen beside this program (it writes the model) and the bundle's lib/ folder.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/async/run_until_complete.h"
#include "core/async/stream_iterator.h"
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
const std::string& modelPath() {
    static const std::string path = [] {
        const auto file = std::filesystem::temp_directory_path() /
                          ("kestrova-bench-llama-" + std::to_string(getpid()) + ".gguf");
        std::string program = (programDir() / "gguf_gen").string();
        std::string out = file.string();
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
        std::atexit([] { std::filesystem::remove(modelPath()); });
        return out;
    }();
    return path;
}

LlamaRuntime& runtime() {
    static LlamaRuntime instance(programDir().parent_path() / "bundle" / "lib");
    return instance;
}

void bareDecodeLoop(benchmark::State& state) {
    auto api = runtime().api();
    if (!api) {
        state.SkipWithError(runtime().unavailableReason().c_str());
        return;
    }
    runUntilComplete(runtime().ensureBackends());
    api->backendInit();
    llama_model_params modelParams = api->modelDefaultParams();
    modelParams.n_gpu_layers = 999;
    llama_model* model = api->modelLoadFromFile(modelPath().c_str(), modelParams);
    llama_context_params params = api->contextDefaultParams();
    params.n_ctx = 1024;
    params.n_batch = params.n_ubatch = 512;
    params.n_seq_max = 1;
    params.type_k = params.type_v = GGML_TYPE_F16;
    params.flash_attn_type = LLAMA_FLASH_ATTN_TYPE_ENABLED;
    params.n_threads = params.n_threads_batch = hostThreads();
    params.no_perf = true;
    params.kv_unified = true;
    llama_context* context = api->initFromModel(model, params);
    const llama_vocab* vocab = api->modelGetVocab(model);
    llama_batch batch = api->batchInit(512, 0, 1);
    std::vector<llama_token> prompt(64);
    const std::string text = kPrompt;
    prompt.resize(static_cast<size_t>(api->tokenize(
        vocab, text.data(), static_cast<int32_t>(text.size()), prompt.data(), 64, false, false)));
    auto decode = [&](const llama_token* tokens, int count, int position) {
        batch.n_tokens = count;
        for (int i = 0; i < count; ++i) {
            batch.token[i] = tokens[i];
            batch.pos[i] = position + i;
            batch.n_seq_id[i] = 1;
            batch.seq_id[i][0] = 0;
            batch.logits[i] = i == count - 1;
        }
        return api->decode(context, batch);
    };
    int64_t generated = 0;
    char piece[256];
    for (auto _ : state) {
        api->memoryClear(api->getMemory(context), false);
        llama_sampler* chain = api->samplerChainInit(api->samplerChainDefaultParams());
        api->samplerChainAdd(chain, api->samplerInitTopK(kSampling.topK));
        api->samplerChainAdd(chain, api->samplerInitTopP(static_cast<float>(kSampling.topP), 1));
        api->samplerChainAdd(chain, api->samplerInitMinP(static_cast<float>(kSampling.minP), 1));
        api->samplerChainAdd(chain,
                             api->samplerInitTemp(static_cast<float>(kSampling.temperature)));
        api->samplerChainAdd(chain, api->samplerInitDist(kSampling.seed));
        int position = static_cast<int>(prompt.size());
        decode(prompt.data(), position, 0);
        for (int i = 0; i < kTokens; ++i) {
            llama_token token = api->samplerSample(chain, context, -1);
            if (api->vocabIsEog(vocab, token)) {
                break;
            }
            benchmark::DoNotOptimize(api->tokenToPiece(vocab, token, piece, sizeof piece, 0, true));
            decode(&token, 1, position++);
            ++generated;
        }
        api->samplerFree(chain);
    }
    state.counters["tokens/s"] =
        benchmark::Counter(static_cast<double>(generated), benchmark::Counter::kIsRate);
    api->batchFree(batch);
    api->free(context);
    api->modelFree(model);
}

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

void engineGeneration(benchmark::State& state) {
    if (!runtime().available()) {
        state.SkipWithError(runtime().unavailableReason().c_str());
        return;
    }
    auto engine = runUntilComplete(LlamaEngine::start(runtime()));
    runUntilComplete(engine->load({.path = modelPath(), .contextTokens = 1024, .sequences = 1}));
    int64_t generated = 0;
    for (auto _ : state) {
        generated += runUntilComplete(generateOnce(engine));
    }
    state.counters["tokens/s"] =
        benchmark::Counter(static_cast<double>(generated), benchmark::Counter::kIsRate);
    runUntilComplete(engine->dispose());
}

BENCHMARK(bareDecodeLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(engineGeneration)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
