// The chat lists' text rules: the age table, shown titles, search, the menus and the empty texts.
#include <gtest/gtest.h>

#include "features/ai/chat/lists/ai_chat_list_text.h"

namespace kestrova::ai {
namespace {

// The values sit on both sides of each change of unit. For example, 59 * 60 + 59 = 3599 seconds is
// still "59m", and one second more is "1h". Days are the largest unit, so 400 days stay "400d".
TEST(AiChatAge, Table) {
    // A fixed time instead of the clock, so that a case on the edge of a unit cannot tip over
    // while the test runs.
    const DateTime now = DateTime::fromSeconds(1'800'000'000);
    const struct {
        std::int64_t secondsAgo;
        const char* text;
    } cases[] = {
        {0, "now"},
        {59, "now"},
        {60, "1m"},
        {59 * 60 + 59, "59m"},
        {60 * 60, "1h"},
        {23 * 3600 + 59 * 60, "23h"},
        {24 * 3600, "1d"},
        {7 * 86400, "7d"},
        {400 * 86400, "400d"},
        {-3600, "now"},  // later than now
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatAiChatAge(DateTime::fromSeconds(1'800'000'000 - c.secondsAgo), now), c.text)
            << c.secondsAgo;
    }
    // One microsecond short of a minute is still "now": whole units, toward zero.
    EXPECT_EQ(formatAiChatAge(DateTime::fromMicros(now.epochMicros - 59'999'999), now), "now");
}

// Sets only the id and the title, the two fields these tests look at; the others keep their
// defaults.
db::AiChat chat(std::string id, std::optional<std::string> title) {
    db::AiChat c;
    c.conversationId = std::move(id);
    c.title = std::move(title);
    return c;
}

// Reduces the chats to their ids, keeping the order, so that a search result can be compared in
// one go.
std::vector<std::string> ids(const std::vector<db::AiChat>& chats) {
    std::vector<std::string> out;
    for (const auto& c : chats) {
        out.push_back(c.conversationId);
    }
    return out;
}

TEST(AiChatLists, TitlesAndSearch) {
    EXPECT_EQ(aiChatDisplayTitle(std::nullopt), "Untitled chat");
    EXPECT_EQ(aiChatDisplayTitle(std::string("   ")), "Untitled chat");
    EXPECT_EQ(aiChatDisplayTitle(std::string("  Trip plan \n")), "Trip plan");

    const std::vector<db::AiChat> chats = {chat("a", std::string("Weekly planning")),
                                           chat("b", std::nullopt), chat("c", std::string("  ")),
                                           chat("d", std::string("ÜBER Plans")),
                                           chat("e", std::string("Groceries"))};
    // The query is trimmed and case is ignored, and a match may lie anywhere in the title: "plan"
    // is found in "Weekly planning" and in "ÜBER Plans".
    EXPECT_EQ(ids(filterAiChats(chats, "  Plan  ")), (std::vector<std::string>{"a", "d"}));
    // Ignoring case has to work beyond ASCII as well, here for "ü" against "Ü".
    EXPECT_EQ(ids(filterAiChats(chats, "über")), (std::vector<std::string>{"d"}));
    // Untitled chats match only the empty query, not their shown "Untitled chat".
    EXPECT_EQ(ids(filterAiChats(chats, "untitled")), (std::vector<std::string>{}));
    // A query of spaces counts as empty and keeps the whole list, the untitled chats "b" and "c"
    // included.
    EXPECT_EQ(filterAiChats(chats, "   ").size(), chats.size());

    // With 0 there is nothing archived at all; with any other number the chats exist and the
    // search has hidden them.
    EXPECT_EQ(archivedChatsEmptyText(0), "No archived chats");
    EXPECT_EQ(archivedChatsEmptyText(3), "No archived chats match your search");
}

TEST(AiChatLists, MenusNamesAndStatus) {
    using A = AiConversationMenuAction;
    // The argument tells whether the chat is pinned, and it decides only between pin and unpin;
    // the other entries and the order stay the same.
    EXPECT_EQ(aiRecentRowMenuActions(false),
              (std::vector<A>{A::pin, A::rename, A::archive, A::remove}));
    EXPECT_EQ(aiRecentRowMenuActions(true),
              (std::vector<A>{A::unpin, A::rename, A::archive, A::remove}));
    std::vector<std::string> texts;
    // The conversation's own menu starts with rename and adds the chat settings, so its order
    // differs from that of a row in the recent list.
    EXPECT_EQ(aiConversationMenuActions(true),
              (std::vector<A>{A::rename, A::unpin, A::editModelSettings, A::archive, A::remove}));
    // Goes through the entries in menu order, so the collected texts check the labels and their
    // order together. Only the delete entry may be marked as dangerous.
    for (const A action : aiConversationMenuActions(false)) {
        const AiConversationMenuLabel label = aiConversationMenuLabel(action);
        texts.push_back(label.text);
        EXPECT_EQ(label.danger, action == A::remove) << label.text;
        EXPECT_TRUE(label.icon.ends_with("-symbolic")) << label.text;
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Rename chat", "Pin chat", "Chat settings",
                                               "Archive chat", "Delete chat"}));

    // The result is the error to show, so an empty result means that the name is fine. Spaces and
    // tabs alone do not make a name, while " x " passes.
    EXPECT_EQ(validateAiChatName(" \t "), std::optional<std::string>("Enter a chat name"));
    EXPECT_EQ(validateAiChatName(" x "), std::nullopt);

    // With both flags set, the running work wins over the waiting reply: only one value is given.
    EXPECT_EQ(aiChatRowAccessibleValue({.unread = true, .working = true}),
              std::optional<std::string>("AI is working"));
    EXPECT_EQ(aiChatRowAccessibleValue({.unread = true, .working = false}),
              std::optional<std::string>("Reply waiting"));
    EXPECT_EQ(aiChatRowAccessibleValue({}), std::nullopt);

    EXPECT_EQ(deletedArchivedChatsText(0), "No archived chats to delete");
    EXPECT_EQ(deletedArchivedChatsText(1), "Deleted 1 archived chat");
    EXPECT_EQ(deletedArchivedChatsText(3), "Deleted 3 archived chats");
}

// The dialog about where AI runs says what this build does, not that nothing ever leaves the
// device.
TEST(AiChatLists, RelayInfoTellsWhereChatsRun) {
    // Each paragraph ends with a line break, so a phrase searched for below has to lie within one
    // paragraph and cannot be pieced together from two.
    const auto joined = [](const std::vector<std::string>& paragraphs) {
        std::string all;
        for (const auto& p : paragraphs) {
            all += p + "\n";
        }
        return all;
    };
    const std::string off = joined(aiRelayInfoParagraphs(false));
    const std::string on = joined(aiRelayInfoParagraphs(true));
    // The two variants are checked against each other: the relay phrase must be missing when cloud
    // AI is off and present when it is on, so swapped texts would fail.
    EXPECT_NE(off.find("Cloud AI is turned off"), std::string::npos);
    EXPECT_EQ(off.find("through the Kestrova AI relay"), std::string::npos);
    EXPECT_NE(on.find("through the Kestrova AI relay"), std::string::npos);
    EXPECT_NE(on.find("the notes they include"), std::string::npos);
    // These two hold whichever way the setting stands, as the sync between devices is mentioned in
    // both variants.
    for (const std::string& text : {off, on}) {
        EXPECT_EQ(text.find("no provider relay path"), std::string::npos);
        EXPECT_NE(text.find("sync between your devices"), std::string::npos);
    }
}

}  // namespace
}  // namespace kestrova::ai
