// The send flow and the link handler behind each chat panel, built from the app's services.
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include "app/frame/ui/custom_snackbar.h"
#include "app/router/app_router.h"
#include "app/router/route_table.h"
#include "app/ui/ai_chat_wiring.h"
#include "app/ui/ai_wiring.h"
#include "core/async/task.h"
#include "core/prefs/preferences_provider.h"
#include "core/state/provider_container.h"
#include "db/database_provider.h"
#include "engine/plugins/url_launcher.h"
#include "features/ai/chat/application/ai_chat_session_controller.h"
#include "features/ai/chat/coordination/ai_chat_run_providers.h"
#include "features/ai/chat/presentation/send/ai_chat_send_factory.h"
#include "features/ai/chat/widgets/ai_chat_composer_wiring.h"
#include "features/ai/chat/widgets/ai_chat_feature.h"
#include "features/ai/chat/widgets/ai_chat_list_dialogs.h"
#include "features/ai/chat/widgets/ai_chat_panel.h"
#include "features/ai/chat/widgets/ai_chat_settings_view.h"
#include "features/ai/cloud/providers/cloud_ai_providers.h"
#include "features/ai/runtime/providers/local_ai_providers.h"
#include "features/cloud_sync/account/widgets/account_dialogs.h"
#include "features/home_screen/providers/thought_multi_selection_provider.h"
#include "features/home_screen/widgets/home_screen.h"
#include "notes/providers/repository_providers.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::app {

namespace {

// Turns a throwing read into null, so a panel can still be bound in a container that lacks the
// service. Whoever takes the result has to cope with null.
template <typename T>
std::shared_ptr<T> readOrNull(ProviderContainer& container, const Provider<std::shared_ptr<T>>& p) {
    try {
        return container.read(p);
    } catch (const std::exception&) {
        return nullptr;  // a test container without that service
    }
}

// The chat settings view over the panel's window (a dialog on large windows, else a page).
Task<std::optional<ai::AiChatModelSettings>> askChatSettings(
    std::function<Gtk::Widget*()> where, ProviderContainer* container,
    std::function<void(const std::string&, bool)> toast, ai::AiChatSettingsRequest request) {
    // The panel is looked up when the task starts, not when the callback was bound. A destroyed
    // panel, or one outside a window, ends in none, and no settings view is opened.
    Gtk::Widget* from = where ? where() : nullptr;
    auto* window = from != nullptr ? dynamic_cast<Gtk::Window*>(from->get_toplevel()) : nullptr;
    if (window == nullptr) {
        co_return std::nullopt;
    }
    ai::AiChatSettingsViewInputs inputs;
    inputs.settings = std::move(request.settings);
    // A request without a conversation id edits the defaults for chats instead of one chat's
    // settings.
    inputs.forDefaults = !request.conversationId;
    inputs.chatIsSensitive = request.chatIsSensitive;
    // "Skills and memory" opens over the chat settings, which hold the focus while it is shown.
    auto skillsAndMemory = [where, container] {
        // Runs at the click. It starts from the panel and moves to an active modal window if there
        // is one, so the new view lands over the dialog the user is in rather than behind it.
        Gtk::Widget* anchor = where ? where() : nullptr;
        for (Gtk::Window* open : Gtk::Window::list_toplevels()) {
            if (open->get_modal() && open->is_active()) {
                anchor = open;
            }
        }
        if (anchor != nullptr) {
            showSkillsAndMemoryOver(*container, *anchor);
        }
    };
    auto asking = ai::askAiChatSettings(
        *window, std::move(inputs),
        ai::appChatSettingsSources(*container, *from, toast, std::move(skillsAndMemory)));
    co_return co_await std::move(asking);
}

}  // namespace

