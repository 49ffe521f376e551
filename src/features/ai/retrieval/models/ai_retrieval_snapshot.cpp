/*
 * Maps index tiers to numeric priorities and labels, and source formats to stored names. The
 * reverse lookups accept any input and fall back to normal or plain text instead of failing.
 */
#include "features/ai/retrieval/models/ai_retrieval_snapshot.h"

namespace kestrova::retrieval {

// A higher number means earlier work: normal 1, sensitive 0, archived -1. tierFromPriority has to
// mirror these numbers, or a tier would not survive the round trip.
int tierPriority(AiRetrievalIndexTier tier) {
    switch (tier) {
        case AiRetrievalIndexTier::sensitive:
            return 0;
        case AiRetrievalIndexTier::archived:
            return -1;
        case AiRetrievalIndexTier::normal:
            break;
    }
    return 1;
}

AiRetrievalIndexTier tierFromPriority(std::int64_t priority) {
    if (priority == 0) {
        return AiRetrievalIndexTier::sensitive;
    }
    if (priority == -1) {
        return AiRetrievalIndexTier::archived;
    }
    // Takes 1 and any other number, so 7 reads as normal and would map back to 1.
    return AiRetrievalIndexTier::normal;
}

std::string_view tierLabel(AiRetrievalIndexTier tier) {
    switch (tier) {
        case AiRetrievalIndexTier::sensitive:
            return "Sensitive notes";
        case AiRetrievalIndexTier::archived:
            return "Archived notes";
        case AiRetrievalIndexTier::normal:
            break;
    }
    return "Notes and chats";
}

std::string_view storedName(AiRetrievalSourceFormat format) {
    return format == AiRetrievalSourceFormat::markdown ? "markdown" : "plaintext";
}

AiRetrievalSourceFormat sourceFormatFromStored(std::string_view name) {
    return name == "markdown" ? AiRetrievalSourceFormat::markdown
                              : AiRetrievalSourceFormat::plainText;
}

}  // namespace kestrova::retrieval
