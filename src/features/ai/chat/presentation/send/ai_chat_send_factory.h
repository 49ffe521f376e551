// The one place the app builds the chat panel's send flow and link handler from its services,
// with this module's dialogs, and hands them to the panel's view callbacks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/ai/chat/presentation/send/ai_chat_composer_drop.h"
#include "features/ai/chat/presentation/send/ai_chat_link_handler.h"
#include "features/ai/chat/presentation/send/ai_chat_send_flow.h"
#include "features/ai/chat/widgets/ai_chat_view_slot.h"
#include "features/ai/runtime/services/local_ai_selection.h"

namespace Gtk {
class Widget;
}

namespace kestrova::notes {
class ThoughtsRepository;
}

namespace kestrova::platform {
class UrlLauncher;
}

namespace kestrova::ai {

class AiChatRunCoordinator;

struct AiChatSendWiring {
    // The panel's widget: dialogs are modal to its window; the panel counts as shown while it is
    // mapped.
    std::function<Gtk::Widget*()> panel;
    std::function<std::shared_ptr<AiChatRunCoordinator>()> coordinator;  // null until it exists
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<AiChatSettingsStore> settingsStore;
    std::shared_ptr<notes::ThoughtsRepository> thoughts;
    std::function<void(const std::string& message, bool isError)> toast;
    std::function<bool()> cloudAiAvailable;
    std::function<bool()> sensitiveHidden;
    // The consent: read from and recorded through the backend; the account state refreshes.
    std::shared_ptr<CloudAiBackendPort> cloudBackend;
    std::function<void()> markConsentStale;
    // The credit snapshot is read again (consent withdrawn from the panel's row).
    std::function<void()> refreshCredits;
    std::function<void(std::string url)> openLegalPage;
    // The on-device model that answers for a chosen id (effectiveLocalChatModelProvider).
    std::function<ResolvedLocalChatModel(const std::string& modelId)> effectiveLocalModel;
    // The shell's file-size dialog (confirmSyncableFileSize).
    std::function<Task<bool>(Gtk::Widget* context, std::int64_t byteSize)> confirmFileSize;
    // The home multi-selection.
    std::function<std::vector<std::int64_t>()> multiSelection;
    std::function<void()> clearMultiSelection;
    // The chat settings view (a dialog on large windows, else a page).
    std::function<Task<std::optional<AiChatModelSettings>>(AiChatSettingsRequest request)>
        showSettings;
    // The composer field, when the panel owns it.
    std::function<std::string()> composerText;
    std::function<void(bool dismissKeyboard)> clearComposer;
};

std::shared_ptr<AiChatSendFlow> makeAiChatSendFlow(AiChatSendWiring wiring);

struct AiChatLinkWiring {
    std::function<Gtk::Widget*()> panel;
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<notes::ThoughtsRepository> thoughts;
    // The panel host's open-note callback (no pane named).
    std::function<void(std::int64_t thoughtId)> openThought;
    std::shared_ptr<platform::UrlLauncher> urls;
    std::function<void(const std::string& message, bool isError)> toast;
    std::function<void(const std::string& message, const std::string& actionLabel,
                       std::function<void()> action)>
        toastWithAction;
};

std::shared_ptr<AiChatLinkHandler> makeAiChatLinkHandler(AiChatLinkWiring wiring);

// Fills the callbacks the panel's views call (send, stop, addFiles, openSettings, openLink)
// with the flow and the handler; the others are left as they are.
void bindAiChatSendCallbacks(AiChatViewCallbacks& callbacks, std::shared_ptr<AiChatSendFlow> flow,
                             std::shared_ptr<AiChatLinkHandler> links);

// The composer's drop target over the flow: one dragged note goes through
// addThoughtToContext (which widens it to the home selection), several through
// addThoughtsToContext, files through addFiles and image data through addDroppedImages.
std::unique_ptr<AiChatComposerDrop> makeAiChatComposerDrop(
    Gtk::Widget& composer, std::shared_ptr<AiChatSendFlow> flow,
    std::function<void(AiChatDropHint hint)> hover = {});

}  // namespace kestrova::ai
