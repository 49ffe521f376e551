/*
 * Drives ThoughtAiChatMemory and AiChatUnreadReplies through storage callbacks that live in the
 * test, so nothing touches a disk. A change enters through remember, markSeen or markUnread,
 * updates the entries in memory, and is then handed to write as text. The memory tests follow it
 * into the text and write count of a Store. A write that throws must end in the log, with the
 * change still held in memory.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "features/ai/chat/coordination/ai_chat_unread_replies.h"
#include "features/ai/chat/coordination/ai_thought_chat_memory.h"

namespace kestrova::ai {
namespace {

// The callbacks capture this, so a Store must outlive the memory built on it and must not be
// moved. Each test declares it first for that reason.
struct Store {
    std::optional<std::string> text;
    int writes = 0;
    bool failing = false;
    std::vector<std::string> logged;
    ThoughtAiChatMemory::Storage storage() {
        return {.read = [this] { return text; },
                .write =
                    [this](const std::string& json) {
                        // Throwing before the counter and the text change means a failed save
                        // leaves the stored state as it was.
                        if (failing) {
                            throw std::runtime_error("disk full");
                        }
                        ++writes;
                        text = json;
                    },
                .logDiagnostic = [this](const std::string& m) { logged.push_back(m); }};
    }
};

TEST(ThoughtAiChatMemoryTest, RememberKeepsOrClearsTheSeenAnswer) {
    Store store;
    ThoughtAiChatMemory memory(store.storage());
    memory.remember(1, "c", 10);
    memory.remember(1, "c");
    EXPECT_EQ(memory.recordOf(1), (ThoughtAiChatRecord{"c", 10})) << "same chat keeps the seen id";
    EXPECT_EQ(store.writes, 1) << "an equal entry writes nothing";
    // Seen answer 10 belonged to chat c, so pointing the note at d drops it.
    memory.remember(1, "d");
    EXPECT_EQ(memory.recordOf(1), (ThoughtAiChatRecord{"d", std::nullopt}));
    memory.remember(1, std::nullopt);
    EXPECT_EQ(memory.recordOf(1), std::nullopt);
    EXPECT_EQ(store.text, "{}");
    // The three writes are the first entry, the switch to d and the removal.
    EXPECT_EQ(store.writes, 3);
}

TEST(ThoughtAiChatMemoryTest, TwoHundredNotesAtMostMostRecentlyChangedLast) {
    Store store;
    ThoughtAiChatMemory memory(store.storage());
    for (std::int64_t id = 1; id <= 200; ++id) {
        memory.remember(id, "c" + std::to_string(id));
    }
    memory.remember(1, "c1", 4);  // moves note 1 to the end
    // The order is now 2 to 200, then 1. Adding 201 exceeds the limit, so note 2 at the front is
    // dropped. Notes 3 to 200 fill indexes 0 to 197, which puts note 1 at 198.
    memory.remember(201, "new");
    ASSERT_EQ(memory.entries().size(), 200u);
    EXPECT_EQ(memory.recordOf(2), std::nullopt) << "the note changed longest ago goes";
    EXPECT_EQ(memory.entries().front().first, 3);
    EXPECT_EQ(memory.entries()[198].first, 1);
    EXPECT_EQ(ThoughtAiChatMemory::decode(store.text).size(), 200u);
}

TEST(ThoughtAiChatMemoryTest, MarkSeenUpdatesEveryNoteOfTheConversation) {
    Store store;
    ThoughtAiChatMemory memory(store.storage());
    memory.remember(1, "shared", 1);
    memory.remember(2, "shared");
    memory.remember(3, "other", 1);
    memory.remember(4, "shared", 9);
    const int before = store.writes;
    // Notes 1 and 2 change, with one write each. Note 4 is already at 9 and note 3 belongs to
    // another chat.
    memory.markSeen("shared", 9);
    EXPECT_EQ(memory.recordOf(1)->seenAnswerId, 9);
    EXPECT_EQ(memory.recordOf(2)->seenAnswerId, 9);
    EXPECT_EQ(memory.recordOf(3)->seenAnswerId, 1);
    EXPECT_EQ(store.writes - before, 2) << "a note that already saw it is not rewritten";
}

TEST(ThoughtAiChatMemoryTest, LoadSkipsForeignMembers) {
    struct Case {
        const char* text;
        ThoughtAiChatMemory::Entries expected;
    };
    // A key that is not a number, a chat id that is not a string, or a value that is not an object
    // loses the whole entry. A seen id of the wrong type loses only itself, so note 14 stays.
    const std::vector<Case> cases = {
        {R"({"12":{"c":"a","s":3},"x":{"c":"b"},"13":{"c":4},"14":{"c":"d","s":"7"},"15":1})",
         {{12, {"a", 3}}, {14, {"d", std::nullopt}}}},
        {"[1,2]", {}},
        {"", {}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.text);
        EXPECT_EQ(ThoughtAiChatMemory::decode(std::string(tc.text)), tc.expected);
    }
    Store corrupt;
    corrupt.text = "{not json";
    ThoughtAiChatMemory memory(corrupt.storage());
    EXPECT_TRUE(memory.entries().empty());
    ASSERT_EQ(corrupt.logged.size(), 1u);
    EXPECT_NE(corrupt.logged[0].find("Failed to decode thought chat memory: "), std::string::npos);
    memory.remember(5, "e", 2);
    EXPECT_EQ(corrupt.text, R"({"5":{"c":"e","s":2}})") << "the next change overwrites it";
}

TEST(ThoughtAiChatMemoryTest, AFailedSaveIsLoggedAndTheChangeStays) {
    Store store;
    store.failing = true;
    ThoughtAiChatMemory memory(store.storage());
    EXPECT_NO_THROW(memory.remember(1, "c", 2));
    EXPECT_EQ(memory.recordOf(1), (ThoughtAiChatRecord{"c", 2}));
    ASSERT_EQ(store.logged.size(), 1u);
    EXPECT_NE(store.logged[0].find("disk full"), std::string::npos);
}

TEST(AiChatUnreadRepliesSave, AFailedSaveIsLoggedAndTheMarkStays) {
    std::vector<std::string> logged;
    AiChatUnreadReplies unread(
        {.read = {},
         .write = [](const std::string&) { throw std::runtime_error("read-only"); },
         .logDiagnostic = [&](const std::string& m) { logged.push_back(m); }});
    EXPECT_NO_THROW(unread.markUnread("c", 4));
    EXPECT_TRUE(unread.contains("c"));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("read-only"), std::string::npos);
}

TEST(AiChatUnreadRepliesSave, AHundredMarksAtMost) {
    AiChatUnreadReplies unread({});
    // This makes 101 marks, c0 to c100, one over the limit, so the oldest gives way.
    for (int i = 0; i <= 100; ++i) {
        unread.markUnread("c" + std::to_string(i), i);
    }
    EXPECT_EQ(unread.entries().size(), 100u);
    EXPECT_FALSE(unread.contains("c0"));
    EXPECT_TRUE(unread.contains("c100"));
}

}  // namespace
}  // namespace kestrova::ai
