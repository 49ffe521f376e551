// Where the working card stands among the messages, what a streaming reply shows, and which
// replies offer a retry.
#include <gtest/gtest.h>

#include "features/ai/chat/logic/ai_chat_conversation_rows.h"

namespace kestrova::ai {
namespace {

db::AiChatMessage row(std::int64_t id, std::string role, std::string status = "complete",
                      std::string content = "text") {
    db::AiChatMessage m;
    m.id = id;
    m.role = std::move(role);
    m.status = std::move(status);
    m.content = std::move(content);
    return m;
}

// "C" for the card, else the message id of each row.
std::string layout(const std::vector<db::AiChatMessage>& messages, bool card,
                   std::optional<std::int64_t> streaming) {
    std::string out;
    for (const AiConversationRow& r : conversationRows(messages, card, streaming)) {
        out += r.workingCard ? "C" : std::to_string(messages[r.messageIndex].id);
        out += ' ';
    }
    return out;
}

TEST(ConversationRows, WorkingCardPlacement) {
    const std::vector<db::AiChatMessage> chat = {row(1, "user"), row(2, "assistant"),
                                                 row(3, "user"), row(4, "assistant", "streaming")};
    struct Case {
        bool card;
        std::optional<std::int64_t> streaming;
        const char* rows;
    };
    const Case cases[] = {
        {false, std::nullopt, "1 2 3 4 "},
        // In place of the reply being written, which follows as the next row.
        {true, 4, "1 2 3 C 4 "},
        {true, 2, "1 C 2 3 4 "},
        // A streaming id that is not in the list: the newest assistant reply.
        {true, 99, "1 2 3 C 4 "},
        {true, std::nullopt, "1 2 3 C 4 "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layout(chat, c.card, c.streaming), c.rows);
    }
    // Without any assistant reply the card goes to the end; an empty chat has no rows.
    EXPECT_EQ(layout({row(1, "user"), row(2, "user")}, true, std::nullopt), "1 2 C ");
    EXPECT_EQ(layout({}, true, 5), "");
}

TEST(ConversationRows, AtMostTwoHundredMessages) {
    std::vector<db::AiChatMessage> many;
    for (int i = 1; i <= 250; ++i) {
        many.push_back(row(i, i % 2 ? "user" : "assistant"));
    }
    const auto rows = conversationRows(many, false, std::nullopt);
    ASSERT_EQ(rows.size(), kConversationMessageLimit);
    EXPECT_EQ(many[rows.back().messageIndex].id, 200);
    // The card never lands past the limit either.
    const auto withCard = conversationRows(many, true, 240);
    EXPECT_EQ(withCard.size(), kConversationMessageLimit + 1);
    EXPECT_TRUE(withCard[199].workingCard);
}

TEST(ConversationRows, StreamingTextTakesTheLongerOfLiveAndStored) {
    const db::AiChatMessage streaming = row(4, "assistant", "streaming", "Hello wor");
    struct Case {
        std::optional<std::int64_t> streamingId;
        std::optional<AiLiveReply> live;
        const char* shown;
    };
    const Case cases[] = {
        {4, AiLiveReply{4, "Hello world"}, "Hello world"},
        // An old live value never replaces newer stored text.
        {4, AiLiveReply{4, "Hello"}, "Hello wor"},
        {4, AiLiveReply{5, "Hello world, other"}, "Hello wor"},
        {std::nullopt, AiLiveReply{4, "Hello world"}, "Hello wor"},
        {4, std::nullopt, "Hello wor"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(messageDisplayText(streaming, c.streamingId, c.live), c.shown);
    }
    // A finished row keeps its content even when a live value with its id lingers.
    EXPECT_EQ(
        messageDisplayText(row(4, "assistant", "complete", "Done"), 4, AiLiveReply{4, "Longer"}),
        "Done");
    EXPECT_EQ(
        messageDisplayText(row(5, "assistant", "error", "Oops\n\n```\nprovider_http_500\n```"),
                           std::nullopt, std::nullopt),
        "Oops");
}

TEST(ConversationRows, RetryNeedsAnEarlierUserMessage) {
    const std::vector<db::AiChatMessage> chat = {row(1, "assistant"),
                                                 row(2, "user"),
                                                 row(3, "assistant", "error"),
                                                 row(4, "assistant", "cancelled"),
                                                 row(5, "system"),
                                                 row(6, "assistant", "streaming")};
    const bool expected[] = {false, false, true, true, false, false};
    for (std::size_t i = 0; i < chat.size(); ++i) {
        EXPECT_EQ(messageOffersRetry(chat, i), expected[i]) << i;
    }
    EXPECT_FALSE(messageOffersRetry(chat, 99));
}

}  // namespace
}  // namespace kestrova::ai
