// The brute-force vector comparison of the semantic stage: the candidates one scan compares and
// the scoring that runs on a worker thread, keeping a bounded set of the best matches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrova::retrieval {

struct AiSemanticCandidates {
    std::vector<std::string> entryKeys;
    std::vector<std::string> chunkKeys;
    std::vector<float> vectors;  // candidate i at [i * dimension, (i + 1) * dimension)
    int dimension = 0;
    bool isEmpty() const { return entryKeys.empty(); }
};

struct AiSemanticScanRequest {
    std::vector<float> queryVector;
    std::vector<float> vectors;
    int dimension = 0;
    std::size_t limit = 400;
};

struct AiSemanticScanMatch {
    std::size_t index = 0;
    double score = 0.0;
};

inline constexpr std::size_t kSemanticScanKeep = 400;
inline constexpr std::size_t kSemanticCandidateRows = 6000;
inline constexpr std::size_t kSemanticHitLimit = 100;

// Dot products in 64-bit reals, best first, at most `limit`. The working list is pruned to the
// best `limit` whenever it reaches 4 × limit, raising the threshold to the last kept score.
std::vector<AiSemanticScanMatch> scoreSemanticCandidates(const AiSemanticScanRequest& request);

// Little-endian float32 BLOB to floats and back.
std::vector<float> decodeVector(const std::vector<std::uint8_t>& blob);
std::vector<std::uint8_t> encodeVector(const std::vector<float>& vector);

}  // namespace kestrova::retrieval
