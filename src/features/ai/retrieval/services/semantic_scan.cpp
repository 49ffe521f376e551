/*
 * Ranks stored vectors against a query by dot product, and turns vectors into stored bytes and
 * back. The scan walks one flat float array row by row and gathers matches in a working list,
 * which is sorted and cut both on the way and at the end. Each cut on the way raises the score
 * that later rows must reach, so the list is bounded by the limit and not by the number of rows.
 */
#include "features/ai/retrieval/services/semantic_scan.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kestrova::retrieval {
namespace {

void sortAndCut(std::vector<AiSemanticScanMatch>& matches, std::size_t limit) {
    // The sort is stable, so equal scores keep row order and the lower index survives the cut.
    std::stable_sort(matches.begin(), matches.end(),
                     [](const auto& a, const auto& b) { return a.score > b.score; });
    if (matches.size() > limit) {
        matches.resize(limit);
    }
}

}  // namespace

std::vector<AiSemanticScanMatch> scoreSemanticCandidates(const AiSemanticScanRequest& request) {
    const auto d = static_cast<std::size_t>(request.dimension);
    // The dimension is tested first because a d of 0 would divide by zero in the remainder. A
    // limit of 0 would leave no element for back() below.
    if (request.dimension <= 0 || request.queryVector.size() != d ||
        request.vectors.size() % d != 0 || request.limit == 0) {
        return {};
    }
    const std::size_t n = request.vectors.size() / d;
    double threshold = -1.0;
    std::vector<AiSemanticScanMatch> working;
    working.reserve(4 * request.limit);
    const float* q = request.queryVector.data();
    for (std::size_t i = 0; i < n; ++i) {
        const float* v = request.vectors.data() + i * d;
        double score = 0.0;
        for (std::size_t j = 0; j < d; ++j) {
            score += static_cast<double>(q[j]) * static_cast<double>(v[j]);
        }
        if (score < threshold) {
            continue;
        }
        working.push_back({i, score});
        if (working.size() >= 4 * request.limit) {
            // With a limit of 400 this runs at 1600 matches and leaves 400; a later row scoring
            // below the 400th cannot reach the result.
            sortAndCut(working, request.limit);
            threshold = working.back().score;
        }
    }
    sortAndCut(working, request.limit);
    return working;
}

std::vector<float> decodeVector(const std::vector<std::uint8_t>& blob) {
    // An incomplete last group is dropped: 10 bytes give 2 floats.
    std::vector<float> out(blob.size() / 4);
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Shifts give the same result on any host byte order: 00 00 80 3F becomes 0x3F800000,
        // which is 1.0.
        std::uint32_t bits = static_cast<std::uint32_t>(blob[4 * i]) |
                             (static_cast<std::uint32_t>(blob[4 * i + 1]) << 8) |
                             (static_cast<std::uint32_t>(blob[4 * i + 2]) << 16) |
                             (static_cast<std::uint32_t>(blob[4 * i + 3]) << 24);
        out[i] = std::bit_cast<float>(bits);
    }
    return out;
}

std::vector<std::uint8_t> encodeVector(const std::vector<float>& vector) {
    std::vector<std::uint8_t> out(vector.size() * 4);
    for (std::size_t i = 0; i < vector.size(); ++i) {
        const auto bits = std::bit_cast<std::uint32_t>(vector[i]);
        out[4 * i] = static_cast<std::uint8_t>(bits);
        out[4 * i + 1] = static_cast<std::uint8_t>(bits >> 8);
        out[4 * i + 2] = static_cast<std::uint8_t>(bits >> 16);
        out[4 * i + 3] = static_cast<std::uint8_t>(bits >> 24);
    }
    return out;
}

}  // namespace kestrova::retrieval
