// Which rows the conversation list shows: the stored messages (at most 200, oldest first) with
// the working card standing where the reply being written is, and what each message's bubble is
// given: the text to show and which of its actions exist.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/gen/ai_chat_messages.h"

namespace kestrova::ai {

inline constexpr std::size_t kConversationMessageLimit = 200;

struct AiConversationRow {
    bool workingCard = false;
    std::size_t messageIndex = 0;  // meaningful when not the working card
};

// The index the working card takes among n messages (n: after the last).
std::size_t workingCardPosition(const std::vector<db::AiChatMessage>& messages, bool cardShown,
                                std::optional<std::int64_t> streamingMessageId);

// The rows in order, the working card among them when it is shown. Messages past the limit are
// left out.
std::vector<AiConversationRow> conversationRows(const std::vector<db::AiChatMessage>& messages,
                                                bool cardShown,
                                                std::optional<std::int64_t> streamingMessageId);

struct AiLiveReply {
    std::int64_t messageId = 0;
    std::string text;
};

// The text a message's bubble shows: the live text of the reply that streams when it is the
// longer one, the stored content otherwise, and an error without its technical trailer.
std::string messageDisplayText(const db::AiChatMessage& message,
                               std::optional<std::int64_t> streamingMessageId,
                               const std::optional<AiLiveReply>& live);

// Whether the message at `index` offers a retry: an assistant reply that no longer streams and
// that follows a user message.
bool messageOffersRetry(const std::vector<db::AiChatMessage>& messages, std::size_t index);

}  // namespace kestrova::ai
