// The content hash of a retrieval entry: what the retrieval index compares to tell whether an
// entry's indexed text changed. The upgrade repairs entries stored before the hash existed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::db {

// The trimmed heading (when not blank) and the trimmed text joined by a blank line, or the
// trimmed text alone.
std::string buildRetrievalEmbeddingText(std::string_view text,
                                        const std::optional<std::string>& heading);

// The text trimmed, every run of white space collapsed to one space, then the lower-case hex
// SHA-256 of its UTF-8 bytes; the empty text when nothing is left. Never fails.
std::string computeRetrievalContentHash(std::string_view text) noexcept;

class Session;

struct ContentHashRepair {
    std::int64_t repaired = 0;  // rows given a hash
    int pagesRead = 0;          // pages read, the final empty one included
};

// Gives every retrieval entry whose content_hash is empty the hash of its indexed text (title and
// content), reading `pageSize` entries at a time by an entry-key cursor and writing row by row,
// so a large index is never held in memory. An entry whose hash stays empty is passed by the
// cursor, so the repair always ends.
ContentHashRepair repairRetrievalContentHashes(Session& session, int pageSize = 500);

}  // namespace kestrova::db
