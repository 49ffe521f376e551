// The messages between LlamaEngine and its worker thread: one request per operation, tagged with
// the engine's id, and the replies the worker sends back for it, in order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "kestro_llama/llama_types.h"

namespace kestrova::llama {

struct LoadRequest {
    std::string path;
    int contextTokens = 0;
    int kvType = 1;  // ggml type id of the K and V caches
    int gpuLayers = 0;
    int batch = 512;
    int flashAttention = 1;
    int sequences = 1;
    int threads = 1;
    int embeddings = 0;
};

struct GenerateRequest {
    LlamaPrompt prompt;
    int maxTokens = 0;
    double temperature = 0.0;
    int topK = 40;
    double topP = 0.95;
    double minP = 0.0;
    uint32_t seed = 4294967295u;
    int sequence = 0;
    // Compute threads for this generation; 0 keeps those of the load.
    int threads = 0;
};

struct CountRequest {
    LlamaPrompt text;
};
// One token list per text; each text is one sequence of the embedding context.
struct EmbedRequest {
    std::vector<std::vector<int32_t>> tokens;
};
struct UnloadRequest {};
struct DisposeRequest {};

using LlamaRequestBody = std::variant<LoadRequest, GenerateRequest, CountRequest, EmbedRequest,
                                      UnloadRequest, DisposeRequest>;

struct LlamaRequest {
    uint64_t id = 0;
    LlamaRequestBody body;
};

struct LoadedReply {
    int contextTokens = 0;
    int trainedContextTokens = 0;
    int64_t modelBytes = 0;
    int64_t loadMs = 0;
    std::string device = "cpu";
    int embeddingLength = 0;
};
struct PieceReply {
    std::string text;
};
struct DoneReply {
    std::string stop;  // "eog", "length", "context" or "cancelled"
    int promptTokens = 0;
    int reusedTokens = 0;
    int64_t readMs = 0;
    int generatedTokens = 0;
    int64_t generateMs = 0;
};
struct CountReply {
    int tokens = 0;
};
// Pooled, L2-normalised vectors in the order of the request's token lists.
struct EmbedReply {
    std::vector<std::vector<float>> vectors;
};
struct OkReply {};
struct ErrorReply {
    std::string message;
};

using LlamaReplyBody =
    std::variant<LoadedReply, PieceReply, DoneReply, CountReply, EmbedReply, OkReply, ErrorReply>;

struct LlamaReply {
    uint64_t id = 0;
    LlamaReplyBody body;
};

// Called on the worker thread for every reply.
using LlamaReplySink = std::function<void(LlamaReply)>;

}  // namespace kestrova::llama
