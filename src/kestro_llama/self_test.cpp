/*
 * Loads a model, generates a short text from a fixed prompt and gathers the figures in a JSON
 * report whose `ok` decides the exit status. runLlamaSelfTest() reads the environment variable and
 * drives the coroutine; buildLlamaSelfTestReport() describes the runtime, starts an engine, hands
 * it to exercise() and then disposes of it. Members are added as each step is reached, so a
 * failure leaves the earlier ones in place beside "error".
 */
#include "kestro_llama/self_test.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <utility>
#include <variant>

#include "core/async/run_until_complete.h"
#include "core/async/stream_iterator.h"
#include "core/log/debug_log.h"
#include "core/platform/atomic_file.h"
#include "kestro_llama/llama_engine.h"

namespace kestrova::llama {
namespace {

const LlamaLoadOptions kSelfTestLoad{.path = {},
                                     .contextTokens = 256,
                                     .kvType = LlamaKvCacheType::f16,
                                     .gpuLayers = 999,
                                     .batch = 512,
                                     .flashAttention = true,
                                     .sequences = 1};
const LlamaSampling kSelfTestSampling{
    .temperature = 0.0, .topK = 40, .topP = 0.95, .minP = 0.0, .seed = 4294967295u};
constexpr const char* kSelfTestPrompt = "Once upon a time";
constexpr int kSelfTestTokens = 8;

// Load, generate and note the figures; the engine is disposed by the caller.
Task<void> exercise(std::shared_ptr<LlamaEngine> engine, std::string modelPath,
                    LlamaSelfTestReport* report) {
    // The path goes into a copy; the shared constant keeps its empty one.
    LlamaLoadOptions options = kSelfTestLoad;
    options.path = std::move(modelPath);
    auto loading = engine->load(std::move(options));
    const LlamaLoadedModel model = co_await std::move(loading);
    report->json["loadMs"] = model.loadMs;

    std::string text;
    // Stays empty when the stream ends without a done event, which counts as a failed test even
    // though nothing threw.
    std::optional<LlamaDoneEvent> done;
    auto events =
        engine->generate(kSelfTestPrompt, kSelfTestTokens, kSelfTestSampling, 0).iterator();
    while (co_await events.moveNext()) {
        const LlamaEvent& event = events.current();
        if (const auto* piece = std::get_if<LlamaTextEvent>(&event)) {
            text += piece->text;
        } else {
            // The event variant has just two alternatives, so what is not text must be the done
            // event.
            done = std::get<LlamaDoneEvent>(event);
            report->json["generatedTokens"] = done->generatedTokens;
            report->json["generateMs"] = done->generateMs;
        }
    }
    // Reached only when the stream ends normally: an exception midway leaves "text" out of the
    // report and `ok` at false.
    report->json["text"] = text;
    // A done event with 8 generated tokens passes; one with 0 fails.
    report->ok = done.has_value() && done->generatedTokens > 0;
}

}  // namespace

Task<LlamaSelfTestReport> buildLlamaSelfTestReport(std::string modelPath, LlamaRuntime* runtime) {
    LlamaSelfTestReport report;
    // Set before the steps that can fail, so a report of a failure still names the model.
    report.json["model"] = modelPath;
    std::exception_ptr failure;
    try {
        report.json["available"] = runtime->available();
        report.json["backendDirectory"] = runtime->libraryDirectory().string();
        report.json["processors"] = processorCount();
        report.json["hostThreads"] = hostThreads();
        auto listing = runtime->listGpus();
        const std::vector<LlamaGpu> gpus = co_await std::move(listing);
        auto names = nlohmann::ordered_json::array();
        for (const LlamaGpu& gpu : gpus) {
            names.push_back(gpu.toString());
        }
        report.json["gpus"] = std::move(names);

        auto starting = LlamaEngine::start(*runtime);
        std::shared_ptr<LlamaEngine> engine = co_await std::move(starting);
        // A coroutine may not co_await inside a catch handler, so the exception is parked here and
        // the engine is disposed of after the handler has ended.
        std::exception_ptr runFailure;
        try {
            auto run = exercise(engine, modelPath, &report);
            co_await std::move(run);
        } catch (...) {
            runFailure = std::current_exception();
        }
        if (runFailure) {
            // Disposing on the way out must not hide the failure that got us here.
            try {
                auto disposing = engine->dispose();
                co_await std::move(disposing);
            } catch (...) {
            }
            // Passes the original failure to the outer handler, which puts it in the report.
            std::rethrow_exception(runFailure);
        }
        try {
            auto disposing = engine->dispose();
            co_await std::move(disposing);
        } catch (...) {
            // After a completed run, a failure to dispose is noted but leaves `ok` as exercise()
            // set it, so a report can hold both "error" and a true "ok".
            report.json["error"] = describeError(std::current_exception());
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        report.json["error"] = describeError(failure);
        report.ok = false;
    }
    // Added last, once `ok` has its final value.
    report.json["ok"] = report.ok;
    co_return report;
}

// Invalid bytes are written as replacement characters, where the JSON library's default handler
// would throw.
std::string encodeLlamaSelfTestReport(const LlamaSelfTestReport& report) {
    // A model path that is not UTF-8 must not stop the report.
    return report.json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<int> runLlamaSelfTest() {
    const char* value = std::getenv(kLlamaSelfTestVariable);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    // Copied at once, since later changes to the environment may invalidate the pointer getenv()
    // returned.
    const std::string modelPath = value;
    const LlamaSelfTestReport report =
        runUntilComplete(buildLlamaSelfTestReport(modelPath, &LlamaRuntime::shared()));
    const std::string encoded = encodeLlamaSelfTestReport(report);
    std::fwrite(encoded.data(), 1, encoded.size(), stdout);
    std::fputc('\n', stdout);
    // Flushed before the file is attempted, so the printed report does not wait on that write.
    std::fflush(stdout);
    try {
        writeFileAtomically(modelPath + ".selftest.json", encoded, 0644);
    } catch (...) {
        // The printed report is the one that matters; the file is a convenience.
    }
    return report.ok ? 0 : 1;
}

}  // namespace kestrova::llama
