/*
 * Places the working card among the stored messages and decides what a single message shows and
 * offers. conversationRows gets the card's slot from workingCardPosition and emits indices into
 * the caller's vector, so its rows hold only as long as that vector is unchanged. Both use the
 * same capped message count and therefore agree on what "after the last" means.
 */
#include "features/ai/chat/logic/ai_chat_conversation_rows.h"

#include <algorithm>

#include "core/text/utf.h"
#include "features/ai/chat/logic/ai_chat_conversation_format.h"

namespace kestrova::ai {

namespace {

std::size_t shownCount(const std::vector<db::AiChatMessage>& messages) {
    return std::min(messages.size(), kConversationMessageLimit);
}

}  // namespace

std::size_t workingCardPosition(const std::vector<db::AiChatMessage>& messages, bool cardShown,
                                std::optional<std::int64_t> streamingMessageId) {
    const std::size_t n = shownCount(messages);
    // n doubles as "not found yet": if the streaming id is absent or beyond the limit, the search
    // below falls back to the last assistant message, and without one the card goes to the end.
    std::size_t position = n;
    if (cardShown && streamingMessageId) {
        for (std::size_t i = 0; i < n; ++i) {
            if (messages[i].id == *streamingMessageId) {
                position = i;
                break;
            }
        }
    }
    if (position == n) {
        // Testing before decrementing lets the unsigned index reach 0 without wrapping.
        for (std::size_t i = n; i-- > 0;) {
            if (messages[i].role == "assistant") {
                position = i;
                break;
            }
        }
    }
    return position;
}

std::vector<AiConversationRow> conversationRows(const std::vector<db::AiChatMessage>& messages,
                                                bool cardShown,
                                                std::optional<std::int64_t> streamingMessageId) {
    const std::size_t n = shownCount(messages);
    std::vector<AiConversationRow> rows;
    // With no messages there are no rows, even when the card is shown.
    if (n == 0) {
        return rows;
    }
    const std::size_t position = workingCardPosition(messages, cardShown, streamingMessageId);
    const std::size_t total = n + (cardShown ? 1 : 0);
    rows.reserve(total);
    for (std::size_t i = 0; i < total; ++i) {
        if (cardShown && i == position) {
            rows.push_back({.workingCard = true});
        } else {
            // The card is inserted, not substituted, so later rows shift by one. With three
            // messages and position 1 the rows are message 0, card, message 1, message 2.
            rows.push_back({.messageIndex = cardShown && i > position ? i - 1 : i});
        }
    }
    return rows;
}

std::string messageDisplayText(const db::AiChatMessage& message,
                               std::optional<std::int64_t> streamingMessageId,
                               const std::optional<AiLiveReply>& live) {
    // The ids must all agree, so live text left from another reply is not shown. Lengths are
    // compared in UTF-16 units, and on a tie the stored content wins.
    if (message.status == "streaming" && streamingMessageId == message.id && live &&
        live->messageId == message.id &&
        text::utf16Length(live->text) > text::utf16Length(message.content)) {
        return live->text;
    }
    if (message.status == "error") {
        return cutErrorTrailer(message.content);
    }
    return message.content;
}

bool messageOffersRetry(const std::vector<db::AiChatMessage>& messages, std::size_t index) {
    if (index >= messages.size()) {
        return false;
    }
    const db::AiChatMessage& message = messages[index];
    if (message.role != "assistant" || message.status == "streaming") {
        return false;
    }
    // Any earlier user message counts, not just the one directly before. At index 0 the range is
    // empty and the answer is false.
    return std::any_of(messages.begin(), messages.begin() + static_cast<std::ptrdiff_t>(index),
                       [](const db::AiChatMessage& m) { return m.role == "user"; });
}

}  // namespace kestrova::ai
