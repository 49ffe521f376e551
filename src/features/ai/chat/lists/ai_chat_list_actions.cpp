/*
 * Carries out the actions of the chat list: pin, rename, archive with undo, restore and delete.
 * dispatch turns a menu choice into one of these coroutines, while restore and removeAllArchived
 * have no menu case and are called directly. An action writes to the database first and then shows
 * a notice and asks for a sync, reaching the rest of the app through the callbacks in ports_. The
 * panel can go away during any await, so shown is asked again after the write.
 * bindAiChatListPortsToCoordinator fills callbacks left unset from the run coordinator.
 */
#include "features/ai/chat/lists/ai_chat_list_actions.h"

#include "core/async/stream_iterator.h"
#include "core/log/debug_log.h"
#include "core/text/whitespace.h"
#include "db/app_database.h"
#include "db/tables/ai_chat_edits.h"
#include "db/tables/ai_chat_watches.h"
#include "db/tables/ai_chats.h"
#include "features/ai/chat/coordination/ai_chat_run_coordinator.h"
#include "features/ai/chat/coordination/ai_chat_unread_replies.h"
#include "features/ai/chat/lists/ai_chat_list_text.h"
#include "features/ai/chat/services/ai_chat_settings_store.h"

namespace kestrova::ai {
namespace {

AiChatListNotice chatListNotice(std::string message, std::string icon) {
    return {.message = std::move(message), .icon = std::move(icon)};
}

AiChatListNotice chatListError(std::string message) {
    return {.message = std::move(message), .icon = "dialog-error-symbolic", .isError = true};
}

// A message of an archive goes to the panel while it is shown, else to the app's overlay
// (when there still is one).
void deliverChatListNotice(const AiChatNoticeSink& panel, bool panelShown,
                           const AiChatNoticeSink& root, AiChatListNotice notice) {
    // A shown panel without a sink also falls through to the root one; with neither, the notice is
    // dropped.
    if (panelShown && panel) {
        panel(std::move(notice));
    } else if (root) {
        root(std::move(notice));
    }
}

}  // namespace

// The actions call shared_from_this, which needs an object already owned by a shared_ptr, so
// instances have to be made this way.
std::shared_ptr<AiChatListActions> AiChatListActions::create(AiChatListActionPorts ports) {
    return std::make_shared<AiChatListActions>(std::move(ports));
}

bool AiChatListActions::shown() const {
    // Without a callback the panel counts as shown.
    return !ports_.panelShown || ports_.panelShown();
}

void AiChatListActions::show(AiChatListNotice notice) const {
    // A notice for a panel that is gone is dropped here; archive and its undo use
    // deliverChatListNotice to reach the overlay instead.
    if (shown() && ports_.notice) {
        ports_.notice(std::move(notice));
    }
}

void AiChatListActions::sync(std::string reason) const {
    if (ports_.chatSync) {
        ports_.chatSync(std::move(reason));
    }
}

void AiChatListActions::fail(const std::string& message, const std::string& what) const {
    // The cause goes to the log alone, and it is logged even when the panel is gone; the user sees
    // just the plain message.
    if (ports_.logDiagnostic) {
        ports_.logDiagnostic(message + ": " + what);
    }
    show(chatListError(message));
}

// Gives false both for a chat that has no row and for one marked deleted.
Task<bool> AiChatListActions::isLive(std::string conversationId) {
    auto reading = db::getAiChatByConversationId(*ports_.database, std::move(conversationId));
    const std::optional<db::AiChat> chat = co_await std::move(reading);
    co_return chat && !chat->deleted;
}

Task<void> AiChatListActions::setPinned(std::string conversationId, bool pinned) {
    // Held in the coroutine frame, this reference keeps the object alive across the awaits even if
    // the panel lets go of it. The other actions do the same.
    auto self = shared_from_this();
    // Chosen outside the try block so that the handler can use it.
    const char* failure = pinned ? "Unable to pin chat" : "Unable to unpin chat";
    try {
        // A chat deleted meanwhile (here or on another device) is not reported as pinned.
        auto checking = isLive(conversationId);
        if (!co_await std::move(checking)) {
            co_return;
        }
        auto writing = db::setAiChatPinned(*ports_.database, conversationId, pinned);
        co_await std::move(writing);
        // The pin is already stored at this point; a closed panel only skips the notice and the
        // sync request.
        if (!shown()) {
            co_return;
        }
        show(pinned ? chatListNotice("Chat pinned", "view-pin-symbolic")
                    : chatListNotice("Chat unpinned", "pin-symbolic"));
        sync(pinned ? "conversation-pinned" : "conversation-unpinned");
    } catch (...) {
        fail(failure, describeError(std::current_exception()));
    }
}

Task<void> AiChatListActions::rename(std::string conversationId,
                                     std::optional<std::string> currentTitle) {
    auto self = shared_from_this();
    try {
        // dispatch passes no title, so the stored one is read to prefill the name prompt.
        if (!currentTitle) {
            auto reading = db::getAiChatByConversationId(*ports_.database, conversationId);
            const std::optional<db::AiChat> chat = co_await std::move(reading);
            currentTitle = chat ? chat->title : std::nullopt;
        }
        const std::string current(currentTitle ? text::trim(*currentTitle) : std::string_view{});
        if (!shown() || !ports_.askName) {
            co_return;
        }
        auto asking = ports_.askName(current);
        const std::optional<std::string> answer = co_await std::move(asking);
        // A cancelled prompt and a blank answer both become empty text and end the action. With
        // "Trip" as the current name, the answer " Trip " is trimmed to the same text and ends it
        // too.
        const std::string wanted(answer ? text::trim(*answer) : std::string_view{});
        if (wanted.empty() || wanted == current) {
            co_return;
        }
        // The stored title decides, not the one the row showed: renaming to what is already
        // stored, or renaming a chat that is gone, writes nothing and says nothing.
        auto reading = db::getAiChatByConversationId(*ports_.database, conversationId);
        const std::optional<db::AiChat> chat = co_await std::move(reading);
        // A chat without a title never matches the wanted name, so its first name is written.
        if (!chat || chat->deleted ||
            (chat->title && std::string(text::trim(*chat->title)) == wanted)) {
            co_return;
        }
        auto writing = db::renameAiChat(*ports_.database, conversationId, wanted);
        co_await std::move(writing);
        if (!shown()) {
            co_return;
        }
        show(chatListNotice("Chat renamed", "document-edit-symbolic"));
        sync("conversation-renamed");
    } catch (...) {
        fail("Unable to rename chat", describeError(std::current_exception()));
    }
}

Task<void> AiChatListActions::archive(std::string conversationId) {
    auto self = shared_from_this();
    // Taken first: the undo and its messages outlive the panel.
    const AiChatNoticeSink root = ports_.rootNotice ? ports_.rootNotice() : AiChatNoticeSink{};
    try {
        auto checking = isLive(conversationId);
        if (!co_await std::move(checking)) {
            co_return;
        }
        auto writing = db::setAiChatArchived(*ports_.database, true, conversationId);
        co_await std::move(writing);
        if (!shown()) {
            co_return;
        }
        // Just the conversation on show is replaced by a fresh chat; archiving another row leaves
        // the open one alone. An empty optional equals no id, so nothing opens when no
        // conversation is shown.
        if (ports_.shownConversation && ports_.shownConversation() == conversationId &&
            ports_.openFreshChat) {
            ports_.openFreshChat();
        }
        AiChatListNotice notice = chatListNotice("Chat archived", "folder-download-symbolic");
        notice.duration = kAiChatArchiveUndoWindow;
        notice.actionLabel = "Undo";
        // The notice may be held for the whole undo window, and a weak pointer keeps it from
        // extending the life of this object. If the object is gone by then, pressing Undo does
        // nothing. The overlay sink is captured by value for the same reason: the undo has to
        // report without the panel.
        std::weak_ptr<AiChatListActions> weak = self;
        notice.onAction = [weak, conversationId, root] {
            if (auto actions = weak.lock()) {
                // The button callback cannot await, so the undo is started as a task of its own.
                spawn(actions->undoArchive(conversationId, root), "AI chat archive undo");
            }
        };
        show(std::move(notice));
        sync("conversation-archived");
    } catch (...) {
        if (ports_.logDiagnostic) {
            ports_.logDiagnostic("Unable to archive chat: " +
                                 describeError(std::current_exception()));
        }
        // Does not go through fail, because that would lose the message once the panel is closed.
        deliverChatListNotice(ports_.notice, shown(), root,
                              chatListError("Unable to archive chat"));
    }
}

Task<void> AiChatListActions::undoArchive(std::string conversationId, AiChatNoticeSink root) {
    auto self = shared_from_this();
    try {
        auto writing = db::setAiChatArchived(*ports_.database, false, conversationId);
        co_await std::move(writing);
        deliverChatListNotice(ports_.notice, shown(), root,
                              chatListNotice("Archive undone", "edit-undo-symbolic"));
        // The overlay is enough here: with the panel closed but an overlay present, the undo still
        // asks for a sync, unlike the other actions.
        if (shown() || root) {
            sync("conversation-archive-undone");
        }
    } catch (...) {
        if (ports_.logDiagnostic) {
            ports_.logDiagnostic("Unable to undo archive: " +
                                 describeError(std::current_exception()));
        }
        deliverChatListNotice(ports_.notice, shown(), root,
                              chatListError("Unable to undo archive"));
    }
}

Task<void> AiChatListActions::restore(std::string conversationId) {
    auto self = shared_from_this();
    try {
        auto checking = isLive(conversationId);
        // A chat that is missing or deleted is left alone, without a notice.
        if (!co_await std::move(checking)) {
            co_return;
        }
        auto writing = db::setAiChatArchived(*ports_.database, false, conversationId);
        co_await std::move(writing);
        if (!shown()) {
            co_return;
        }
        show(chatListNotice("Chat restored", "folder-open-symbolic"));
        sync("conversation-restored");
    } catch (...) {
        fail("Unable to restore chat", describeError(std::current_exception()));
    }
}

Task<void> AiChatListActions::remove(std::string conversationId) {
    auto self = shared_from_this();
    try {
        // Without a way to ask, nothing is deleted.
        if (!ports_.confirm) {
            co_return;
        }
        auto asking = ports_.confirm(
            {"Delete chat?", "This removes the chat and its messages from your recent list.",
             "Delete"});
        const bool yes = co_await std::move(asking);
        if (!yes) {
            co_return;
        }
        // The run ends and its session goes before the rows are marked deleted.
        if (ports_.forgetRuns) {
            auto forgetting = ports_.forgetRuns(conversationId);
            // Awaited, so the deletion below starts only once this has finished; if it throws, the
            // chat stays and the error notice is shown.
            co_await std::move(forgetting);
        }
        auto deleting = db::deleteAiConversation(*ports_.database, conversationId);
        co_await std::move(deleting);
        // The leftovers of the chat are cleared only after the deletion went through, since a
        // throw above skips them. They come before the check for the panel, so closing it halfway
        // does not leave settings or an unread mark behind.
        if (ports_.settingsStore) {
            auto removing = ports_.settingsStore->remove(conversationId);
            co_await std::move(removing);
        }
        if (ports_.unread) {
            ports_.unread->markRead(conversationId);
        }
        if (ports_.forgetPanelMemory) {
            ports_.forgetPanelMemory(conversationId);
        }
        if (!shown()) {
            co_return;
        }
        // Runs after the deletion, so the panel leaves the deleted conversation only when it is
        // really the one on show.
        if (ports_.shownConversation && ports_.shownConversation() == conversationId &&
            ports_.openFreshChat) {
            ports_.openFreshChat();
        }
        show(chatListNotice("Chat deleted", "user-trash-symbolic"));
        sync("conversation-deleted");
    } catch (...) {
        fail("Unable to delete chat", describeError(std::current_exception()));
    }
}

Task<void> AiChatListActions::removeAllArchived() {
    auto self = shared_from_this();
    try {
        if (!ports_.confirm) {
            co_return;
        }
        auto asking = ports_.confirm(
            {"Delete all archived chats?",
             "This permanently removes every archived chat and its messages.", "Delete all"});
        const bool yes = co_await std::move(asking);
        if (!yes) {
            co_return;
        }
        // Sensitive chats are included unless the callback says they are hidden; a missing
        // callback includes them. The same flag goes to the listing and to the deletion, so hidden
        // chats lose neither their runs nor their rows.
        const bool includeSensitive = !(ports_.sensitiveHidden && ports_.sensitiveHidden());
        // The list is needed just to end the runs one by one, so it is not read when there is no
        // callback for that. As in remove, this happens before the rows go.
        if (ports_.forgetRuns) {
            const auto stream = db::watchArchivedAiChats(*ports_.database, includeSensitive);
            auto reading = stream.first();
            const std::vector<db::AiChat> archived = co_await std::move(reading);
            for (const db::AiChat& chat : archived) {
                auto forgetting = ports_.forgetRuns(chat.conversationId);
                co_await std::move(forgetting);
            }
        }
        auto deleting = db::deleteArchivedAiChats(*ports_.database, includeSensitive);
        const std::int64_t count = co_await std::move(deleting);
        if (!shown()) {
            co_return;
        }
        show(chatListNotice(deletedArchivedChatsText(count), "edit-clear-all-symbolic"));
        // With nothing deleted the notice still appears, but there is no change to sync.
        if (count > 0) {
            sync("archived-conversations-deleted");
        }
    } catch (...) {
        fail("Unable to delete archived chats", describeError(std::current_exception()));
    }
}

Task<void> AiChatListActions::dispatch(AiConversationMenuAction action,
                                       std::optional<std::string> conversationId) {
    auto self = shared_from_this();
    // A menu opened without a conversation, or with an empty id, does nothing.
    if (!conversationId || conversationId->empty()) {
        co_return;
    }
    const std::string id = *conversationId;
    switch (action) {
        // Both choices share one path; the comparison gives true for pin and false for unpin.
        case AiConversationMenuAction::pin:
        case AiConversationMenuAction::unpin: {
            auto pinning = setPinned(id, action == AiConversationMenuAction::pin);
            co_await std::move(pinning);
            break;
        }
        case AiConversationMenuAction::rename: {
            auto renaming = rename(id);
            co_await std::move(renaming);
            break;
        }
        case AiConversationMenuAction::editModelSettings:
            // Opening the settings is a plain callback, so this case has nothing to await.
            if (ports_.openChatSettings) {
                ports_.openChatSettings(id);
            }
            break;
        case AiConversationMenuAction::archive: {
            auto archiving = archive(id);
            co_await std::move(archiving);
            break;
        }
        case AiConversationMenuAction::remove: {
            auto removing = remove(id);
            co_await std::move(removing);
            break;
        }
    }
}

void bindAiChatListPortsToCoordinator(AiChatListActionPorts& ports,
                                      const std::shared_ptr<AiChatRunCoordinator>& coordinator) {
    // The callbacks hold the coordinator weakly, so storing them in the ports does not keep it
    // alive. Once it is gone, they do nothing or return an empty value.
    const std::weak_ptr<AiChatRunCoordinator> weak = coordinator;
    // Only unset ports are filled, here and below, so callbacks the caller supplied stay in place
    // and this has to run after they are set.
    if (!ports.forgetRuns) {
        ports.forgetRuns = [weak](std::string id) -> Task<void> {
            // The captures of a coroutine lambda live in the closure, not in the frame. Locking
            // puts a strong pointer in the frame, which keeps the coordinator alive until the
            // await is over.
            if (auto c = weak.lock()) {
                auto forgetting = c->forgetConversation(std::move(id));
                co_await std::move(forgetting);
            }
        };
    }
    if (!ports.shownConversation) {
        ports.shownConversation = [weak]() -> std::optional<std::string> {
            auto c = weak.lock();
            // An empty result equals no conversation id, so archive and remove then leave the
            // panel as it is.
            if (!c || !c->current()) {
                return std::nullopt;
            }
            return c->current()->conversationId();
        };
    }
    if (!ports.openFreshChat) {
        ports.openFreshChat = [weak] {
            if (auto c = weak.lock()) {
                // The port returns nothing to wait for, so the opening is spawned and the notice
                // that follows does not wait for it.
                spawn(c->openConversation(std::nullopt), "AI fresh chat");
            }
        };
    }
    if (!ports.chatSync) {
        ports.chatSync = [weak](std::string reason) {
            // The request goes through the current conversation; with none open, the reason is
            // dropped.
            if (auto c = weak.lock(); c && c->current()) {
                c->current()->replyChatSync(std::move(reason));
            }
        };
    }
}

}  // namespace kestrova::ai
