// Shared pieces of the engine tests: the runtime over the bundle's library, small models with
// predictable output, a fault-injecting copy of the binding, and helpers that drive the main loop.
#pragma once

#include <gtest/gtest.h>
#include "support/test_paths.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/run_until_complete.h"
#include "core/async/stream.h"
#include "kestro_llama/llama_engine.h"
#include "kestro_llama/llama_runtime.h"

namespace kestrova::testing {

const std::filesystem::path kBundleLib = std::filesystem::path(KESTROVA_BUNDLE_DIR) / "lib";

// One runtime over the bundle for the whole program, as the application has one.
llama::LlamaRuntime& bundleRuntime();

// Token id of a piece of the tiny vocabulary ("\u2581the", "<0xC3>", "</s>").
int tinyToken(const std::string& piece);

// Writes a model whose greedy output is fixed: the token after `from` is always `to`, and after
// any other token "\u2581the". Pieces are vocabulary entries.
void writeChainModel(const std::filesystem::path& path,
                     const std::vector<std::pair<std::string, std::string>>& transitions);

struct Collected {
    std::string text;
    std::vector<std::string> pieces;
    std::optional<llama::LlamaDoneEvent> done;
    std::string error;  // the stream error's message, empty when none
};

// Reads the whole stream on the main loop.
Collected collect(Stream<llama::LlamaEvent> stream);

Task<std::shared_ptr<llama::LlamaEngine>> startEngine(llama::LlamaRuntime* runtime);

// Runs the task's coroutine to its end on the main loop and returns its value or rethrows.
template <typename T>
T await(Task<T> task) {
    return runUntilComplete(std::move(task));
}

// A copy of the bundle's binding whose decode and sequence removal go through the hooks below,
// so tests can fill the KV cache on demand, slow decoding down and see evictions.
struct FaultHooks {
    std::atomic<int> fullDecodes{0};    // the next this many decodes answer 1 (no KV slot)
    std::atomic<int> decodeDelayMs{0};  // each decode first sleeps this long
    std::vector<int> removed;           // sequences whose positions were all removed, in order
    std::vector<std::pair<int, int>> copies;  // (from, to) of every sequence copy
};
FaultHooks& faultHooks();  // reset by faultyRuntime()
llama::LlamaRuntime& faultyRuntime();

}  // namespace kestrova::testing
