// End-to-end check that the bundled llama.cpp release loads at run time and generates text from
// a model our own generator wrote: dlopen, CPU backends, model, context, tokenize, decode, greedy
// sampling, then everything freed in reverse order.
#include <gtest/gtest.h>
#include "support/test_paths.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gguf_gen/gguf_writer.h"
#include "llama/llama_library.h"
#include "support/temp_dir.h"

namespace kestrova::testing {
namespace {

const std::filesystem::path kBundleLib = std::filesystem::path(KESTROVA_BUNDLE_DIR) / "lib";

// Keeps the run quiet; warnings and errors still reach the test log.
void quietLog(ggml_log_level level, const char* text, void*) {
    if (level == GGML_LOG_LEVEL_WARN || level == GGML_LOG_LEVEL_ERROR ||
        std::getenv("KESTROVA_LLAMA_LOG") != nullptr) {
        std::fputs(text, stderr);
    }
}

TEST(LlamaPlumbing, MissingLibraryIsNotAvailable) {
    TempDir dir;
    std::string error;
    const auto lib = LlamaLibrary::open(dir.path() / "no-such-lib", error);
    EXPECT_FALSE(lib.has_value());
    EXPECT_NE(error.find(KESTROVA_LLAMA_LIBRARY_FILE), std::string::npos) << error;
}

TEST(LlamaPlumbing, GeneratesTokensFromTinyModel) {
    std::string error;
    auto lib = LlamaLibrary::open(kBundleLib, error);
    ASSERT_TRUE(lib.has_value()) << error;
    lib->logSet(quietLog, nullptr);
    // The release ships its CPU code as per-microarchitecture plug-ins; ggml picks the best one.
    lib->backendLoadAllFromPath(kBundleLib.c_str());
    lib->backendInit();

    TempDir dir;
    const auto modelPath = dir.path() / "tiny.gguf";
    gguf::writeTinyLlamaModel(modelPath, {.seed = 42});

    {
        llama_model_params modelParams = lib->modelDefaultParams();
        modelParams.n_gpu_layers = 0;
        LlamaOwned<llama_model> model(lib->modelLoadFromFile(modelPath.c_str(), modelParams),
                                      lib->modelFree);
        ASSERT_NE(model, nullptr);
        const llama_vocab* vocab = lib->modelGetVocab(model.get());
        const int32_t vocabSize = lib->vocabNTokens(vocab);
        EXPECT_EQ(vocabSize, 768);

        llama_context_params contextParams = lib->contextDefaultParams();
        contextParams.n_ctx = 64;
        contextParams.n_batch = 64;
        contextParams.n_ubatch = 64;
        contextParams.n_threads = 2;
        contextParams.n_threads_batch = 2;
        LlamaOwned<llama_context> context(lib->initFromModel(model.get(), contextParams),
                                          lib->free);
        ASSERT_NE(context, nullptr);

        const std::string prompt = "the cat sat on the mat";
        std::vector<llama_token> tokens(64);
        const int32_t count =
            lib->tokenize(vocab, prompt.c_str(), static_cast<int32_t>(prompt.size()), tokens.data(),
                          static_cast<int32_t>(tokens.size()), true, false);
        ASSERT_GT(count, 1);
        tokens.resize(count);
        EXPECT_EQ(tokens.front(), 1);  // <s> added: the vocabulary asks for it

        // Whole words of the vocabulary come back as single pieces.
        char piece[32];
        const int32_t pieceLength =
            lib->tokenToPiece(vocab, tokens[1], piece, sizeof piece, 0, false);
        ASSERT_GT(pieceLength, 0);
        EXPECT_EQ(std::string(piece, pieceLength), " the");

        LlamaOwned<llama_sampler> sampler(lib->samplerChainInit(lib->samplerChainDefaultParams()),
                                          lib->samplerFree);
        ASSERT_NE(sampler, nullptr);
        lib->samplerChainAdd(sampler.get(), lib->samplerInitGreedy());  // the chain owns it

        ASSERT_EQ(lib->decode(context.get(), lib->batchGetOne(tokens.data(), count)), 0);
        std::vector<llama_token> generated;
        for (int i = 0; i < 4; ++i) {
            llama_token next = lib->samplerSample(sampler.get(), context.get(), -1);
            ASSERT_GE(next, 0);
            ASSERT_LT(next, vocabSize);
            generated.push_back(next);
            if (lib->vocabIsEog(vocab, next)) {
                break;
            }
            ASSERT_EQ(lib->decode(context.get(), lib->batchGetOne(&next, 1)), 0);
        }
        EXPECT_FALSE(generated.empty());
    }
    lib->backendFree();
}

}  // namespace
}  // namespace kestrova::testing
