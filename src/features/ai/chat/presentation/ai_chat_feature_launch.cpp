// The feature state's asynchronous steps: announcing a finished reply, serving a launch request
// and opening a chat from a notice. Each checks after every wait that the state still lives and,
// for launches, that no newer request started.
#include "features/ai/chat/presentation/ai_chat_feature_state.h"

#include "core/state/provider_container.h"
#include "features/ai/chat/coordination/ai_chat_run_providers.h"
#include "features/ai/chat/providers/ai_chat_run_holders.h"

namespace kestrova::ai {
namespace {

// Cuts spaces, tabs and line breaks from both ends. For two spaces, "Plan" and a space, first is 2
// and the last kept index is 5, so 5 - 2 + 1 = 4 characters remain. Blank text returns early
// because substr would throw on npos.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

// Marks a finished reply unread and, when no host is visible, shows a notice for it. The
// conditions are tested again after the waits because the user may have opened the chat meanwhile.
Task<void> AiChatFeatureState::handleRunCompletion(std::string conversationId) {
    // The coroutine can outlive the state, so it holds its own reference to the flag. After a
    // wait, members may be touched only once the flag has been read as true.
    const auto alive = alive_;
    if (deps_.container) {
        const auto hotbar = deps_.container->read(aiHotbarSessionProvider);
        // A conversation held by the hotbar session gets neither an unread mark nor a notice from
        // here.
        if (hotbar && hotbar->conversationId == conversationId) {
            co_return;
        }
    }
    if (viewedConversationId() == conversationId || !deps_.reads.latestAssistantStatus) {
        co_return;
    }
    auto pendingLatest = deps_.reads.latestAssistantStatus(conversationId);
    const auto latest = co_await std::move(pendingLatest);
    // Only a finished or failed reply is announced; another status, or no assistant message at
    // all, ends here.
    if (!*alive || !latest || (latest->second != "complete" && latest->second != "error")) {
        co_return;
    }
    if (viewedConversationId() == conversationId) {
        co_return;
    }
    if (deps_.container) {
        // Marking comes before the visibility test, so a panel showing a different conversation
        // still gains the unread mark even though no notice appears.
        if (const auto unread = deps_.container->read(aiChatUnreadRepliesProvider)) {
            unread->markUnread(conversationId, latest->first);
        }
    }
    if (hasVisibleHost() || !deps_.reads.chat) {
        co_return;
    }
    auto pendingChat = deps_.reads.chat(conversationId);
    const auto chat = co_await std::move(pendingChat);
    if (!*alive) {
        co_return;
    }
    std::optional<std::string> content;
    // The body text is optional: without this read, or when it finds nothing,
    // replyNotificationText gets an empty string.
    if (deps_.reads.messageContent) {
        auto pendingContent = deps_.reads.messageContent(latest->first);
        content = co_await std::move(pendingContent);
        if (!*alive) {
            co_return;
        }
    }
    // Both reads may have taken time, so visibility is tested once more. Archived and deleted
    // chats show no notice, although the unread mark has already been set.
    if (hasVisibleHost() || !chat || chat->deleted || chat->archived) {
        co_return;
    }
    std::string title = trimmed(chat->title);
    AiReplyNotice notice{.conversationId = conversationId,
                         .title = title.empty() ? kUntitledChat : title,
                         .body = latest->second == "error"
                                     ? std::string(kReplyNotFinished)
                                     : replyNotificationText(content.value_or("")),
                         .panelLayout = inputs_.wideLayout};
    // The notice may be tapped after the state is gone, hence the captured flag. Passing false
    // skips the checks made for tapped notifications.
    replyNotices_.show(std::move(notice), [this, alive, conversationId] {
        if (*alive) {
            spawn(openConversationFromNotice(conversationId, false), "open chat from notice");
        }
    });
}

Task<void> AiChatFeatureState::openConversationFromNotice(std::string conversationId,
                                                          bool fromNotification) {
    const auto alive = alive_;
    if (disposed_) {
        co_return;
    }
    // A tapped notification may refer to a chat that has since been deleted, so the row is read
    // first. An archived chat still opens.
    if (fromNotification) {
        if (!surfacesEnabled() || !deps_.reads.chat) {
            co_return;
        }
        auto pendingChat = deps_.reads.chat(conversationId);
        const auto chat = co_await std::move(pendingChat);
        if (!*alive || !chat || chat->deleted) {
            co_return;
        }
    }
    auto current = deps_.runs->current();
    if (current) {
        current->setConversationViewOpen(true);
    }
    if (!current || current->conversationId() != conversationId) {
        auto pendingOpen = deps_.runs->openConversation(conversationId);
        co_await std::move(pendingOpen);
        if (!*alive) {
            co_return;
        }
    }
    // In the wide layout the routes above home are closed first, so that they do not cover the
    // docked chat; the narrow layout pushes a page instead.
    if (inputs_.wideLayout) {
        if (deps_.shell.closeRoutesAboveHome) {
            deps_.shell.closeRoutesAboveHome();
        }
        if (deps_.shell.openAiSurface) {
            deps_.shell.openAiSurface();
        }
    } else if (deps_.shell.pushChatPage) {
        deps_.shell.pushChatPage();
    }
    refreshContent();
}

// Serves a launch with a conversation id by showing that conversation, and one without an id by
// starting a new chat about the given thought. The result appears in the docked surface, or in the
// requester's own presenter if it brought one.
Task<void> AiChatFeatureState::handleLaunch(AiChatLaunchRequest request) {
    const auto alive = alive_;
    if (disposed_) {
        co_return;
    }
    if (!surfacesEnabled()) {
        snackbar(kAiChatUnavailable, false);
        co_return;
    }
    // Each launch takes the next number, so an older one can see it was overtaken: launch 1 waits,
    // launch 2 raises the counter to 2, and launch 1 stops on resuming because 1 is not 2.
    const std::uint64_t generation = ++launchGeneration_;
    if (!request.presenter && deps_.shell.closeRoutesAboveHome) {
        deps_.shell.closeRoutesAboveHome();
    }
    const std::string id = trimmed(request.conversationId.value_or(""));
    auto session = deps_.runs->current();
    // If the requested conversation is already current, it is not reopened and the text in the
    // message field is kept.
    const bool keep = !id.empty() && session && session->conversationId() == id;
    if (!keep) {
        auto pendingOpen = deps_.runs->openConversation(
            id.empty() ? std::nullopt : std::optional<std::string>(id));
        session = co_await std::move(pendingOpen);
        // Besides a newer launch, something else may have switched the session during the wait.
        // Comparing pointers works because the session held here keeps its cache entry alive.
        if (!*alive || !session || generation != launchGeneration_ ||
            session != deps_.runs->current()) {
            co_return;
        }
    }
    const std::string excerpt = trimmed(request.excerpt);
    // All changes run inside one refresh, so content listeners are called after the view flag,
    // context and text are all in place.
    refreshContent([&] {
        session->setConversationViewOpen(true);
        if (id.empty()) {
            session->startFromThought({request.thoughtId, request.title, excerpt});
        }
        if (!keep) {
            messageText_.clear();
        }
    });
    if (!request.presenter) {
        deps_.afterFrame([this, alive, generation] {
            // Another launch or disposal can happen before the frame ends, so both are checked
            // again.
            if (*alive && generation == launchGeneration_ && deps_.shell.openAiSurface) {
                deps_.shell.openAiSurface();
            }
        });
    } else {
        AiChatPanelPresentation presentation;
        presentation.thoughtId = request.thoughtId;
        presentation.buildPanel = deps_.buildPanel;
        presentation.coordinator = deps_.runs->coordinator();
        // Reads the session at the time of the call, so the presenter follows later switches. The
        // flag is tested first because composerSession_ may no longer exist.
        presentation.currentConversationId = [this, alive]() -> std::optional<std::string> {
            return *alive && composerSession_ ? composerSession_->conversationId() : std::nullopt;
        };
        presentation.latestAnswerId = [this, alive]() -> std::optional<std::int64_t> {
            return *alive && composerSession_ ? composerSession_->latestCompleteAnswerId()
                                              : std::nullopt;
        };
        request.presenter(std::move(presentation));
    }
    // The launch goes ahead regardless; the user is only told that the setting is off.
    if (request.sensitive && !session->includesSensitiveThoughts()) {
        snackbar(kSensitiveNoteLaunch, false);
    }
    // Focus is skipped in one case: a presenter showing an existing conversation. A new chat in a
    // presenter, or a launch without one, takes the focus.
    if (!(request.presenter && !id.empty()) && deps_.shell.focusMessageField) {
        deps_.shell.focusMessageField();
    }
}

}  // namespace kestrova::ai
