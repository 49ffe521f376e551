/*
 * Opens libllama from a given folder and fills a table of function pointers that callers share
 * read-only. The table owns the library handle from the moment it is opened, so a throw at any
 * later step closes the library again. The ggml release is compared before the other functions are
 * bound, and the log filter goes in last. A caller therefore gets a fully bound table or an
 * exception.
 */
#include "kestro_llama/llama_api.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "kestro_llama/llama_exception.h"

namespace kestrova::llama {
namespace {

// The library writes its load progress to standard error; only warnings and errors are worth
// keeping, and every line when a developer asks for them.
void filteredLog(ggml_log_level level, const char* text, void*) {
    // Looked up once, on the first message; the variable only has to exist, whatever its value.
    static const bool verbose = std::getenv("KESTROVA_LLAMA_LOG") != nullptr;
    if (verbose || level == GGML_LOG_LEVEL_ERROR) {
        std::fputs(text, stderr);
    }
}

// Turns a symbol name into a typed pointer, with the type deduced from the field passed in. Since
// dlsym returns void*, the compiler cannot notice a name paired with the wrong field, so each pair
// has to be matched by hand. The handle is borrowed, not owned.
class Binder {
  public:
    explicit Binder(void* handle) : handle_(handle) {}

    template <typename Fn>
    void operator()(const char* name, Fn& fn) {
        void* symbol = dlsym(handle_, name);
        if (symbol == nullptr) {
            throw LlamaException(std::string("missing function ") + name);
        }
        fn = reinterpret_cast<Fn>(symbol);
    }

  private:
    void* handle_;
};

}  // namespace

std::string expectedGgmlVersion() {
    return KESTROVA_GGML_VERSION;
}

std::shared_ptr<const LlamaApi> LlamaApi::open(const std::filesystem::path& libraryDirectory) {
    const std::filesystem::path file = libraryDirectory / KESTROVA_LLAMA_LIBRARY_FILE;
    auto api = std::make_shared<LlamaApi>();
    // libllama finds its ggml libraries beside itself through its own run path, and dlsym on its
    // handle also searches them.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW makes unresolved functions fail here and not at their first call. dlerror is read
    // once into a variable, because reading it clears the message.
    if (handle == nullptr) {
        const char* reason = dlerror();
        throw LlamaException(reason != nullptr ? reason : "cannot open " + file.string());
    }
    // Ownership moves before the first bind, so a missing function or a wrong release unloads the
    // library as the exception destroys the table.
    api->handle = std::shared_ptr<void>(handle, [](void* h) { dlclose(h); });
    Binder bind(handle);
    bind("ggml_version", api->ggmlVersion);
    const char* version = api->ggmlVersion();
    // The text must match exactly, so even a differing patch number is refused. The other
    // functions are called with the struct layouts of the build's headers, and dlsym could not
    // reveal a layout that differs.
    if (version == nullptr || expectedGgmlVersion() != version) {
        throw LlamaException("ggml " + std::string(version != nullptr ? version : "?") +
                             " is not the release this program was built for (" +
                             expectedGgmlVersion() + ")");
    }
    // The order of these bindings is free, as none of the functions is called before all are
    // bound.
    bind("ggml_backend_load_all_from_path", api->backendLoadAllFromPath);
    bind("ggml_backend_dev_count", api->devCount);
    bind("ggml_backend_dev_get", api->devGet);
    bind("ggml_backend_dev_type", api->devType);
    bind("ggml_backend_dev_memory", api->devMemory);
    bind("ggml_backend_dev_name", api->devName);
    bind("ggml_backend_dev_description", api->devDescription);
    bind("llama_log_set", api->logSet);
    bind("llama_backend_init", api->backendInit);
    bind("llama_backend_free", api->backendFree);
    bind("llama_model_default_params", api->modelDefaultParams);
    bind("llama_model_load_from_file", api->modelLoadFromFile);
    bind("llama_model_free", api->modelFree);
    bind("llama_model_get_vocab", api->modelGetVocab);
    bind("llama_model_n_ctx_train", api->modelNCtxTrain);
    bind("llama_model_size", api->modelSize);
    bind("llama_model_n_embd_out", api->modelNEmbdOut);
    bind("llama_context_default_params", api->contextDefaultParams);
    bind("llama_init_from_model", api->initFromModel);
    bind("llama_free", api->free);
    bind("llama_n_ctx", api->nCtx);
    bind("llama_n_batch", api->nBatch);
    bind("llama_get_memory", api->getMemory);
    bind("llama_memory_clear", api->memoryClear);
    bind("llama_memory_seq_rm", api->memorySeqRm);
    bind("llama_memory_seq_cp", api->memorySeqCp);
    bind("llama_batch_init", api->batchInit);
    bind("llama_batch_free", api->batchFree);
    bind("llama_decode", api->decode);
    bind("llama_set_n_threads", api->setThreads);
    bind("llama_tokenize", api->tokenize);
    bind("llama_token_to_piece", api->tokenToPiece);
    bind("llama_vocab_is_eog", api->vocabIsEog);
    bind("llama_vocab_bos", api->vocabBos);
    bind("llama_vocab_eos", api->vocabEos);
    bind("llama_pooling_type", api->poolingType);
    bind("llama_get_embeddings_seq", api->getEmbeddingsSeq);
    bind("llama_sampler_chain_default_params", api->samplerChainDefaultParams);
    bind("llama_sampler_chain_init", api->samplerChainInit);
    bind("llama_sampler_chain_add", api->samplerChainAdd);
    bind("llama_sampler_init_top_k", api->samplerInitTopK);
    bind("llama_sampler_init_top_p", api->samplerInitTopP);
    bind("llama_sampler_init_min_p", api->samplerInitMinP);
    bind("llama_sampler_init_temp", api->samplerInitTemp);
    bind("llama_sampler_init_dist", api->samplerInitDist);
    bind("llama_sampler_sample", api->samplerSample);
    bind("llama_sampler_free", api->samplerFree);
    // Set before the table is handed out, so model loads made through it already log through the
    // filter.
    api->logSet(filteredLog, nullptr);
    return api;
}

}  // namespace kestrova::llama