// Builds the services of one panel, points the panel's callbacks at them and keeps them in
// panelServices_ until the widget is destroyed. The closures hold the container by pointer and
// some hold this, so both must outlive the panel's callbacks.
void AiChatWiring::bindPanelServices(ai::AiChatPanel& panel, ai::AiChatViewCallbacks& callbacks) {
    ProviderContainer* c = &container_;
    auto services = std::make_unique<PanelServices>();
    services->wiring = this;
    services->panel = &panel;
    // A shared cell with the panel's address. The closures copy the shared pointer, not the
    // address, so once panelGone clears the cell they all read null instead of a destroyed widget.
    services->where = std::make_shared<Gtk::Widget*>(&panel);
    const std::function<Gtk::Widget*()> where = [held = services->where] { return *held; };
    // These three may be null in a reduced container; they are handed on as they are.
    const auto database = readOrNull(*c, databaseProvider);
    const auto thoughts = readOrNull(*c, notes::thoughtsRepositoryProvider);
    const auto backend = readOrNull(*c, ai::cloudAiBackendPortProvider);
    auto toast = toast_;
    auto urls = urls_;

    ai::AiChatSendWiring send;
    send.panel = where;
    // Looked up at each call; the contains check gives null where reading an absent provider would
    // throw.
    send.coordinator = [c]() -> std::shared_ptr<ai::AiChatRunCoordinator> {
        return c->contains(ai::aiChatRunCoordinatorProvider)
                   ? c->read(ai::aiChatRunCoordinatorProvider)
                   : nullptr;
    };
    send.database = database;
    send.settingsStore = std::make_shared<ai::AiChatSettingsStore>(
        [c] { return c->read(preferencesStoreProvider); });
    send.thoughts = thoughts;
    send.toast = toast;
    // This and the next reader ask the container each time, so a change of availability or of the
    // sensitive lock after binding counts for the next send.
    send.cloudAiAvailable = [c] { return c->read(ai::cloudAiAvailableProvider); };
    send.sensitiveHidden = [c] { return c->read(sensitive::sensitiveAccessProvider).isHidden(); };
    send.cloudBackend = backend;
    // Started without waiting: the send goes on while the consent is refreshed. Without an account
    // state there is nothing to refresh. The credits below work the same way.
    send.markConsentStale = [c] {
        if (const auto state = readOrNull(*c, ai::cloudAiAccountStateProvider)) {
            spawn(state->refreshConsent(), "cloud AI consent");
        }
    };
    send.refreshCredits = [c] {
        if (const auto state = readOrNull(*c, ai::cloudAiAccountStateProvider)) {
            spawn(state->refreshSnapshot(), "cloud AI credits");
        }
    };
    send.openLegalPage = [urls](std::string url) {
        if (urls) {
            urls->launchUrl(std::move(url), [](platform::PlatformResult<bool>) {});
        }
    };
    send.effectiveLocalModel = [c](const std::string& modelId) {
        return c->read(ai::effectiveLocalChatModelProvider(modelId));
    };
    send.confirmFileSize = cloud_account::confirmSyncableFileSize;
    send.multiSelection = [c] { return c->read(home::thoughtMultiSelectionProvider).ids; };
    send.clearMultiSelection = [c] { c->notifier(home::thoughtMultiSelectionProvider)->clear(); };
    send.showSettings = [where, c, toast](ai::AiChatSettingsRequest request) {
        return askChatSettings(where, c, toast, std::move(request));
    };
    // The composer belongs to the feature, which may not exist yet or any more; the text is then
    // empty and clearing does nothing.
    send.composerText = [this] {
        return feature_ ? feature_->state().messageText() : std::string();
    };
    send.clearComposer = [this](bool) {
        if (feature_) {
            auto& state = feature_->state();
            // The text is emptied inside refreshContent, so the change runs as part of that
            // state's own content update.
            state.refreshContent([&state] { state.setMessageText(""); });
        }
    };
    services->flow = ai::makeAiChatSendFlow(std::move(send));

    ai::AiChatLinkWiring link;
    link.panel = where;
    link.database = database;
    link.thoughts = thoughts;
    // A cited note opens in the home's workspace, as a search result does; the full-window
    // editor only where there is no home screen.
    link.openThought = [this](std::int64_t id) {
        // The home, when there is one, takes the note and the route is not pushed, so the note
        // does not open twice.
        if (home_) {
            home_->openThought(id, true);
            return;
        }
        // Route parameters are text: note 42 travels as id "42".
        appRouter().push(namedLocation("edit-thought", {{"id", std::to_string(id)}}));
    };
    link.urls = urls;
    link.toast = toast;
    // A copy of the root getter, so the notice below does not depend on this object. The frame
    // itself is asked for when the message is shown, and without one the message is dropped.
    auto root = root_;
    link.toastWithAction = [root](const std::string& message, const std::string& actionLabel,
                                  std::function<void()> action) {
        Gtk::Overlay* frame = root ? root() : nullptr;
        if (frame == nullptr) {
            return;
        }
        SnackbarOptions options;
        options.actionLabel = actionLabel;
        // The action runs before done, and done is called even when the action is empty, so the
        // snackbar is told that the press was handled.
        options.onActionPressed = [action](std::function<void()> done) {
            if (action) {
                action();
            }
            done();
        };
        showCustomSnackbar(*frame, message, std::move(options));
    };
    services->links = ai::makeAiChatLinkHandler(std::move(link));

    // Needs flow and links to be built already, which is why it follows both factories.
    ai::bindAiChatSendCallbacks(callbacks, services->flow, services->links);
    // "Chat options": the open conversation's menu; its "Chat settings" is the panel's settings.
    ai::AiChatListActionPorts actionPorts = appChatListActionPorts(container_, viewServices_);
    // Takes openSettings as it stands now; one assigned to the callbacks later would not reach
    // this menu. The conversation id is ignored because the panel's settings follow the open chat.
    actionPorts.openChatSettings = [open = callbacks.openSettings](const std::string&) {
        if (open) {
            open();
        }
    };
    // The header menu's own questions and notices, over the panel's window (the recent list
    // fills these from its view; the header had none, so "Rename chat" did nothing).
    const auto windowOf = [where]() -> Gtk::Window* {
        Gtk::Widget* from = where ? where() : nullptr;
        return from != nullptr ? dynamic_cast<Gtk::Window*>(from->get_toplevel()) : nullptr;
    };
    // Without a window there is nobody to ask: the name comes back as none and the confirmation
    // below as false, so neither question passes for answered.
    actionPorts.askName = [windowOf](std::string current) -> Task<std::optional<std::string>> {
        Gtk::Window* window = windowOf();
        if (window == nullptr) {
            co_return std::nullopt;
        }
        auto asking = ai::askAiChatName(window, std::move(current));
        co_return co_await std::move(asking);
    };
    actionPorts.confirm = [windowOf](ai::AiChatConfirmText text) -> Task<bool> {
        Gtk::Window* window = windowOf();
        if (window == nullptr) {
            co_return false;
        }
        auto asking = ai::confirmAiChatAction(window, std::move(text));
        co_return co_await std::move(asking);
    };
    // The sink is fetched for each notice and may be empty, for instance when no widget can show
    // it at that moment; the notice is then dropped.
    actionPorts.notice = [root = actionPorts.rootNotice](ai::AiChatListNotice notice) {
        if (const auto sink = root ? root() : ai::AiChatNoticeSink{}) {
            sink(std::move(notice));
        }
    };
    // Turns false once the panel is destroyed, since the cell behind it is then null.
    actionPorts.panelShown = [where] { return where && where() != nullptr; };
    // None both without a controller and for a chat that has no id yet.
    actionPorts.shownConversation = [this]() -> std::optional<std::string> {
        const auto controller = feature_ ? feature_->controller() : nullptr;
        return controller ? controller->conversationId() : std::nullopt;
    };
    actionPorts.openFreshChat = [this] {
        if (feature_) {
            feature_->newChat();
        }
    };
    services->actions = ai::AiChatListActions::create(std::move(actionPorts));
    // The callback holds the actions weakly because the panel's services own them. After panelGone
    // has dropped the services, the lock fails and a late menu click does nothing.
    callbacks.conversationAction = [this, weak = std::weak_ptr<ai::AiChatListActions>(
                                              services->actions)](ai::AiConversationMenuAction a) {
        const auto actions = weak.lock();
        const auto controller = feature_ ? feature_->controller() : nullptr;
        if (actions && controller) {
            spawn(actions->dispatch(a, controller->conversationId()), "chat options");
        }
    };
    // The raw pointer stays valid after the move below: moving a unique_ptr into the vector, or
    // the vector growing, does not move the object it points to.
    panel.add_destroy_notify_callback(services.get(), [](void* data) -> void* {
        auto* gone = static_cast<PanelServices*>(data);
        gone->wiring->panelGone(gone);
        return nullptr;
    });
    panelServices_.push_back(std::move(services));
}

// Clears the shared cell before the services are freed, because closures that outlive them still
// read it. Nothing may use the pointer after the erase.
void AiChatWiring::panelGone(PanelServices* services) {
    *services->where = nullptr;
    // Matches by address, so other open panels keep their services.
    std::erase_if(panelServices_, [services](const auto& held) { return held.get() == services; });
}

}  // namespace kestrova::app
