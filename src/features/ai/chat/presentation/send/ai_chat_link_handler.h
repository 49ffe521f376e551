// What the links and note drafts of a reply do when tapped (`AiChatViewCallbacks::openLink` and
// the draft card's actions). A note link ("kestrova://thought/<key>") opens the note when it
// still exists; http, https and mailto open outside through the desktop; any other scheme is
// shown to the user first, since model text and the notes it read can carry any URI. Saving a
// draft creates its note once, however often it is pressed, and marks the draft on the message.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "core/async/task.h"
#include "db/gen/thoughts.h"
#include "features/ai/chat/models/ai_ingested_attachment.h"
#include "features/ai/chat/services/ai_draft_service.h"

namespace kestrova::db {
class AppDatabase;
}

namespace kestrova::ai {

inline constexpr const char* kThoughtLinkInvalid = "This thought link is invalid";
inline constexpr const char* kThoughtUnavailable = "This thought is no longer available";
inline constexpr const char* kUnableToOpenLink = "Unable to open link";

// How a tapped URI is handled.
enum class AiLinkKind {
    thought,         // a valid note key
    invalidThought,  // the app's scheme without a valid note key
    external,        // http, https, mailto: opened outside at once
    confirm,         // any other scheme: shown to the user first
    unopenable,      // no scheme at all
};
struct AiLinkTarget {
    AiLinkKind kind = AiLinkKind::unopenable;
    std::string key{};  // the note key of a thought link
};
AiLinkTarget classifyAiLink(std::string_view uri);

// What a reply's draft card shows: nothing once dismissed ("Not now"); "Open note" once the draft
// became a note, else "Save note".
struct AiDraftCardFace {
    bool shown = true;
    std::string primaryAction{};
};
AiDraftCardFace aiDraftCardFace(const AiIngestedAttachment& draft);

struct AiChatLinkDeps {
    std::function<bool()> mounted;
    std::function<void(const std::string& message, bool isError)> toast;
    // "Note saved" with its "Open" action.
    std::function<void(const std::string& message, const std::string& actionLabel,
                       std::function<void()> action)>
        toastWithAction;
    std::function<void(const std::string& message)> log;
    // A note by local id or by sync id (deleted rows included; the handler checks). May throw.
    std::function<Task<std::optional<db::Thought>>(std::int64_t id)> thoughtById;
    std::function<Task<std::optional<db::Thought>>(std::string syncId)> thoughtBySyncId;
    // The panel host's open-note callback.
    std::function<void(std::int64_t id)> openThought;
    // The desktop opens the URI; false when nothing could. May throw.
    std::function<Task<bool>(std::string uri)> openExternal;
    // The confirmation shown before a link of another scheme opens: true for "Open".
    std::function<Task<bool>(std::string uri)> confirmOtherScheme;
    // Drafts: the message rows and where notes are created.
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<AiDraftPersistence> drafts;
    std::function<std::string()> newId;
};

class AiChatLinkHandler : public std::enable_shared_from_this<AiChatLinkHandler> {
  public:
    explicit AiChatLinkHandler(AiChatLinkDeps deps);

    Task<void> handleLinkTap(std::string uri);
    Task<void> openThought(std::int64_t id);
    Task<void> openExternal(std::string uri);
    // The note's id, or none (not a draft, or the save failed).
    Task<std::optional<std::int64_t>> saveDraft(std::int64_t messageId, AiIngestedAttachment draft);
    Task<void> setDraftDismissed(std::int64_t messageId, AiIngestedAttachment draft,
                                 bool dismissed);

  private:
    bool shown() const { return !deps_.mounted || deps_.mounted(); }
    void toast(const std::string& message, bool isError) const;
    void log(const std::string& message) const;
    Task<std::optional<db::Thought>> findByKey(std::string key);
    Task<std::optional<std::int64_t>> saveDraftBody(std::int64_t messageId,
                                                    AiIngestedAttachment draft);
    // The draft as stored on its message now (none when the message or the draft is gone).
    Task<std::optional<AiIngestedAttachment>> storedDraft(std::int64_t messageId, std::string id);

    AiChatLinkDeps deps_;
    // Saves in flight, by message and draft id: a second press waits for none and makes none.
    std::set<std::pair<std::int64_t, std::string>> saving_;
};

}  // namespace kestrova::ai
