// The draft card of a reply: "Save note" (once: a second press opens the note it made) and
// "Not now" (the dismissed mark), both written back to the message's attachments.
#include "core/log/debug_log.h"
#include "db/tables/ai_chat_edits.h"
#include "db/tables/ai_chat_messages.h"
#include "features/ai/chat/presentation/send/ai_chat_link_handler.h"
#include "features/ai/harness/tasks/ai_task_session.h"

namespace kestrova::ai {
namespace {

// The column with the draft of `id` changed by `change`; everything else as stored.
template <typename F>
std::string rewritten(const std::optional<std::string>& column, const std::string& id, F change) {
    // What could not be decoded goes back to the encoder along with the list, so rewriting one
    // draft does not drop it. An id that matches nothing leaves the attachments unchanged.
    AiAttachmentColumn decoded = decodeAttachmentColumn(column);
    for (AiIngestedAttachment& attachment : decoded.attachments) {
        if (attachment.id == id) {
            attachment = change(attachment);
        }
    }
    return encodeAttachmentList(decoded.attachments, decoded.undecoded);
}

}  // namespace

AiDraftCardFace aiDraftCardFace(const AiIngestedAttachment& draft) {
    // A dismissed draft stays hidden even when it was saved; the button's words depend on
    // savedThoughtId alone.
    return {.shown = draft.kind == AiIngestedAttachmentKind::thoughtDraft && !draft.dismissed,
            .primaryAction = draft.savedThoughtId ? "Open note" : "Save note"};
}

// Empty when there is no database, the message is gone or no attachment has this id. The id is
// taken by value because the coroutine may resume after the caller's string has ended.
Task<std::optional<AiIngestedAttachment>> AiChatLinkHandler::storedDraft(std::int64_t messageId,
                                                                         std::string id) {
    if (!deps_.database) {
        co_return std::nullopt;
    }
    auto reading = db::getAiChatMessageById(*deps_.database, messageId);
    const std::optional<db::AiChatMessage> message = co_await std::move(reading);
    if (!message) {
        co_return std::nullopt;
    }
    for (const AiIngestedAttachment& attachment : decodeAttachmentList(message->attachmentsJson)) {
        if (attachment.id == id) {
            co_return attachment;
        }
    }
    co_return std::nullopt;
}

Task<std::optional<std::int64_t>> AiChatLinkHandler::saveDraft(std::int64_t messageId,
                                                               AiIngestedAttachment draft) {
    // Holds the handler through the awaits below, so it must already be owned by a shared_ptr.
    auto self = shared_from_this();
    if (draft.kind != AiIngestedAttachmentKind::thoughtDraft) {
        co_return std::nullopt;
    }
    // Copies the draft's id before the draft is moved into saveDraftBody(). The message id is part
    // of the key, so equal draft ids in two messages do not block each other.
    const auto key = std::pair{messageId, draft.id};
    if (!saving_.insert(key).second) {
        co_return std::nullopt;  // the first press is still making the note
    }
    std::optional<std::int64_t> result;
    std::exception_ptr failure;
    try {
        auto saving = saveDraftBody(messageId, std::move(draft));
        result = co_await std::move(saving);
    } catch (...) {
        // The exception is kept instead of leaving at once, so the key is erased on success and
        // failure alike; a key left behind would turn down every later press for this draft.
        failure = std::current_exception();
    }
    saving_.erase(key);
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return result;
}

// Gives the id of the note that was opened or made, or nothing when making it failed. Errors from
// opening an existing note are not caught here and pass through saveDraft() to its caller.
Task<std::optional<std::int64_t>> AiChatLinkHandler::saveDraftBody(std::int64_t messageId,
                                                                   AiIngestedAttachment draft) {
    // The card may show a copy older than the row: the stored mark wins, so a draft already
    // saved from another press (or device) opens its note instead of making a second one.
    std::optional<std::int64_t> saved = draft.savedThoughtId;
    if (!saved) {
        try {
            auto reading = storedDraft(messageId, draft.id);
            const auto stored = co_await std::move(reading);
            if (stored) {
                saved = stored->savedThoughtId;
            }
        } catch (...) {
            // A failed read counts as "not saved yet": the press goes on to make the note instead
            // of ending with an error.
            saved.reset();
        }
    }
    if (saved) {
        auto opening = openThought(*saved);
        co_await std::move(opening);
        co_return saved;
    }
    try {
        if (!deps_.drafts) {
            // Thrown into the catch below, so a missing store is logged and reported like any
            // other failed save.
            throw std::runtime_error("no note store");
        }
        const AiDraftService service(deps_.drafts, deps_.newId ? deps_.newId : randomUuid);
        auto committing =
            service.commit(service.createDraft(draft.content, draft.label, draft.riverId));
        const std::int64_t thoughtId = (co_await std::move(committing)).thoughtId;
        // Without a database there is no row to mark, but the note exists, so its id is still
        // returned.
        if (!deps_.database) {
            co_return thoughtId;
        }
        // Read again after the commit, because the row may have changed while the note was being
        // made. The column is rebuilt from this text, not from the card's copy.
        auto reading = db::getAiChatMessageById(*deps_.database, messageId);
        const std::optional<db::AiChatMessage> message = co_await std::move(reading);
        if (!message) {
            co_return thoughtId;  // the reply was deleted meanwhile: the note stays, unmarked
        }
        std::string column = rewritten(message->attachmentsJson, draft.id, [&](const auto& a) {
            return a.copyWith(std::nullopt, thoughtId);
        });
        auto writing =
            db::updateAiChatMessageAttachments(*deps_.database, std::move(column), messageId);
        co_await std::move(writing);
        // Only the message depends on being shown; by now the note is made and the row marked
        // either way.
        if (shown()) {
            // The toast can outlast the handler: a weak pointer does not keep it alive, and
            // pressing "Open" after it is gone does nothing.
            std::weak_ptr<AiChatLinkHandler> weak = weak_from_this();
            auto open = [weak, thoughtId] {
                if (const auto handler = weak.lock()) {
                    spawn(handler->openThought(thoughtId), "open saved AI draft");
                }
            };
            if (deps_.toastWithAction) {
                deps_.toastWithAction("Note saved", "Open", std::move(open));
            } else {
                toast("Note saved", false);
            }
        }
        co_return thoughtId;
    } catch (...) {
        log("Failed to save AI thought draft: " + describeError(std::current_exception()));
        if (shown()) {
            toast("Could not save note", true);
        }
        co_return std::nullopt;
    }
}

// Works both ways: true hides the card and false brings it back. A missing database or message
// ends quietly, while a failed read or write reaches the awaiting caller.
Task<void> AiChatLinkHandler::setDraftDismissed(std::int64_t messageId, AiIngestedAttachment draft,
                                                bool dismissed) {
    auto self = shared_from_this();
    if (!deps_.database) {
        co_return;
    }
    auto reading = db::getAiChatMessageById(*deps_.database, messageId);
    const std::optional<db::AiChatMessage> message = co_await std::move(reading);
    if (!message) {
        co_return;
    }
    // The whole column is written back, so it starts from the stored row; only the mark of the
    // matching draft differs, and its saved note id is kept.
    std::string column = rewritten(message->attachmentsJson, draft.id, [&](const auto& a) {
        AiIngestedAttachment out = a;
        out.dismissed = dismissed;
        return out;
    });
    auto writing =
        db::updateAiChatMessageAttachments(*deps_.database, std::move(column), messageId);
    co_await std::move(writing);
}

}  // namespace kestrova::ai
