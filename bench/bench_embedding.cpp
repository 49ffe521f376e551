// Search-model embedding speed: the service (prompt heads, tokenizer worker, serial queue, the
// engine's worker thread and request queue) against a bare llama.cpp embedding loop over the same
// library, model, threads and batches. 64 texts of 512 tokens per batch; the service should keep
// at least 90% of the bare loop's texts per second.
//
// Needs the bundle's lib/ folder; the tiny embedding model is written by the generator library.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/async/run_until_complete.h"
#include "features/ai/embeddings/runtime/embedding_tokenizer.h"
#include "features/ai/embeddings/services/llama_embedding_service.h"
#include "gguf_gen/gguf_writer.h"

namespace {

using namespace kestrova;
using namespace kestrova::llama;

// With texts of 512 ids, a 2048-token batch fills after four (4 × 512 = 2048), so 64 texts take 16
// decodes and the limit of 64 sequences is not reached. The bare loop and the service both read
// these values; giving them to only one side would make the ratio compare different work.
constexpr int kTexts = 64;
constexpr int kBatchTokens = 2048;
constexpr int kSequences = 64;

// Resolved through the running executable, so the result does not depend on the working directory.
std::filesystem::path programDir() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

// Written once and removed when the program ends.
struct ModelFile {
    // The process id in the name keeps two runs at the same time from writing or deleting each
    // other's model.
    std::string path = (std::filesystem::temp_directory_path() /
                        ("kestrova-bench-embedding-" + std::to_string(getpid()) + ".gguf"))
                           .string();
    ModelFile() { gguf::writeTinyLlamaModel(path, gguf::tinyEmbeddingModelOptions()); }
    ~ModelFile() {
        // The error_code overload reports a failed removal instead of throwing, since an exception
        // leaving a destructor ends the program.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

// The first call writes the model; the static then lives until program exit, so the returned
// reference stays valid for both sides of the comparison.
const std::string& modelPath() {
    static const ModelFile file;
    return file.path;
}

LlamaRuntime& runtime() {
    // A program at build/bench/x looks for the library in build/bundle/lib, one level above its
    // own folder.
    static LlamaRuntime instance(programDir().parent_path() / "bundle" / "lib");
    return instance;
}

// 64 different documents, each longer than the 512-token cap.
std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (int i = 0; i < kTexts; ++i) {
        std::string text = "title: Note " + std::to_string(i) + " | text: ";
        for (int w = 0; w < 200; ++w) {
            // The offset by i shifts the phrase pattern: text 0 opens with the cat phrase, text 1
            // first has it at w = 2. The number in the title tells apart texts with the same
            // pattern.
            text += (w + i) % 3 == 0 ? "the cat sat on the mat " : "a plan for the week of work ";
        }
        out.push_back(std::move(text));
    }
    return out;
}

// The bare loop: the same packing of sequences into decodes, pooled vectors, L2 norm.
class BareLoop {
  public:
    explicit BareLoop(std::shared_ptr<const LlamaApi> api) : api_(std::move(api)) {
        runUntilComplete(runtime().ensureBackends());
        api_->backendInit();
        llama_model_params modelParams = api_->modelDefaultParams();
        // A count above the model's layers asks llama.cpp to offload all of them when a GPU
        // backend is present.
        modelParams.n_gpu_layers = 999;
        model_ = api_->modelLoadFromFile(modelPath().c_str(), modelParams);
        llama_context_params params = api_->contextDefaultParams();
        // With the micro-batch as large as the batch, a decode is not split, so each sequence is
        // pooled from all its tokens at once.
        params.n_ctx = params.n_batch = params.n_ubatch = kBatchTokens;
        params.n_seq_max = kSequences;
        params.flash_attn_type = LLAMA_FLASH_ATTN_TYPE_DISABLED;
        params.n_threads = params.n_threads_batch = hostThreads();
        params.no_perf = true;
        // One cache shared by all sequences. Split per sequence, 2048 cells over 64 sequences
        // would leave 32 each, too few for a 512-token text.
        params.kv_unified = true;
        params.embeddings = true;
        context_ = api_->initFromModel(model_, params);
        batch_ = api_->batchInit(kBatchTokens, 0, 1);
        width_ = api_->modelNEmbdOut(model_);
    }
    ~BareLoop() {
        // The context refers to the model, so it is freed first.
        api_->batchFree(batch_);
        api_->free(context_);
        api_->modelFree(model_);
    }
    // A copy would free the same batch, context and model a second time.
    BareLoop(const BareLoop&) = delete;
    BareLoop& operator=(const BareLoop&) = delete;

