// Cutting one oversized block into pieces that fit the token budget with their prefix, at
// sentence or word ends (line feeds for code and tables), with an overlap between pieces.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "features/ai/retrieval/chunking/structured_document.h"

namespace kestrova::retrieval {

struct ChunkPiece {
    std::string text;
    std::size_t start = 0;
    std::size_t end = 0;
    std::size_t overlapCharacters = 0;
};

std::vector<ChunkPiece> splitOversizedText(std::string_view text, BlockKind kind,
                                           std::string_view prefix, std::size_t start,
                                           std::size_t end);

}  // namespace kestrova::retrieval
