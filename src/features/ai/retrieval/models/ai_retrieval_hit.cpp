/*
 * Maps the source type to and from its stored name and builds links to thoughts; aiChatMessage is
 * the one special case, and the rest falls back to thought.
 */
#include "features/ai/retrieval/models/ai_retrieval_hit.h"

#include "core/text/percent.h"

namespace kestrova::retrieval {

std::string_view storedName(AiRetrievalSourceType type) {
    return type == AiRetrievalSourceType::aiChatMessage ? "ai_chat_message" : "thought";
}

AiRetrievalSourceType sourceTypeFromStored(std::string_view name) {
    return name == "ai_chat_message" ? AiRetrievalSourceType::aiChatMessage
                                     : AiRetrievalSourceType::thought;
}

std::string thoughtSourceLink(std::string_view id) {
    return "kestrova://thought/" + text::percentEncodeComponent(id);
}

}  // namespace kestrova::retrieval
