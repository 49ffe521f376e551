// Keys and numbering of the chunks of a retrieval entry: a chunk's key is the entry key, "#"
// and its index; a chunk split off later takes the next free index of its entry, so indexes
// need not follow the text order (start_offset does).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/async/task.h"

namespace kestrova::db {

class AppDatabase;
class Session;

// "thought:42" and 3 give "thought:42#3".
std::string retrievalChunkKey(std::string_view entryKey, std::int64_t chunkIndex);

// One more than the entry's highest chunk index; 0 for an entry without chunks.
std::int64_t nextRetrievalChunkIndex(Session& session, const std::string& entryKey);
Task<std::int64_t> nextRetrievalChunkIndex(AppDatabase& db, std::string entryKey);

}  // namespace kestrova::db
