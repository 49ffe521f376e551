/*
 * Builds the llama.cpp runtime and the tiny model file on first use and keeps both in function
 * statics, so the tests of one program share them. Timed waits run as a task on the main loop,
 * which lets other posted work proceed meanwhile.
 */
#include "embeddings/embedding_test_support.h"
#include "support/test_paths.h"

#include <unistd.h>

#include "core/async/timer.h"
#include "gguf_gen/gguf_writer.h"

namespace kestrova::testing {

llama::LlamaRuntime& embeddingBundleRuntime() {
    static llama::LlamaRuntime runtime(std::filesystem::path(KESTROVA_BUNDLE_DIR) / "lib");
    return runtime;
}

namespace {

// Written once per program and removed when the program ends.
struct TinyEmbeddingFile {
    std::filesystem::path path;
    // The process id in the name keeps test programs that run side by side from writing the same
    // file.
    TinyEmbeddingFile()
        : path(std::filesystem::temp_directory_path() /
               ("kestrova-tiny-embedding-" + std::to_string(::getpid()) + ".gguf")) {
        gguf::writeTinyLlamaModel(path, gguf::tinyEmbeddingModelOptions());
    }
    ~TinyEmbeddingFile() {
        // The overload with an error code does not throw, which matters inside a destructor.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

}  // namespace

const std::filesystem::path& tinyEmbeddingModel() {
    static const TinyEmbeddingFile file;
    return file.path;
}

namespace {
Task<void> sleepOnLoop(int ms) {
    co_await delay(std::chrono::milliseconds(ms));
}
}  // namespace

void pumpFor(int ms) {
    runUntilComplete(sleepOnLoop(ms));
}

}  // namespace kestrova::testing
