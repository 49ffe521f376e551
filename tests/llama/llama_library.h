// Test-side binding of the pinned llama.cpp release through dlopen: the handful of functions the
// plumbing tests call, resolved by name, and owners for every object they create. The library is
// never linked, so a bundle without it is "not available" rather than a start-up failure.
#pragma once

#include <dlfcn.h>
#include <ggml-backend.h>
#include <gguf.h>
#include <llama.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace kestrova::testing {

struct DlCloser {
    void operator()(void* handle) const {
        if (handle != nullptr) {
            dlclose(handle);
        }
    }
};
using LibraryHandle = std::unique_ptr<void, DlCloser>;

// Owner of a llama.cpp object, freed through the function the library exports for it.
template <typename T>
using LlamaOwned = std::unique_ptr<T, void (*)(T*)>;

struct LlamaLibrary {
    // Opens libllama and libggml from libDir; std::nullopt with the loader's message in error
    // when either library or one of the functions is missing.
    static std::optional<LlamaLibrary> open(const std::filesystem::path& libDir,
                                            std::string& error);

    LibraryHandle llama;
    LibraryHandle ggml;

    decltype(&::ggml_backend_load_all_from_path) backendLoadAllFromPath = nullptr;
    decltype(&::llama_log_set) logSet = nullptr;
    decltype(&::llama_backend_init) backendInit = nullptr;
    decltype(&::llama_backend_free) backendFree = nullptr;
    decltype(&::llama_model_default_params) modelDefaultParams = nullptr;
    decltype(&::llama_model_load_from_file) modelLoadFromFile = nullptr;
    decltype(&::llama_model_free) modelFree = nullptr;
    decltype(&::llama_model_get_vocab) modelGetVocab = nullptr;
    decltype(&::llama_vocab_n_tokens) vocabNTokens = nullptr;
    decltype(&::llama_vocab_is_eog) vocabIsEog = nullptr;
    decltype(&::llama_context_default_params) contextDefaultParams = nullptr;
    decltype(&::llama_init_from_model) initFromModel = nullptr;
    decltype(&::llama_free) free = nullptr;
    decltype(&::llama_tokenize) tokenize = nullptr;
    decltype(&::llama_token_to_piece) tokenToPiece = nullptr;
    decltype(&::llama_batch_get_one) batchGetOne = nullptr;
    decltype(&::llama_decode) decode = nullptr;
    decltype(&::llama_sampler_chain_default_params) samplerChainDefaultParams = nullptr;
    decltype(&::llama_sampler_chain_init) samplerChainInit = nullptr;
    decltype(&::llama_sampler_chain_add) samplerChainAdd = nullptr;
    decltype(&::llama_sampler_init_greedy) samplerInitGreedy = nullptr;
    decltype(&::llama_sampler_sample) samplerSample = nullptr;
    decltype(&::llama_sampler_free) samplerFree = nullptr;
};

// ggml's own GGUF reader, used to check files written by our generator.
struct GgufReader {
    static std::optional<GgufReader> open(const std::filesystem::path& libDir, std::string& error);

    LibraryHandle ggmlBase;
    decltype(&::gguf_init_from_file) initFromFile = nullptr;
    decltype(&::gguf_free) free = nullptr;
    decltype(&::gguf_get_alignment) getAlignment = nullptr;
    decltype(&::gguf_get_data_offset) getDataOffset = nullptr;
    decltype(&::gguf_find_key) findKey = nullptr;
    decltype(&::gguf_get_val_str) getValStr = nullptr;
    decltype(&::gguf_get_val_u32) getValU32 = nullptr;
    decltype(&::gguf_get_arr_n) getArrN = nullptr;
    decltype(&::gguf_get_arr_str) getArrStr = nullptr;
    decltype(&::gguf_get_n_tensors) getNTensors = nullptr;
    decltype(&::gguf_find_tensor) findTensor = nullptr;
    decltype(&::gguf_get_tensor_offset) getTensorOffset = nullptr;
    decltype(&::gguf_get_tensor_ne) getTensorNe = nullptr;
    decltype(&::gguf_get_tensor_type) getTensorType = nullptr;
};

}  // namespace kestrova::testing
