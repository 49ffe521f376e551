/*
 * Decides whether a finished reply is announced and builds the text for it. announce guards
 * announceBody, which reads the newest assistant status and then either taps in the foreground or
 * loads the chat and message for a notification. compose picks title and body from those, using
 * replyNotificationText to flatten the Markdown.
 */
#include "features/ai/chat/coordination/ai_reply_alerts.h"

#include "core/log/debug_log.h"
#include "core/text/regex.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "db/app_database.h"
#include "db/tables/ai_chat_messages.h"
#include "db/tables/ai_chat_watches.h"
#include "db/tables/ai_chats.h"

namespace kestrova::ai {
namespace {

// Measured in UTF-16 units, not bytes; the ellipsis comes on top of it.
constexpr std::size_t kPreviewLimit = 200;

}  // namespace

std::string replyNotificationText(std::string_view markdown) {
    // Matches the fence marker with the rest of its line, so a language tag goes too while the
    // code between the fences stays.
    static const text::Regex fence(R"(```[^\n]*)");
    static const text::Regex citation(R"(\[thought:[0-9A-Za-z-]+\])");
    static const text::Regex link(R"(!?\[([^\]]*)\]\([^)]*\))");
    static const text::Regex lineMarks(R"(^\s{0,3}(#{1,6}|>|[-*+]|\d+[.)])\s+)",
                                       {.multiline = true});
    static const text::Regex emphasis("[*_~`]+");
    static const text::Regex spaces(R"(\s+)");
    static const text::Regex spaceBeforePunctuation(" ([,.;:!?])");
    // The order matters. Fences go before the emphasis pass, which would eat the backticks and
    // leave the language tag; line marks go before white space is collapsed, since they need the
    // line starts. "## Hi **there** , see [docs](u)" ends as "Hi there, see docs".
    std::string s = fence.replaceAll(markdown, " ");
    s = citation.replaceAll(s, "");
    s = link.replaceAll(s, "$1");
    s = lineMarks.replaceAll(s, "");
    s = emphasis.replaceAll(s, "");
    s = spaces.replaceAll(s, " ");
    s = spaceBeforePunctuation.replaceAll(s, "$1");
    s = std::string(text::trim(s));
    if (text::utf16Length(s) <= kPreviewLimit) {
        return s;
    }
    std::string cut = text::utf16Substring(s, 0, kPreviewLimit);
    return std::string(text::trimRight(cut)) + "…";
}

AiReplyAlerts::Composed AiReplyAlerts::compose(bool sensitive,
                                               const std::optional<std::string>& chatTitle,
                                               const std::string& status,
                                               const std::string& content) {
    // Returns before title or content is looked at, so neither can reach the notification.
    if (sensitive) {
        return {"Reply ready", "Open Kestrova to read it."};
    }
    const std::string title = chatTitle ? std::string(text::trim(*chatTitle)) : std::string();
    Composed out{title.empty() ? std::string("Reply ready") : title, {}};
    if (status == "error") {
        out.body = "The reply could not be finished.";
    } else {
        out.body = replyNotificationText(content);
        if (out.body.empty()) {
            out.body = "Your reply is ready.";
        }
    }
    return out;
}

bool AiReplyAlerts::inForeground() const {
    const std::optional<AiAppLifecycle> state =
        deps_.lifecycle ? deps_.lifecycle() : std::optional<AiAppLifecycle>();
    // An unknown state counts as foreground, so without a lifecycle callback no notification is
    // sent. Any known state but resumed counts as background.
    return !state || *state == AiAppLifecycle::resumed;
}

Task<void> AiReplyAlerts::announce(std::string conversationId) {
    try {
        Task<void> body = announceBody(std::move(conversationId));
        co_await std::move(body);
    } catch (...) {
        if (deps_.logDiagnostic) {
            deps_.logDiagnostic("Could not announce finished AI reply: " +
                                describeError(std::current_exception()));
        }
    }
}

Task<void> AiReplyAlerts::announceBody(std::string conversationId) {
    if (!deps_.database) {
        co_return;
    }
    // This local reference keeps the database alive while the coroutine is suspended.
    std::shared_ptr<db::AppDatabase> database = deps_.database;
    Task<std::optional<db::AiAssistantStatus>> latest =
        db::watchLatestAssistantStatus(*database, conversationId).first();
    const std::optional<db::AiAssistantStatus> newest = co_await std::move(latest);
    // A reply in any other status, such as one still streaming, is not announced.
    if (!newest || (newest->status != "complete" && newest->status != "error")) {
        co_return;
    }
    if (inForeground()) {
        if (newest->status == "complete" && deps_.haptic) {
            deps_.haptic();
        }
        co_return;
    }
    Task<std::optional<db::AiChat>> readChat =
        db::getAiChatByConversationId(*database, conversationId);
    const std::optional<db::AiChat> chat = co_await std::move(readChat);
    if (!chat || chat->deleted || chat->archived) {
        co_return;
    }
    std::string content;
    // The text is loaded only where compose will use it; a sensitive chat or a failed reply gets a
    // fixed body.
    if (!chat->isSensitive && newest->status != "error") {
        Task<std::optional<db::AiChatMessage>> readMessage =
            db::getAiChatMessageById(*database, newest->id);
        const std::optional<db::AiChatMessage> message = co_await std::move(readMessage);
        content = message ? message->content : std::string();
    }
    const Composed composed = compose(chat->isSensitive, chat->title, newest->status, content);
    // The app may have come to the front during the database reads, so the state is asked again
    // right before showing.
    if (inForeground() || !deps_.notifications) {
        co_return;
    }
    Task<bool> show = deps_.notifications->showAiReplyNotification(std::move(conversationId),
                                                                   composed.title, composed.body);
    co_await std::move(show);
}

}  // namespace kestrova::ai
