// The program's own binding of the llama.cpp and ggml libraries: every function the engine and the
// runtime probe call, resolved by name with dlopen/dlsym from one folder. The libraries are never
// linked, so a bundle without them reads as "not available" instead of failing to start.
#pragma once

#include <ggml-backend.h>
#include <ggml.h>
#include <llama.h>

#include <filesystem>
#include <memory>
#include <string>

namespace kestrova::llama {

struct LlamaApi {
    // Opens libllama (and through it ggml) from `libraryDirectory` and binds every function.
    // Throws LlamaException with the loader's reason when a library or a function is missing or
    // when the library is of another release than the headers this program was built with.
    static std::shared_ptr<const LlamaApi> open(const std::filesystem::path& libraryDirectory);

    // Keeps libllama open for as long as any copy of the binding lives. A copy with some
    // functions replaced is how tests put faults between the engine and the library.
    std::shared_ptr<void> handle;

    // ggml
    decltype(&::ggml_version) ggmlVersion = nullptr;
    decltype(&::ggml_backend_load_all_from_path) backendLoadAllFromPath = nullptr;
    decltype(&::ggml_backend_dev_count) devCount = nullptr;
    decltype(&::ggml_backend_dev_get) devGet = nullptr;
    decltype(&::ggml_backend_dev_type) devType = nullptr;
    decltype(&::ggml_backend_dev_memory) devMemory = nullptr;
    decltype(&::ggml_backend_dev_name) devName = nullptr;
    decltype(&::ggml_backend_dev_description) devDescription = nullptr;

    // llama
    decltype(&::llama_log_set) logSet = nullptr;
    decltype(&::llama_backend_init) backendInit = nullptr;
    decltype(&::llama_backend_free) backendFree = nullptr;
    decltype(&::llama_model_default_params) modelDefaultParams = nullptr;
    decltype(&::llama_model_load_from_file) modelLoadFromFile = nullptr;
    decltype(&::llama_model_free) modelFree = nullptr;
    decltype(&::llama_model_get_vocab) modelGetVocab = nullptr;
    decltype(&::llama_model_n_ctx_train) modelNCtxTrain = nullptr;
    decltype(&::llama_model_size) modelSize = nullptr;
    decltype(&::llama_model_n_embd_out) modelNEmbdOut = nullptr;
    decltype(&::llama_context_default_params) contextDefaultParams = nullptr;
    decltype(&::llama_init_from_model) initFromModel = nullptr;
    decltype(&::llama_free) free = nullptr;
    decltype(&::llama_n_ctx) nCtx = nullptr;
    decltype(&::llama_n_batch) nBatch = nullptr;
    decltype(&::llama_get_memory) getMemory = nullptr;
    decltype(&::llama_memory_clear) memoryClear = nullptr;
    decltype(&::llama_memory_seq_rm) memorySeqRm = nullptr;
    decltype(&::llama_memory_seq_cp) memorySeqCp = nullptr;
    decltype(&::llama_batch_init) batchInit = nullptr;
    decltype(&::llama_batch_free) batchFree = nullptr;
    decltype(&::llama_decode) decode = nullptr;
    decltype(&::llama_set_n_threads) setThreads = nullptr;
    decltype(&::llama_tokenize) tokenize = nullptr;
    decltype(&::llama_token_to_piece) tokenToPiece = nullptr;
    decltype(&::llama_vocab_is_eog) vocabIsEog = nullptr;
    decltype(&::llama_vocab_bos) vocabBos = nullptr;
    decltype(&::llama_vocab_eos) vocabEos = nullptr;
    decltype(&::llama_pooling_type) poolingType = nullptr;
    decltype(&::llama_get_embeddings_seq) getEmbeddingsSeq = nullptr;
    decltype(&::llama_sampler_chain_default_params) samplerChainDefaultParams = nullptr;
    decltype(&::llama_sampler_chain_init) samplerChainInit = nullptr;
    decltype(&::llama_sampler_chain_add) samplerChainAdd = nullptr;
    decltype(&::llama_sampler_init_top_k) samplerInitTopK = nullptr;
    decltype(&::llama_sampler_init_top_p) samplerInitTopP = nullptr;
    decltype(&::llama_sampler_init_min_p) samplerInitMinP = nullptr;
    decltype(&::llama_sampler_init_temp) samplerInitTemp = nullptr;
    decltype(&::llama_sampler_init_dist) samplerInitDist = nullptr;
    decltype(&::llama_sampler_sample) samplerSample = nullptr;
    decltype(&::llama_sampler_free) samplerFree = nullptr;
};

// The ggml release of the headers this program was built with ("0.23.0").
std::string expectedGgmlVersion();

}  // namespace kestrova::llama
