// One source (a note or a chat message) as the retrieval index sees it, its tier and format.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/time/date_time.h"
#include "features/ai/retrieval/models/ai_retrieval_hit.h"

namespace kestrova::retrieval {

// Work order of the index: ordinary notes first, then sensitive, then archived ones.
enum class AiRetrievalIndexTier { normal, sensitive, archived };

int tierPriority(AiRetrievalIndexTier tier);
// Any number but 0 and -1 reads as normal.
AiRetrievalIndexTier tierFromPriority(std::int64_t priority);
std::string_view tierLabel(AiRetrievalIndexTier tier);

enum class AiRetrievalSourceFormat { markdown, plainText };
std::string_view storedName(AiRetrievalSourceFormat format);
// Exactly "markdown" reads as markdown; anything else as plain text.
AiRetrievalSourceFormat sourceFormatFromStored(std::string_view name);

struct AiRetrievalSourceSnapshot {
    std::string entryKey;
    AiRetrievalSourceType sourceType = AiRetrievalSourceType::thought;
    std::string sourceEntityId;
    std::optional<std::string> conversationId;
    std::optional<std::string> role;
    std::optional<std::string> title;
    std::string content;
    std::string keywords;
    std::optional<DateTime> sourceCreatedAt;
    DateTime sourceUpdatedAt;
    std::optional<std::string> sourceLink;
    bool isInsight = false;
    std::optional<std::int64_t> insightId;
    std::optional<std::string> insightTitle;
    AiRetrievalIndexTier tier = AiRetrievalIndexTier::normal;
    AiRetrievalSourceFormat sourceFormat = AiRetrievalSourceFormat::plainText;
};

}  // namespace kestrova::retrieval
