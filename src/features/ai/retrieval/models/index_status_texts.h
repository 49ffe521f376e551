// The wording of the "Building local memory" dialog, computed from the index status so the
// dialog holds no rule of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "features/ai/retrieval/models/ai_embedding_index_status.h"

namespace kestrova::retrieval {

std::string statusHeadline(const AiEmbeddingIndexStatus& status);
// The fraction done × 100, rounded, then "%".
std::string statusPercent(const AiEmbeddingIndexStatus& status);
std::string statusProgressLine(const AiEmbeddingIndexStatus& status);
std::string queueValue(const AiEmbeddingIndexStatus& status);
// "—" without a count, "done" for 0, else "<n> left".
std::string tierValue(std::optional<std::int64_t> remaining);

inline constexpr const char* kIndexDetailsTitle = "Building local memory";
inline constexpr const char* kIndexDetailsFooter =
    "Kestrova reads your thoughts into a local index so search can find them by meaning, not "
    "just by the words you typed. It runs in the background and pauses only while the AI is "
    "busy. The index never leaves this device and is never synced.";

}  // namespace kestrova::retrieval
