// Values the llama.cpp engine takes and yields: load options, the loaded model, sampling, the
// prompt (text with its template markers kept apart) and the events of one generation.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace kestrova::llama {

// Element type of the K and V caches; the value is ggml's type id.
enum class LlamaKvCacheType : int { f16 = 1 };

struct LlamaLoadOptions {
    std::string path;  // absolute path of the GGUF file
    int contextTokens = 0;
    LlamaKvCacheType kvType = LlamaKvCacheType::f16;
    int gpuLayers = 999;
    int batch = 512;  // logical and physical batch size
    bool flashAttention = true;
    int sequences = 1;  // KV-cache sequences the context holds
    // A context that yields one pooled vector per sequence (the model's pooling, mean when the
    // file names none) instead of next-token logits.
    bool embeddings = false;
};

struct LlamaLoadedModel {
    int contextTokens = 0;  // the window the library actually created
    int64_t modelBytes = 0;
    int64_t loadMs = 0;
    std::string device = "cpu";  // where the layers run: "gpu" or "cpu"
    int embeddingLength = 0;     // components of one pooled vector (embedding loads)
    bool operator==(const LlamaLoadedModel&) const = default;
};

struct LlamaSampling {
    double temperature = 0.0;
    int topK = 40;
    double topP = 0.95;
    double minP = 0.0;
    uint32_t seed = 4294967295u;  // the library's "random seed"
};

// One piece of a prompt. Only the chat template's own markers are `special`: their text may
// become control tokens. Everything else (note text, tool results, what the user typed) is
// tokenised as plain text, so "<|im_end|>" typed into a note stays text.
struct LlamaPromptPart {
    std::string text;
    bool special = false;
    bool operator==(const LlamaPromptPart&) const = default;
};

class LlamaPrompt {
  public:
    LlamaPrompt() = default;
    // A plain-text prompt: nothing in it is read as a control token.
    LlamaPrompt(std::string text) { appendText(std::move(text)); }  // NOLINT: implicit on purpose
    LlamaPrompt(const char* text) : LlamaPrompt(std::string(text)) {}

    LlamaPrompt& appendText(std::string text);
    LlamaPrompt& appendMarker(std::string marker);

    // Adjacent parts of the same kind are merged; empty parts are dropped.
    const std::vector<LlamaPromptPart>& parts() const { return parts_; }
    std::string text() const;
    bool empty() const { return parts_.empty(); }

  private:
    void append(std::string text, bool special);
    std::vector<LlamaPromptPart> parts_;
};

enum class LlamaStopReason { endOfTurn, length, contextFull, cancelled };

struct LlamaTextEvent {
    std::string text;  // whole UTF-8 characters only
};

struct LlamaDoneEvent {
    LlamaStopReason reason = LlamaStopReason::endOfTurn;
    int promptTokens = 0;
    int reusedTokens = 0;  // prompt tokens already cached for the sequence, not evaluated again
    int64_t readMs = 0;
    int generatedTokens = 0;
    int64_t generateMs = 0;
};

using LlamaEvent = std::variant<LlamaTextEvent, LlamaDoneEvent>;

}  // namespace kestrova::llama
