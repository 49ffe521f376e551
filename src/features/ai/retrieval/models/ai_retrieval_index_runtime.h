// The background indexer's live state as the indicators and the details dialog show it.
#pragma once

#include <cstdint>
#include <string_view>

namespace kestrova::retrieval {

// idle is shown as "Not loaded", unlike unavailable, which has its own text.
enum class AiRetrievalModelState { idle, loading, loaded, unavailable };
enum class AiRetrievalIndexActivity { waiting, processing, pausedAppClosing, pausedAiBusy };

std::string_view label(AiRetrievalModelState state);
std::string_view label(AiRetrievalIndexActivity activity);

// A default-constructed value reads as "Not loaded" and "Waiting" with all counts at zero.
struct AiRetrievalIndexRuntime {
    AiRetrievalModelState modelState = AiRetrievalModelState::idle;
    AiRetrievalIndexActivity activity = AiRetrievalIndexActivity::waiting;
    std::int64_t embeddedThisSession = 0;
    std::int64_t discardedThisSession = 0;
    std::int64_t truncatedThisSession = 0;
    // Compares the counters too, so two values differ after one more embedded entry even when both
    // labels stay the same.
    friend bool operator==(const AiRetrievalIndexRuntime&,
                           const AiRetrievalIndexRuntime&) = default;
};

}  // namespace kestrova::retrieval
