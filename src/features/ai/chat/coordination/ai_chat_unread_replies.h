// The conversations whose finished reply the user has not looked at yet: conversation id →
// unread assistant message id, oldest mark first, at most 100, kept in the preference
// "ai_chat_unread_replies_v1" as one JSON object in map order.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrova::ai {

inline constexpr const char* kUnreadRepliesPreference = "ai_chat_unread_replies_v1";

class AiChatUnreadReplies {
  public:
    static constexpr std::size_t kLimit = 100;
    using Entries = std::vector<std::pair<std::string, std::int64_t>>;

    struct Storage {
        std::function<std::optional<std::string>()> read{};
        std::function<void(const std::string& json)> write{};
        std::function<void(const std::string& message)> logDiagnostic{};
    };
    explicit AiChatUnreadReplies(Storage storage);

    const Entries& entries() const { return entries_; }
    bool contains(const std::string& conversationId) const;
    std::optional<std::int64_t> unreadMessage(const std::string& conversationId) const;

    void markUnread(const std::string& conversationId, std::int64_t messageId);
    void markRead(const std::string& conversationId);

    int addListener(std::function<void()> listener);
    void removeListener(int id);

    static Entries decode(const std::optional<std::string>& text);
    static std::string encode(const Entries& entries);

  private:
    void apply(Entries next);

    Storage storage_;
    Entries entries_;
    std::map<int, std::function<void()>> listeners_;
    int nextListener_ = 1;
};

// The recent-chats row's status: "AI is working" wins over "Reply waiting".
struct AiChatListStatus {
    bool unread = false;
    bool working = false;
    friend bool operator==(const AiChatListStatus&, const AiChatListStatus&) = default;
};
AiChatListStatus aiChatListStatus(bool recordedUnread, bool working);
// Whether some other listed conversation has a reply waiting (the back-to-chats dot).
bool aiChatUnreadElsewhere(const AiChatUnreadReplies::Entries& unread,
                           const std::optional<std::string>& shown,
                           const std::vector<std::string>& listedIds);
// A note's last chat as the AI sheet shows it: a "complete" answer not seen yet is unread, a
// "streaming" one of a running conversation is working.
AiChatListStatus thoughtAiChatStatus(
    const std::optional<std::pair<std::int64_t, std::string>>& latestAnswer,
    std::optional<std::int64_t> seenAnswerId, bool working);

}  // namespace kestrova::ai
