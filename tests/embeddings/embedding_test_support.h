// Shared pieces of the search-model tests: the bundle's llama.cpp runtime, the tiny embedding
// model written once per program, and driving a task to its end on the main loop.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "core/async/run_until_complete.h"
#include "kestro_llama/llama_runtime.h"

namespace kestrova::testing {

llama::LlamaRuntime& embeddingBundleRuntime();
// The tiny embedding model (768 wide, mean pooling), written on first use.
const std::filesystem::path& tinyEmbeddingModel();

template <typename T>
T await(Task<T> task) {
    return runUntilComplete(std::move(task));
}

// Lets the main loop run for `ms` (work posted to it, replies of worker threads).
void pumpFor(int ms);

}  // namespace kestrova::testing
