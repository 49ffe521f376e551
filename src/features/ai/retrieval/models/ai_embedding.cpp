#include "features/ai/retrieval/models/ai_embedding.h"

#include "core/text/search_text.h"
#include "core/text/utf.h"

namespace kestrova::retrieval {

const AiEmbeddingSpace& currentEmbeddingSpace() {
    // The GGUF search model run by llama.cpp; its own id keeps its vectors apart from any other
    // model's. Never destroyed: an index job can still be on the database worker when the
    // process exits.
    static const AiEmbeddingSpace& space = *new AiEmbeddingSpace{
        "embeddinggemma-gguf-q8-768-r1", "embeddinggemma-gguf-q8", 768, 512, 1};
    return space;
}

Task<AiEmbeddingSpace> NoopAiEmbeddingService::resolveSpace() {
    co_return currentEmbeddingSpace();
}

Task<bool> NoopAiEmbeddingService::isReady() {
    co_return false;
}

Task<std::vector<AiEmbeddingResult>> NoopAiEmbeddingService::embedTexts(
    std::vector<std::string> /*texts*/, AiEmbeddingTask /*task*/) {
    co_return std::vector<AiEmbeddingResult>{};
}

Task<std::vector<float>> NoopAiEmbeddingService::embedQuery(std::string /*text*/,
                                                            AiEmbeddingTask /*task*/) {
    co_return std::vector<float>{};
}

std::string documentHead(const std::optional<std::string>& title) {
    std::string t = search::collapseWhitespace(title.value_or(""));
    if (text::utf16Length(t) > 200) {
        t = text::utf16Substring(t, 0, 200);
    }
    return "title: " + (t.empty() ? std::string("none") : t) + " | text: ";
}

}  // namespace kestrova::retrieval
