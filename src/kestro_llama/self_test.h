// The start-up self-test of the on-device model: with "KESTROVA_LLAMA_SELF_TEST" naming a GGUF
// file, the program loads it, generates a few tokens, prints a JSON report, writes it beside the
// model as "<model>.selftest.json" and ends with 0 when tokens came out, else 1. Headless.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "core/async/task.h"
#include "kestro_llama/llama_runtime.h"

namespace kestrova::llama {

inline constexpr const char* kLlamaSelfTestVariable = "KESTROVA_LLAMA_SELF_TEST";

struct LlamaSelfTestReport {
    nlohmann::ordered_json json;  // members in report order; unreached ones absent
    bool ok = false;
};

// Runs the self-test against `modelPath` with the runtime's library (never throws: failures are
// in the report).
Task<LlamaSelfTestReport> buildLlamaSelfTestReport(std::string modelPath, LlamaRuntime* runtime);

// The report as printed: two-space indented JSON.
std::string encodeLlamaSelfTestReport(const LlamaSelfTestReport& report);

// Main thread, before any interface exists. Without the variable (or with it empty) returns
// nullopt and start-up goes on; otherwise runs the self-test on the shared runtime, prints the
// report and a line break to standard output, writes the file beside the model (a failure to
// write is ignored) and returns the exit status for the process.
std::optional<int> runLlamaSelfTest();

}  // namespace kestrova::llama
