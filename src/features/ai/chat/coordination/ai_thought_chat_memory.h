// Per note, the AI conversation its sheet shows and the newest answer the user saw there, so a
// reopened note brings back its chat and can tell that a new answer waits. At most 200 notes, the
// most recently changed last; kept in the preference "thought_ai_chat_memory_v1".
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrova::ai {

inline constexpr const char* kThoughtAiChatMemoryPreference = "thought_ai_chat_memory_v1";

struct ThoughtAiChatRecord {
    std::string conversationId;
    std::optional<std::int64_t> seenAnswerId;
    friend bool operator==(const ThoughtAiChatRecord&, const ThoughtAiChatRecord&) = default;
};

class ThoughtAiChatMemory {
  public:
    static constexpr std::size_t kLimit = 200;
    using Entries = std::vector<std::pair<std::int64_t, ThoughtAiChatRecord>>;

    struct Storage {
        std::function<std::optional<std::string>()> read{};
        std::function<void(const std::string& json)> write{};
        std::function<void(const std::string& message)> logDiagnostic{};
    };
    explicit ThoughtAiChatMemory(Storage storage);

    const Entries& entries() const { return entries_; }
    std::optional<ThoughtAiChatRecord> recordOf(std::int64_t thoughtId) const;
    // The note → conversation form the sensitive-chat follower reads.
    std::map<std::int64_t, std::string> conversations() const;

    // No conversation forgets the note's chat; without a seen answer the stored one is kept when
    // the conversation stays the same.
    void remember(std::int64_t thoughtId, std::optional<std::string> conversationId,
                  std::optional<std::int64_t> seenAnswerId = std::nullopt);
    void markSeen(const std::string& conversationId, std::int64_t answerId);

    int addListener(std::function<void()> listener);
    void removeListener(int id);

    static Entries decode(const std::optional<std::string>& text);
    static std::string encode(const Entries& entries);

  private:
    void diagnostic(const std::string& message) const;

    Storage storage_;
    Entries entries_;
    std::map<int, std::function<void()>> listeners_;
    int nextListener_ = 1;
};

}  // namespace kestrova::ai
