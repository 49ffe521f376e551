// The typo read of the keyword search: the words of the notes' full-text index that start like a
// query word, read through FTS5's vocabulary table, and the closest of them.
#include "core/text/utf.h"
#include "features/ai/retrieval/services/ai_retrieval_index_repository.h"
#include "features/ai/retrieval/services/index_store_session.h"
#include "features/ai/retrieval/services/retrieval_rows.h"
#include "features/ai/retrieval/services/search_scoring.h"

namespace kestrova::retrieval {

Task<std::vector<std::optional<std::string>>> AiRetrievalIndexRepository::typoCorrections(
    std::vector<std::string> words) {
    auto pending = db_.run([words = std::move(words)](db::Session& s) {
        std::vector<std::optional<std::string>> out(words.size());
        // A connection's own view of the index's words: temporary, so nothing is stored and
        // the schema stays as it is.
        s.execute(
            "CREATE VIRTUAL TABLE IF NOT EXISTS temp.thoughts_fts_words USING "
            "fts5vocab(main, thoughts_fts, row)");
        for (std::size_t i = 0; i < words.size(); ++i) {
            const std::string& word = words[i];
            if (word.empty() || allowedTypos(text::utf16Length(word)) == 0) {
                continue;
            }
            // Words that share the first character: the vocabulary reads that range from its
            // index instead of every word (a first letter is seldom the mistyped one).
            const std::size_t first = text::decodeUtf8At(word, 0).size;
            const std::string from = word.substr(0, first);
            const std::string to = from + "\xF4\x8F\xBF\xBF";
            std::vector<std::pair<std::string, std::int64_t>> candidates;
            s.selectEach(
                "SELECT term, doc FROM temp.thoughts_fts_words WHERE term >= ? AND "
                "term <= ?",
                {from, to}, [&candidates](const db::ResultRow& row) {
                    candidates.emplace_back(rows::text(row, "term"), rows::integer(row, "doc"));
                });
            out[i] = closestWord(word, candidates);
        }
        return out;
    });
    co_return co_await std::move(pending);
}

}  // namespace kestrova::retrieval
