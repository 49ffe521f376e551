// What SQLite would replay of a write-ahead file: its header and frames read as SQLite's own
// recovery reads them (magic, version, page size, the salts, the running checksums), up to the
// last frame that ends a transaction. A zero-length file, one with only its header (a file
// reset and truncated), and stale frames whose salts belong to an earlier header (a file reset
// without truncating) replay nothing, whoever left them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kestrova::db {

inline constexpr std::size_t kWalHeaderBytes = 32;

struct WalFrames {
    std::int64_t replayable = 0;  // frames up to and including the last valid commit frame
    std::string header;           // the 32 header bytes; empty when the file is shorter
};

// Nullopt when the file is missing or cannot be read.
std::optional<WalFrames> readWalFrames(const std::string& walPath);

}  // namespace kestrova::db
