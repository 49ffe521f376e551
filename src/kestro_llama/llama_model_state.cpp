/*
 * Holds one llama.cpp model with its context and keeps caches_, a mirror of the tokens that the
 * library's KV cache holds for each sequence. Loading frees the old model, builds the new one and
 * settles the batch size that decoding relies on; a non-null context_ is then the sign that the
 * rest is ready. A prompt is tokenized, reusePrefix trims or copies what is cached, and decode
 * evaluates the remainder from the position where the mirror ends. Library memory and mirror must
 * change together, or reusePrefix would skip tokens the library does not have.
 */
#include "kestro_llama/llama_model_state.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "kestro_llama/llama_exception.h"

namespace kestrova::llama {
namespace {

int64_t millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

// Counts the equal leading tokens, never more than limit: {5, 6, 7} and {5, 6, 9} give 2, or 1
// with a limit of 1.
int commonPrefix(const std::vector<llama_token>& a, const std::vector<llama_token>& b, int limit) {
    const int bound = std::min({static_cast<int>(a.size()), static_cast<int>(b.size()), limit});
    int i = 0;
    while (i < bound && a[i] == b[i]) {
        ++i;
    }
    return i;
}

// "gpu" when layers are offloaded and ggml lists a graphics device, else "cpu".
std::string layersDevice(const LlamaApi& api, int gpuLayers) {
    if (gpuLayers <= 0) {
        return "cpu";
    }
    for (size_t i = 0; i < api.devCount(); ++i) {
        const auto type = api.devType(api.devGet(i));
        if (type == GGML_BACKEND_DEVICE_TYPE_GPU || type == GGML_BACKEND_DEVICE_TYPE_IGPU) {
            return "gpu";
        }
    }
    return "cpu";
}

}  // namespace

LlamaModelState::LlamaModelState(std::shared_ptr<const LlamaApi> api,
                                 std::shared_ptr<std::atomic<int32_t>> cancelFlag)
    : api_(std::move(api)), cancel_(std::move(cancelFlag)) {}

LlamaModelState::~LlamaModelState() {
    unload();
}

// Relaxed order is enough because the flag stands alone and publishes no other data.
bool LlamaModelState::cancelled() const {
    return cancel_->load(std::memory_order_relaxed) != 0;
}

// The context refers to the model, so it is freed first. Each handle is tested and then cleared,
// which lets load, the destructor and a caller run this repeatedly without a double free.
void LlamaModelState::unload() {
    if (batch_) {
        // This frees the arrays inside the batch; the reset after it frees the struct that held
        // them.
        api_->batchFree(*batch_);
        batch_.reset();
    }
    if (context_ != nullptr) {
        api_->free(std::exchange(context_, nullptr));
    }
    if (model_ != nullptr) {
        api_->modelFree(std::exchange(model_, nullptr));
    }
    vocab_ = nullptr;
    window_ = 0;
    embeddings_ = false;
    embeddingLength_ = 0;
    caches_.assign(1, {});
}

LoadedReply LlamaModelState::load(const LoadRequest& request) {
    // The old model goes before the new one is read, so two are not held in memory at once, and a
    // failed load leaves none loaded.
    unload();
    const auto start = std::chrono::steady_clock::now();
    llama_model_params modelParams = api_->modelDefaultParams();
    modelParams.n_gpu_layers = request.gpuLayers;
    model_ = api_->modelLoadFromFile(request.path.c_str(), modelParams);
    // The message starts with kModelNotLoaded because isModelFileRefused recognises a refused file
    // by that text.
    if (model_ == nullptr) {
        throw LlamaStateError(kModelNotLoaded + request.path);
    }
    // Must be set before createContext, which copies it into the context's parameters.
    batchSize_ = request.batch;
    embeddings_ = request.embeddings != 0;
    context_ = createContext(request, LLAMA_POOLING_TYPE_UNSPECIFIED);
    if (context_ != nullptr && embeddings_ &&
        api_->poolingType(context_) == LLAMA_POOLING_TYPE_NONE) {
        // The file names no pooling: average the tokens, as sentence-embedding models do.
        api_->free(std::exchange(context_, nullptr));
        context_ = createContext(request, LLAMA_POOLING_TYPE_MEAN);
    }
    // Dropping the model here keeps model_ and context_ both set or both null, so generate and
    // count need to test only the context.
    if (context_ == nullptr) {
        api_->modelFree(std::exchange(model_, nullptr));
        throw LlamaStateError("llama.cpp could not create a " +
                              std::to_string(request.contextTokens) + "-token context");
    }
    vocab_ = api_->modelGetVocab(model_);
    window_ = static_cast<int>(api_->nCtx(context_));
    // The library lowers the batch to a small requested window (while rounding the window itself
    // up); a decode larger than its batch aborts the process, so prompts go in its size.
    batchSize_ = std::max(1, std::min(batchSize_, static_cast<int>(api_->nBatch(context_))));
    // Room for batchSize_ token ids with one sequence id each; decode fills these arrays in place,
    // so it must not be given more tokens than that.
    batch_ = std::make_unique<llama_batch>(api_->batchInit(batchSize_, 0, 1));
    // The index in caches_ is the sequence number, and at least sequence 0 exists even when the
    // request asks for none.
    caches_.assign(static_cast<size_t>(std::max(request.sequences, 1)), {});
    sequenceLimit_ = std::max(request.sequences, 1);
    embeddingLength_ = embeddings_ ? static_cast<int>(api_->modelNEmbdOut(model_)) : 0;
    return {window_,
            api_->modelNCtxTrain(model_),
            static_cast<int64_t>(api_->modelSize(model_)),
            millisecondsSince(start),
            layersDevice(*api_, request.gpuLayers),
            embeddingLength_};
}

llama_context* LlamaModelState::createContext(const LoadRequest& request,
                                              enum llama_pooling_type pooling) {
    llama_context_params params = api_->contextDefaultParams();
    params.n_ctx = static_cast<uint32_t>(request.contextTokens);
    params.n_batch = static_cast<uint32_t>(batchSize_);
    params.n_ubatch = static_cast<uint32_t>(batchSize_);
    params.n_seq_max = static_cast<uint32_t>(request.sequences);
    params.type_k = static_cast<ggml_type>(request.kvType);
    params.type_v = static_cast<ggml_type>(request.kvType);
    params.flash_attn_type = request.flashAttention != 0 ? LLAMA_FLASH_ATTN_TYPE_ENABLED
                                                         : LLAMA_FLASH_ATTN_TYPE_DISABLED;
    // The count is also kept in threads_, so generate calls the library only when a request asks
    // for a different one.
    params.n_threads = request.threads;
    params.n_threads_batch = request.threads;
    threads_ = request.threads;
    // No timing bookkeeping inside the library, and one KV buffer shared by every sequence, so a
    // full cache can make room by evicting other sequences.
    params.no_perf = true;
    params.kv_unified = true;
    params.embeddings = request.embeddings != 0;
    params.pooling_type = pooling;
    return api_->initFromModel(model_, params);
}

std::vector<llama_token> LlamaModelState::tokenize(const LlamaPrompt& prompt) const {
    std::vector<llama_token> all;
    for (const LlamaPromptPart& part : prompt.parts()) {
        const auto bytes = static_cast<int32_t>(part.text.size());
        // One slot per byte plus 16 is normally ample. If it is not, the library returns the
        // needed size as a negative number: -40 means resize to 40 and tokenize again.
        std::vector<llama_token> tokens(static_cast<size_t>(bytes) + 16);
        // No beginning-of-text token: the chat formats write their own. Only the template's
        // markers may turn into control tokens.
        int32_t n = api_->tokenize(vocab_, part.text.data(), bytes, tokens.data(),
                                   static_cast<int32_t>(tokens.size()), false, part.special);
        if (n < 0) {
            tokens.resize(static_cast<size_t>(-n));
            n = api_->tokenize(vocab_, part.text.data(), bytes, tokens.data(),
                               static_cast<int32_t>(tokens.size()), false, part.special);
        }
        tokens.resize(static_cast<size_t>(std::max(n, 0)));
        all.insert(all.end(), tokens.begin(), tokens.end());
    }
    return all;
}

int LlamaModelState::count(const LlamaPrompt& text) {
    if (context_ == nullptr) {
        throw LlamaStateError("No model is loaded.");
    }
    return static_cast<int>(tokenize(text).size());
}

// Evaluates count tokens as the continuation of one sequence. The count must be from 1 to
// batchSize_, and tokens must not point into that sequence's own cache, which grows at the end.
void LlamaModelState::decode(const llama_token* tokens, int count, int sequence) {
    std::vector<llama_token>& cache = caches_[static_cast<size_t>(sequence)];
    llama_batch& batch = *batch_;
    batch.n_tokens = count;
    for (int i = 0; i < count; ++i) {
        batch.token[i] = tokens[i];
        // Positions continue where the cache ends: with 100 tokens cached, three new ones get 100,
        // 101 and 102.
        batch.pos[i] = static_cast<llama_pos>(cache.size()) + i;
        batch.n_seq_id[i] = 1;
        batch.seq_id[i][0] = sequence;
        // Only the last token produces logits, which is the output generate samples from with
        // index -1.
        batch.logits[i] = i == count - 1 ? 1 : 0;
    }
    llama_memory_t memory = api_->getMemory(context_);
    // A result of 1 means no KV slot was found, which evicting can cure; other nonzero codes skip
    // the loop and go straight to the failure below.
    int r = api_->decode(context_, batch);
    // No free KV slot: empty the other sequences, highest number first, sequence 0 last.
    for (int candidate = static_cast<int>(caches_.size()) - 1; r == 1 && candidate >= 0;
         --candidate) {
        std::vector<llama_token>& victim = caches_[static_cast<size_t>(candidate)];
        // The sequence being extended is spared because the batch continues its tokens, and an
        // empty one would free nothing.
        if (candidate == sequence || victim.empty()) {
            continue;
        }
        api_->memorySeqRm(memory, candidate, -1, -1);
        // Clearing the mirror along with the library's cells keeps reusePrefix from matching
        // tokens that are gone.
        victim.clear();
        r = api_->decode(context_, batch);
    }
    if (r != 0) {
        // Whatever the cache holds now is unknown: start clean, keep the model.
        api_->memoryClear(memory, true);
        for (auto& c : caches_) {
            c.clear();
        }
        throw LlamaStateError("llama_decode failed (" + std::to_string(r) + ")");
    }
    // Appended only after a successful decode, so the mirror never lists tokens that were not
    // evaluated.
    cache.insert(cache.end(), tokens, tokens + count);
}

// Prepares the sequence to hold the longest cached start of the prompt and returns its length, the
// index where decoding begins. A prompt of 10 tokens that is cached in full gives 9, so its last
// token is evaluated again.
int LlamaModelState::reusePrefix(const std::vector<llama_token>& prompt, int sequence) {
    // The last prompt token is always evaluated so that its logits exist.
    const int limit = static_cast<int>(prompt.size()) - 1;
    std::vector<llama_token>& own = caches_[static_cast<size_t>(sequence)];
    int reused = commonPrefix(own, prompt, limit);
    int donor = -1;
    for (int i = 0; i < static_cast<int>(caches_.size()); ++i) {
        if (i == sequence) {
            continue;
        }
        const int shared = commonPrefix(caches_[static_cast<size_t>(i)], prompt, limit);
        // Strictly greater, so on a tie the sequence keeps its own tokens and no copy is made.
        if (shared > reused) {
            donor = i;
            reused = shared;
        }
    }
    llama_memory_t memory = api_->getMemory(context_);
    if (donor >= 0) {
        // The sequence is emptied first so that its old cells do not share positions with the
        // copied ones. The donor keeps its tokens, and the range copied is 0 up to but not
        // including reused.
        api_->memorySeqRm(memory, sequence, -1, -1);
        api_->memorySeqCp(memory, donor, sequence, 0, reused);
        const auto& from = caches_[static_cast<size_t>(donor)];
        own.assign(from.begin(), from.begin() + reused);
    } else if (reused < static_cast<int>(own.size())) {
        // Some kinds of model memory cannot drop just a tail and refuse; the whole sequence is
        // then removed and the prompt is evaluated from its start.
        if (!api_->memorySeqRm(memory, sequence, reused, -1)) {
            api_->memorySeqRm(memory, sequence, -1, -1);
            reused = 0;
        }
        own.resize(static_cast<size_t>(reused));
    }
    return reused;
}

}  // namespace kestrova::llama
