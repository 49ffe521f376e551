/*
 * Loads shared libraries at run time with dlopen and fills tables of function pointers from them.
 * Both open functions take the same path: openLibrary yields an owning handle, bind looks up each
 * exported name and stores it in a typed member, and the first failure leaves its text in error
 * and returns an empty optional. The pointers in a returned object are valid only while its
 * handles stay open, so objects created through them must be freed first.
 */
#include "llama/llama_library.h"

namespace kestrova::testing {
namespace {

LibraryHandle openLibrary(const std::filesystem::path& path, std::string& error) {
    // RTLD_NOW resolves the library's undefined functions during the load, so an unresolved one
    // fails here and not at some later call. RTLD_LOCAL keeps its symbols out of the global scope,
    // so they are looked up through this handle.
    LibraryHandle handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!handle) {
        // dlerror may return null, which must not be assigned to a std::string, hence the fallback
        // text. Reading the message also clears it, so it is called once.
        const char* message = dlerror();
        error = message != nullptr ? message : "cannot open " + path.string();
    }
    return handle;
}

// Resolves name into fn; on failure records the loader's message and returns false.
template <typename Fn>
bool bind(void* handle, const char* name, Fn& fn, std::string& error) {
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr) {
        error = std::string("missing function ") + name;
        return false;
    }
    // Fn comes from the header's declaration, while dlsym matches the name alone, so the headers
    // compiled against must agree with the library loaded.
    fn = reinterpret_cast<Fn>(symbol);
    return true;
}

}  // namespace

std::optional<LlamaLibrary> LlamaLibrary::open(const std::filesystem::path& libDir,
                                               std::string& error) {
    LlamaLibrary lib;
    // libllama finds libggml beside itself through its own run path.
    lib.llama = openLibrary(libDir / KESTROVA_LLAMA_LIBRARY_FILE, error);
    if (!lib.llama) {
        return std::nullopt;
    }
    // If libllama has already brought in this same file, dlopen returns the loaded copy with its
    // reference count raised, so both share one ggml state.
    lib.ggml = openLibrary(libDir / "libggml.v0.4.0.so", error);
    if (!lib.ggml) {
        return std::nullopt;
    }
    void* l = lib.llama.get();
    // The chain stops at the first absent name, so error keeps that one: without llama_decode it
    // reads "missing function llama_decode".
    const bool bound =
        bind(lib.ggml.get(), "ggml_backend_load_all_from_path", lib.backendLoadAllFromPath,
             error) &&
        bind(l, "llama_log_set", lib.logSet, error) &&
        bind(l, "llama_backend_init", lib.backendInit, error) &&
        bind(l, "llama_backend_free", lib.backendFree, error) &&
        bind(l, "llama_model_default_params", lib.modelDefaultParams, error) &&
        bind(l, "llama_model_load_from_file", lib.modelLoadFromFile, error) &&
        bind(l, "llama_model_free", lib.modelFree, error) &&
        bind(l, "llama_model_get_vocab", lib.modelGetVocab, error) &&
        bind(l, "llama_vocab_n_tokens", lib.vocabNTokens, error) &&
        bind(l, "llama_vocab_is_eog", lib.vocabIsEog, error) &&
        bind(l, "llama_context_default_params", lib.contextDefaultParams, error) &&
        bind(l, "llama_init_from_model", lib.initFromModel, error) &&
        bind(l, "llama_free", lib.free, error) && bind(l, "llama_tokenize", lib.tokenize, error) &&
        bind(l, "llama_token_to_piece", lib.tokenToPiece, error) &&
        bind(l, "llama_batch_get_one", lib.batchGetOne, error) &&
        bind(l, "llama_decode", lib.decode, error) &&
        bind(l, "llama_sampler_chain_default_params", lib.samplerChainDefaultParams, error) &&
        bind(l, "llama_sampler_chain_init", lib.samplerChainInit, error) &&
        bind(l, "llama_sampler_chain_add", lib.samplerChainAdd, error) &&
        bind(l, "llama_sampler_init_greedy", lib.samplerInitGreedy, error) &&
        bind(l, "llama_sampler_sample", lib.samplerSample, error) &&
        bind(l, "llama_sampler_free", lib.samplerFree, error);
    if (!bound) {
        return std::nullopt;
    }
    return lib;
}

std::optional<GgufReader> GgufReader::open(const std::filesystem::path& libDir,
                                           std::string& error) {
    GgufReader r;
    r.ggmlBase = openLibrary(libDir / "libggml-base.so", error);
    if (!r.ggmlBase) {
        return std::nullopt;
    }
    void* h = r.ggmlBase.get();
    const bool bound = bind(h, "gguf_init_from_file", r.initFromFile, error) &&
                       bind(h, "gguf_free", r.free, error) &&
                       bind(h, "gguf_get_alignment", r.getAlignment, error) &&
                       bind(h, "gguf_get_data_offset", r.getDataOffset, error) &&
                       bind(h, "gguf_find_key", r.findKey, error) &&
                       bind(h, "gguf_get_val_str", r.getValStr, error) &&
                       bind(h, "gguf_get_val_u32", r.getValU32, error) &&
                       bind(h, "gguf_get_arr_n", r.getArrN, error) &&
                       bind(h, "gguf_get_arr_str", r.getArrStr, error) &&
                       bind(h, "gguf_get_n_tensors", r.getNTensors, error) &&
                       bind(h, "gguf_find_tensor", r.findTensor, error) &&
                       bind(h, "gguf_get_tensor_offset", r.getTensorOffset, error) &&
                       bind(h, "gguf_get_tensor_ne", r.getTensorNe, error) &&
                       bind(h, "gguf_get_tensor_type", r.getTensorType, error);
    // Returning here destroys r, whose handle closes the library again.
    if (!bound) {
        return std::nullopt;
    }
    return r;
}

}  // namespace kestrova::testing
