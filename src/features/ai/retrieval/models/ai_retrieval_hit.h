// One search result over the notes (or, where chat messages are indexed, a chat message), and
// the visibility flags every search carries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/time/date_time.h"

namespace kestrova::retrieval {

enum class AiRetrievalSourceType { thought, aiChatMessage };

std::string_view storedName(AiRetrievalSourceType type);
// Anything but "ai_chat_message" reads as a note.
AiRetrievalSourceType sourceTypeFromStored(std::string_view name);

// Which notes a search may return.
struct SearchVisibility {
    bool includeArchived = false;
    bool includeSensitive = false;
    bool includeSourceThoughts = true;
};

struct AiRetrievalPassage {
    std::string text;
    friend bool operator==(const AiRetrievalPassage&, const AiRetrievalPassage&) = default;
};

struct AiRetrievalHit {
    std::string entryKey;
    AiRetrievalSourceType sourceType = AiRetrievalSourceType::thought;
    std::string sourceEntityId;
    std::optional<std::string> conversationId;
    std::optional<std::string> role;
    std::string title;
    std::string content;
    std::string snippet;
    std::optional<DateTime> sourceCreatedAt;
    DateTime sourceUpdatedAt;
    std::optional<std::string> sourceLink;
    double score = 0.0;
    std::optional<double> keywordScore;
    std::optional<double> fuzzyScore;
    std::optional<double> semanticScore;
    bool isInsight = false;
    std::optional<std::int64_t> insightId;
    std::optional<std::string> insightTitle;
    std::optional<AiRetrievalPassage> passage;
    // The index's words a typo-tolerant search read the query's words as ("custard" for
    // "custrad"), so views can mark them and a jump can find them.
    std::vector<std::string> matchedWords;
};

// "kestrova://thought/" + the id percent-encoded as a URI component.
std::string thoughtSourceLink(std::string_view id);

}  // namespace kestrova::retrieval
