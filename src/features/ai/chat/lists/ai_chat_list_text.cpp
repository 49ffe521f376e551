/*
 * Turns chat data into the words, filtered lists and menu orders that the chat lists show, keeping
 * no state between calls. Search text and titles pass through the same normalising step, so the
 * two sides of a comparison differ in neither case nor outer blanks.
 */
#include "features/ai/chat/lists/ai_chat_list_text.h"

#include "core/text/case.h"
#include "core/text/whitespace.h"

namespace kestrova::ai {

std::string formatAiChatAge(const DateTime& time, const DateTime& now) {
    constexpr std::int64_t kMinute = 60'000'000;
    constexpr std::int64_t kHour = 60 * kMinute;
    constexpr std::int64_t kDay = 24 * kHour;
    // In microseconds; a time after now gives a negative age, which the first test below catches.
    const std::int64_t age = now.epochMicros - time.epochMicros;
    if (age < kMinute) {
        return "now";
    }
    if (age < kHour) {
        return std::to_string(age / kMinute) + "m";
    }
    // Days are tested before the hour text is built, so 23 h 59 min falls through to "23h" while
    // exactly 24 h reads "1d".
    if (age >= kDay) {
        return std::to_string(age / kDay) + "d";
    }
    return std::to_string(age / kHour) + "h";
}

std::string formatAiChatAge(const DateTime& time) {
    return formatAiChatAge(time, DateTime::now());
}

std::string aiChatDisplayTitle(const std::optional<std::string>& title) {
    const std::string_view trimmed = title ? text::trim(*title) : std::string_view{};
    return trimmed.empty() ? std::string(kUntitledChat) : std::string(trimmed);
}

std::string aiChatSearchQuery(std::string_view text) {
    return text::toLower(text::trim(text));
}

std::vector<db::AiChat> filterAiChats(const std::vector<db::AiChat>& chats,
                                      std::string_view searchText) {
    const std::string query = aiChatSearchQuery(searchText);
    // A shortcut: an empty query would be found in every title anyway, so the loop would keep the
    // same chats.
    if (query.empty()) {
        return chats;
    }
    std::vector<db::AiChat> kept;
    for (const db::AiChat& chat : chats) {
        // With the query " Plan " compared as "plan", a chat titled "Trip PLANS" is kept, and the
        // copies keep the order of the input.
        const std::string title = chat.title ? aiChatSearchQuery(*chat.title) : std::string();
        if (title.find(query) != std::string::npos) {
            kept.push_back(chat);
        }
    }
    return kept;
}

// Takes the size of the whole archive, not the number of matches: 5 archived chats of which none
// match must be passed as 5.
std::string archivedChatsEmptyText(std::size_t archivedCount) {
    return archivedCount == 0 ? kNoArchivedChats : kNoArchivedChatsMatch;
}

AiConversationMenuLabel aiConversationMenuLabel(AiConversationMenuAction action) {
    // There is no default case, so a compiler that warns about switches can point at a newly added
    // action that has no label.
    switch (action) {
        case AiConversationMenuAction::pin:
            return {"pin-symbolic", "Pin chat", false};
        case AiConversationMenuAction::unpin:
            return {"view-pin-symbolic", "Unpin chat", false};
        case AiConversationMenuAction::rename:
            return {"document-edit-symbolic", "Rename chat", false};
        case AiConversationMenuAction::editModelSettings:
            return {"preferences-system-symbolic", "Chat settings", false};
        case AiConversationMenuAction::archive:
            return {"folder-download-symbolic", "Archive chat", false};
        case AiConversationMenuAction::remove:
            return {"user-trash-symbolic", "Delete chat", true};
    }
    return {};
}

std::vector<AiConversationMenuAction> aiRecentRowMenuActions(bool pinned) {
    using A = AiConversationMenuAction;
    return {pinned ? A::unpin : A::pin, A::rename, A::archive, A::remove};
}

std::vector<AiConversationMenuAction> aiConversationMenuActions(bool pinned) {
    using A = AiConversationMenuAction;
    return {A::rename, pinned ? A::unpin : A::pin, A::editModelSettings, A::archive, A::remove};
}

std::optional<std::string> validateAiChatName(std::string_view text) {
    // Blankness is the one thing tested, and the text isn't changed, so a caller gets no trimmed
    // name from here.
    if (text::trim(text).empty()) {
        return std::string(kEnterChatName);
    }
    return std::nullopt;
}

std::optional<std::string> aiChatRowAccessibleValue(const AiChatListStatus& status) {
    // A running reply wins over a waiting one: with both flags set the row says that the AI is
    // working.
    if (status.working) {
        return std::string("AI is working");
    }
    if (status.unread) {
        return std::string("Reply waiting");
    }
    return std::nullopt;
}

std::string deletedArchivedChatsText(std::int64_t count) {
    // A negative count is treated like zero.
    if (count <= 0) {
        return "No archived chats to delete";
    }
    if (count == 1) {
        return "Deleted 1 archived chat";
    }
    return "Deleted " + std::to_string(count) + " archived chats";
}

}  // namespace kestrova::ai
