/*
 * Builds the indexed text of a retrieval entry, hashes it with white space normalised, and fills
 * in missing hashes page by page. The repair passes each row's title and content through the
 * builder and then the hash function, so a change to either alters the hashes it stores. An empty
 * string stands for "no hash" throughout: the hash function returns it for blank text and on
 * failure, and the repair query selects by it.
 */
#include "db/migration/retrieval_content_hash.h"

#include <openssl/evp.h>

#include "core/log/debug_log.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "db/query/session.h"

namespace kestrova::db {

std::string buildRetrievalEmbeddingText(std::string_view text,
                                        const std::optional<std::string>& heading) {
    const std::string_view body = text::trim(text);
    const std::string_view title = heading ? text::trim(*heading) : std::string_view();
    if (title.empty()) {
        return std::string(body);
    }
    std::string joined(title);
    joined += "\n\n";
    joined += body;
    return joined;
}

std::string computeRetrievalContentHash(std::string_view text) noexcept {
    try {
        const std::string_view trimmed = text::jsTrim(text);
        std::string collapsed;
        collapsed.reserve(trimmed.size());
        bool inSpace = false;
        for (std::size_t i = 0; i < trimmed.size();) {
            const text::DecodedCodePoint cp = text::decodeUtf8At(trimmed, i);
            if (text::isJsWhitespace(cp.codePoint)) {
                inSpace = true;
            } else {
                // A run of white space is written as one space only once a further character
                // follows, so a trailing run adds nothing. "Plan\n\nbuy  milk" becomes "Plan buy
                // milk".
                if (inSpace) {
                    collapsed += ' ';
                    inSpace = false;
                }
                collapsed.append(trimmed.substr(i, cp.size));
            }
            i += cp.size;
        }
        if (collapsed.empty()) {
            return {};
        }
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (EVP_Digest(collapsed.data(), collapsed.size(), digest, &length, EVP_sha256(),
                       nullptr) != 1) {
            return {};
        }
        static constexpr char kHex[] = "0123456789abcdef";
        std::string hex;
        // SHA-256 gives 32 bytes, hence 64 digits. Each byte yields its high half first, so 0x0a
        // becomes "0a".
        hex.reserve(length * 2);
        for (unsigned int i = 0; i < length; ++i) {
            hex += kHex[digest[i] >> 4];
            hex += kHex[digest[i] & 0x0f];
        }
        return hex;
    } catch (...) {
        return {};
    }
}

ContentHashRepair repairRetrievalContentHashes(Session& session, int pageSize) {
    ContentHashRepair result;
    std::string cursor;
    for (;;) {
        // Repaired rows drop out of this filter, so an OFFSET would skip entries; the key cursor
        // does not. With 3 rows and a page size of 2, the pages hold 2, 1 and 0 rows, and
        // pagesRead ends at 3.
        const std::vector<ResultRow> page = session.select(
            "SELECT entry_key, title, content FROM ai_retrieval_entries WHERE content_hash = '' "
            "AND entry_key > ? ORDER BY entry_key LIMIT ?",
            {SqlValue(cursor), SqlValue(std::int64_t{pageSize})});
        ++result.pagesRead;
        if (page.empty()) {
            break;
        }
        for (const ResultRow& row : page) {
            // The cursor must move before the skip below, or a page of blank entries would be read
            // again without end.
            cursor = row.read<std::string>("entry_key");
            const std::string hash = computeRetrievalContentHash(
                buildRetrievalEmbeddingText(row.readNullable<std::string>("content").value_or(""),
                                            row.readNullable<std::string>("title")));
            if (hash.empty()) {
                continue;
            }
            session.runUpdate(
                "UPDATE ai_retrieval_entries SET content_hash = ? WHERE entry_key = ?",
                {SqlValue(hash), SqlValue(cursor)});
            ++result.repaired;
        }
    }
    debugLog(
        "\u2705 Repaired " + std::to_string(result.repaired) + " retrieval entry content hashes",
        "DB_MIGRATE");
    return result;
}

}  // namespace kestrova::db
