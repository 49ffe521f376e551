// How far the retrieval index is, counted for the current embedding space.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kestrova::retrieval {

struct AiEmbeddingIndexStatus {
    std::int64_t totalEntries = 0;
    std::int64_t upToDateEntries = 0;
    std::int64_t remainingEntries = 0;
    std::int64_t pendingJobs = 0;
    std::int64_t runningJobs = 0;
    std::int64_t failedJobs = 0;
    std::optional<std::string> lastError;

    // Up to date over total, clamped to 0..1; 0 without entries.
    double fractionDone() const {
        if (totalEntries <= 0) {
            return 0.0;
        }
        const double f = static_cast<double>(upToDateEntries) / static_cast<double>(totalEntries);
        return f < 0.0 ? 0.0 : (f > 1.0 ? 1.0 : f);
    }

    friend bool operator==(const AiEmbeddingIndexStatus&, const AiEmbeddingIndexStatus&) = default;
};

}  // namespace kestrova::retrieval