    // Packs whole texts greedily into a batch, decodes it, and copies out one normalised vector
    // per text until none is left. Each text must fit into an empty batch, as the tokenizer's cap
    // of 512 ensures; `next` moves on only when a text is taken.
    std::size_t run(const std::vector<std::vector<std::int32_t>>& tokens) {
        std::vector<std::vector<float>> out(tokens.size());
        std::size_t next = 0;
        while (next < tokens.size()) {
            batch_.n_tokens = 0;
            const std::size_t first = next;
            while (next < tokens.size() && next - first < kSequences &&
                   batch_.n_tokens + static_cast<int>(tokens[next].size()) <= kBatchTokens) {
                const auto seq = static_cast<llama_seq_id>(next - first);
                for (std::size_t p = 0; p < tokens[next].size(); ++p) {
                    const int at = batch_.n_tokens++;
                    batch_.token[at] = tokens[next][p];
                    // Positions restart at 0 for each text, because each is a sequence of its own
                    // within the shared batch.
                    batch_.pos[at] = static_cast<llama_pos>(p);
                    batch_.n_seq_id[at] = 1;
                    batch_.seq_id[at][0] = seq;
                    batch_.logits[at] = 1;
                }
                ++next;
            }
            // Sequence ids start again at 0 in each batch, so tokens kept from the previous decode
            // would mix with the new texts under the same ids.
            if (auto* memory = api_->getMemory(context_)) {
                api_->memoryClear(memory, true);
            }
            api_->decode(context_, batch_);
            for (std::size_t i = first; i < next; ++i) {
                // The vector belongs to the context and the next decode may overwrite it, hence
                // the copy into `out` first.
                const float* v =
                    api_->getEmbeddingsSeq(context_, static_cast<llama_seq_id>(i - first));
                out[i].assign(v, v + width_);
                double sum = 0;
                for (float x : out[i]) {
                    sum += double(x) * x;
                }
                const auto scale = static_cast<float>(1.0 / std::sqrt(sum));
                for (float& x : out[i]) {
                    x *= scale;
                }
            }
        }
        // Keeps the compiler from dropping the normalising work, whose result is otherwise unread.
        benchmark::DoNotOptimize(out.data());
        return out.size();
    }

  private:
    std::shared_ptr<const LlamaApi> api_;
    llama_model* model_ = nullptr;
    llama_context* context_ = nullptr;
    llama_batch batch_{};
    int width_ = 0;
};

double perSecond(std::size_t texts, std::chrono::steady_clock::duration took) {
    return static_cast<double>(texts) / std::chrono::duration<double>(took).count();
}

// Service against the bare loop in alternating rounds after a warm-up of each; the ratio is the
// median of the rounds' service ÷ bare texts per second.
void serviceAgainstBareLoop(benchmark::State& state) {
    constexpr int kRounds = 5;
    auto api = runtime().api();
    if (!api) {
        state.SkipWithError(runtime().unavailableReason().c_str());
        return;
    }
    const std::vector<std::string> documents = texts();
    // The bare loop gets exactly the ids the service's tokenizer makes.
    auto tokenizer = runUntilComplete(
        embeddings::EmbeddingTokenizer::spawn({&runtime(), modelPath(), 512, "bench"}));
    std::vector<std::vector<std::int32_t>> ids;
    for (const auto& record : runUntilComplete(tokenizer->encodeAll(documents))) {
        ids.push_back(record.ids);
    }
    // Only the ids are needed from this tokenizer, so it is closed before anything is timed.
    tokenizer->close();
    BareLoop bare(api);
    embeddings::LlamaEmbeddingService::Options options;
    options.modelName = "bench";
    options.resolveModelPath = []() -> Task<std::optional<std::string>> { co_return modelPath(); };
    auto service = std::make_shared<embeddings::LlamaEmbeddingService>(
        std::make_unique<embeddings::LlamaEmbeddingRuntime>(
            runtime(),
            embeddings::LlamaEmbeddingRuntimeOptions{
                .modelName = "bench", .batchTokens = kBatchTokens, .sequences = kSequences}),
        std::move(options));
    const auto embedAll = [&] {
        return runUntilComplete(
                   service->embedTexts(documents, retrieval::AiEmbeddingTask::retrievalDocument))
            .size();
    };
    // Warm-up: one untimed pass each, so first-use costs such as the service's model loading stay
    // out of the rounds.
    bare.run(ids);
    embedAll();
    std::vector<double> ratios;
    std::vector<double> serviceRates;
    std::vector<double> bareRates;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            auto started = std::chrono::steady_clock::now();
            const std::size_t bareTexts = bare.run(ids);
            const double bareRate =
                perSecond(bareTexts, std::chrono::steady_clock::now() - started);
            started = std::chrono::steady_clock::now();
            const std::size_t serviceTexts = embedAll();
            const double serviceRate =
                perSecond(serviceTexts, std::chrono::steady_clock::now() - started);
            bareRates.push_back(bareRate);
            serviceRates.push_back(serviceRate);
            // Taken within a round, so a slow spell of the machine that lasts through it weighs on
            // both rates.
            ratios.push_back(serviceRate / bareRate);
        }
    }
    // Takes a copy, as sorting must not disturb the recorded order. Five rounds give the value at
    // index 2. The median ratio can differ from the ratio of the medians: service 90, 80, 100 over
    // bare 100, 100, 200 gives 0.8, not 0.9.
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    state.counters["service_texts/s"] = median(serviceRates);
    state.counters["bare_texts/s"] = median(bareRates);
    state.counters["median_ratio"] = median(ratios);
    service->dispose();
}

// Wall time, because the work runs on other threads that the main thread's CPU time would miss.
// One iteration is enough, as it holds all five rounds.
BENCHMARK(serviceAgainstBareLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
