// The texts and pure rules of the chat lists: a chat's age, its shown title, the search over the
// recent and archived lists, the labels of the conversation menus, the empty-list texts, the
// rename field's check and what a row tells accessibility.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "features/ai/chat/services/ai_relay_info.h"

#include "core/time/date_time.h"
#include "db/gen/ai_chats.h"
#include "features/ai/chat/coordination/ai_chat_unread_replies.h"
#include "features/ai/chat/models/ai_chat_title_text.h"

namespace kestrova::ai {

inline constexpr const char* kNoChatsFound = "No chats found";
inline constexpr const char* kNoArchivedChats = "No archived chats";
inline constexpr const char* kNoArchivedChatsMatch = "No archived chats match your search";
inline constexpr const char* kEnterChatName = "Enter a chat name";
inline constexpr std::size_t kChatNameMaxLength = 200;

// "now", "<m>m", "<h>h" or "<d>d" for the time since `time` (whole units, toward zero); a time
// after `now` reads "now".
std::string formatAiChatAge(const DateTime& time, const DateTime& now);
std::string formatAiChatAge(const DateTime& time);

// The trimmed title, or "Untitled chat" when there is none.
std::string aiChatDisplayTitle(const std::optional<std::string>& title);

// The search text as the lists compare it: trimmed and lower-cased.
std::string aiChatSearchQuery(std::string_view text);
// The chats whose trimmed, lower-cased title contains `query` (all for an empty query); an
// untitled chat matches only the empty query.
std::vector<db::AiChat> filterAiChats(const std::vector<db::AiChat>& chats,
                                      std::string_view searchText);

// The empty archived dialog: "No archived chats" when the archive holds nothing whatever the
// search, else "No archived chats match your search".
std::string archivedChatsEmptyText(std::size_t archivedCount);

enum class AiConversationMenuAction { pin, unpin, rename, editModelSettings, archive, remove };

struct AiConversationMenuLabel {
    std::string icon;  // a theme icon name
    std::string text;
    bool danger = false;
};
AiConversationMenuLabel aiConversationMenuLabel(AiConversationMenuAction action);
// The row menu: "Pin chat" or "Unpin chat", then rename, archive and delete.
std::vector<AiConversationMenuAction> aiRecentRowMenuActions(bool pinned);
// The open conversation's menu: rename, "Pin chat" or "Unpin chat" by the chat's state, its
// settings, archive and delete.
std::vector<AiConversationMenuAction> aiConversationMenuActions(bool pinned);

// "Enter a chat name" for a name that is blank after trimming, else none.
std::optional<std::string> validateAiChatName(std::string_view text);

// "AI is working", "Reply waiting" or none.
std::optional<std::string> aiChatRowAccessibleValue(const AiChatListStatus& status);

// "Deleted 1 archived chat", "Deleted <n> archived chats" or "No archived chats to delete".
std::string deletedArchivedChatsText(std::int64_t count);

}  // namespace kestrova::ai
