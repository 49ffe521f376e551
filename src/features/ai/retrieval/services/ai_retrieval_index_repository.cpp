/*
 * Sets up the repository, collects the keys of changed chunks and joins the search words of
 * several texts into one string without repeats.
 */
#include "features/ai/retrieval/services/ai_retrieval_index_repository.h"

#include <unordered_set>

#include "core/text/search_text.h"
#include "core/text/whitespace.h"

namespace kestrova::retrieval {

AiRetrievalIndexRepository::AiRetrievalIndexRepository(db::Database& database,
                                                       bool semanticEmbeddingsEnabled, Clock clock)
    : db_(database), enabled_(semanticEmbeddingsEnabled), clock_(std::move(clock)) {}

AiRetrievalIndexRepository::~AiRetrievalIndexRepository() = default;

// The set absorbs duplicates, so a key noted twice is held once; nothing is removed here.
void AiRetrievalIndexRepository::noteChanged(const std::vector<std::string>& chunkKeys) {
    changedChunks_.insert(chunkKeys.begin(), chunkKeys.end());
}

std::string retrievalKeywords(const std::vector<std::optional<std::string>>& texts) {
    std::string out;
    std::unordered_set<std::string> seen;
    for (const auto& t : texts) {
        if (!t || text::trim(*t).empty()) {
            continue;
        }
        // `seen` spans all the texts: if one yields red, fox and the next fox, den, the result is
        // "red fox den".
        for (auto& word : search::searchKeywords(*t)) {
            if (seen.insert(word).second) {
                if (!out.empty()) {
                    out += ' ';
                }
                out += word;
            }
        }
    }
    return out;
}

}  // namespace kestrova::retrieval
