/*
 * Joins the chat feature to the home screen, the window and the open-chat target in the container.
 * The feature is built on the first call of feature(), and its callbacks look up the home screen
 * and the root overlay when they run, so either may appear later or be gone. Closing and opening
 * the docked column goes through setColumn(), while Ctrl+J toggles the column and falls back to
 * the feature's drawer. Many of the stored callbacks capture the wiring object, which is why its
 * destructor undoes registrations in a set order.
 */
#include "app/ui/ai_chat_wiring.h"

#include "app/ui/ai_wiring.h"
#include "features/ai/chat/application/ai_chat_session_controller.h"
#include "features/ai/chat/presentation/send/ai_chat_send_flow.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>

#include "app/router/app_router.h"
#include "app/ui/ai_chat_views_wiring.h"
#include "core/state/provider_container.h"
#include "features/ai/chat/coordination/ai_chat_panel_holders.h"
#include "features/ai/chat/coordination/ai_chat_panel_providers.h"
#include "features/ai/chat/coordination/ai_reply_alerts.h"
#include "features/ai/chat/widgets/ai_ask_anything_line.h"
#include "features/ai/chat/widgets/ai_chat_feature.h"
#include "features/ai/chat/widgets/ai_chat_panel.h"
#include "features/home_screen/widgets/home_screen.h"
#include "features/search/sheets/logic/app_commands.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::app {
namespace {

ai::AiAppLifecycle aiLifecycleOf(sensitive::AppLifecycleState state) {
    switch (state) {
        case sensitive::AppLifecycleState::resumed:
            return ai::AiAppLifecycle::resumed;
        case sensitive::AppLifecycleState::inactive:
            return ai::AiAppLifecycle::inactive;
        case sensitive::AppLifecycleState::hidden:
            return ai::AiAppLifecycle::hidden;
        case sensitive::AppLifecycleState::paused:
            return ai::AiAppLifecycle::paused;
        case sensitive::AppLifecycleState::detached:
            return ai::AiAppLifecycle::detached;
    }
    // Reached just for a value outside the enumerators; with no default case, a compiler can warn
    // when a new state is left unmapped.
    return ai::AiAppLifecycle::resumed;
}

}  // namespace

std::vector<ProviderOverride> aiChatContainerOverrides() {
    return {sensitive::thoughtAiChatMemoryProvider.overrideWith([](Ref& ref) {
        const auto memory = ref.watch(ai::thoughtAiChatMemoryProvider);
        // Rebuilt on every change, so the follower sees a note's new chat.
        const int listener = memory->addListener([ref] { ref.invalidateSelf(); });
        // Each build adds its own listener, so it is removed with that build; otherwise rebuilds
        // would pile up listeners on the memory.
        ref.onDispose([memory, listener] { memory->removeListener(listener); });
        return memory->conversations();
    })};
}

AiChatWiring::AiChatWiring(ProviderContainer& container, std::function<Gtk::Overlay*()> root,
                           std::function<void(const std::string&, bool)> toast)
    : container_(container), root_(std::move(root)), toast_(std::move(toast)) {}

AiChatWiring::~AiChatWiring() {
    // The target lives in the container and its callbacks capture this object, so they are
    // replaced with empty ones before anything they read is torn down.
    if (const auto target = container_.read(openChatTargetProvider)) {
        *target = OpenChatTarget{};
    }
    resized_.disconnect();
    replyOpen_.disconnect();
    if (home_) {
        home_->remove_destroy_notify_callback(this);
    }
    keys_.disconnect();
    // The destroy callbacks are keyed by the address of the services entry, so they must come off
    // before clear() frees the entries; a panel destroyed later would otherwise call back into
    // freed memory.
    for (const auto& services : panelServices_) {
        services->panel->remove_destroy_notify_callback(services.get());
    }
    panelServices_.clear();
    subscriptions_.clear();
    // Reset while the other members are still alive, since the feature's options read them.
    // feature_ already reads as null while the feature is being destroyed.
    feature_.reset();
}

ai::AiChatFeature& AiChatWiring::feature() {
    if (feature_) {
        // The home's column may make the feature before the frame exists.
        if (!rootSet_ && root_ && root_()) {
            // The overlay is handed over once. While root_ still gives null, each later call tries
            // again.
            feature_->setRootOverlay(root_());
            rootSet_ = true;
        }
        return *feature_;
    }
    ai::AiChatFeatureOptions options;
    options.toast = toast_;
    // The surface the panel stands in: the feature's drawer, the phone layout's drawer (which
    // holds the column's own panel), else the docked column.
    options.onClose = [this] {
        // The drawer's state is tested first because toggleDrawer() would open a closed drawer.
        if (feature_ && feature_->drawerOpen()) {
            feature_->toggleDrawer();
        } else if (home_ && home_->phoneAiOpen()) {
            home_->setPhoneAiOpen(false);
        } else {
            setColumn(false);
        }
    };
    options.openAiSurface = [this] { setColumn(true); };
    options.closeDockedColumn = [this] { setColumn(false); };
    options.openAppSettings = [] { appRouter().pushNamed("settings"); };
    options.wideLayout = [this] { return homeIsWide(); };
    // Filled before the views are made from it. The launcher is copied here, so setUrlLauncher()
    // has to run before the first feature() call to reach these views, whereas the lambdas look up
    // their objects when called.
    viewServices_ = {
        .noticeContext = [this] { return root_ ? static_cast<Gtk::Widget*>(root_()) : nullptr; },
        .feature = [this] { return feature_.get(); },
        .openThought =
            [this](std::int64_t id) {
                if (home_) {
                    home_->openThought(id, true);
                }
            },
        .urls = urls_};
    options.views = appChatPanelViews(container_, viewServices_);
    options.adjustCallbacks = [this](ai::AiChatPanel& panel, ai::AiChatViewCallbacks& callbacks) {
        bindPanelServices(panel, callbacks);
    };
    feature_ = std::make_unique<ai::AiChatFeature>(container_, std::move(options));
    bindOpenChatTarget();
    if (root_ && root_()) {
        feature_->setRootOverlay(root_());
        rootSet_ = true;
    }
    // Subscribed once per wiring object, as the early return above keeps later calls from getting
    // here.
    subscriptions_.push_back(container_.listen(
        sensitive::reportedLifecycleProvider,
        [this](const sensitive::AppLifecycleState& state) {
            if (feature_) {
                feature_->state().setLifecycle(aiLifecycleOf(state));
            }
        },
        true));
    return *feature_;
}

void AiChatWiring::fillHomeHost(home::HomeHost& host) {
    host.aiSurfacesEnabled = [this] { return container_.read(ai::aiSurfacesEnabledProvider); };
    // Asking for the docked panel builds the feature if nothing has done so yet.
    host.chatPanel = [this]() -> std::unique_ptr<Gtk::Widget> {
        return feature().makePanel(ai::AiChatHostKind::docked);
    };
    // The column closes from its own controls; the panel's close asks the home to do so.
    host.chatClosed = [] {};
    host.askLine = [this](std::function<void()> onTap,
                          std::string shortcut) -> std::unique_ptr<Gtk::Widget> {
        // Checked at each request; the host gets a null pointer in place of the line while AI
        // surfaces are off.
        if (!container_.read(ai::aiSurfacesEnabledProvider)) {
            return nullptr;
        }
        return std::make_unique<ai::AskAnythingLine>(std::move(onTap), std::move(shortcut));
    };
}

void AiChatWiring::bindHome(home::HomeScreen& screen) {
    // Without this, destroying the earlier screen would clear home_ although it already points to
    // the new one.
    if (home_) {
        home_->remove_destroy_notify_callback(this);
    }
    home_ = &screen;
    screen.add_destroy_notify_callback(this, [](void* self) -> void* {
        static_cast<AiChatWiring*>(self)->home_ = nullptr;
        return nullptr;
    });
}

bool AiChatWiring::homeIsWide() const {
    int width = 0;
    int height = 0;
    if (auto* window = home_ ? dynamic_cast<Gtk::Window*>(home_->get_toplevel()) : nullptr) {
        window->get_size(width, height);
        return search::isWideLayout(width, height);
    }
    // With no bound home screen, or one not yet inside a window, the layout counts as wide.
    return true;
}

void AiChatWiring::setColumn(bool open) {
    // toggleChat() has no direction, so it is called just when the state differs: asking for open
    // while chatOpen is true would otherwise close the column.
    if (home_ && home_->columnState().flags.chatOpen != open) {
        home_->toggleChat();
    }
}

void AiChatWiring::watchWindow(Gtk::Window& window) {
    // A reply notification clicked before the chat was opened in this run (a reply resumed at
    // start-up, or sent from a note's sheet) waits for the feature, which takes it as it starts:
    // make it then, after the notification's own handling.
    subscriptions_.push_back(container_.listen(
        ai::aiReplyNotificationOpenProvider,
        [this](const std::optional<std::string>& value) {
            // The connection stays connected until the idle callback has run, so a second
            // notification in the meantime queues nothing more.
            if (!value || feature_ || replyOpen_.connected()) {
                return;
            }
            replyOpen_ = Glib::signal_idle().connect([this] {
                if (!feature_) {
                    feature();
                }
                return false;
            });
        },
        true));
    // Before the window's own handling, so a focused view inside the chat cannot swallow it:
    // the docked column where the home screen has one, else the drawer.
    keys_ = window.signal_key_press_event().connect(
        [this](GdkEventKey* event) {
            // The mask drops Caps Lock and Num Lock, and the keyval is lowered, so Ctrl+J works
            // with Caps Lock on. Ctrl+Shift+J leaves two modifier bits, fails the equality and
            // passes through.
            const auto mods = event->state & gtk_accelerator_get_default_mod_mask();
            if (mods != GDK_CONTROL_MASK || gdk_keyval_to_lower(event->keyval) != GDK_KEY_j) {
                return false;
            }
            if (!container_.read(ai::aiSurfacesEnabledProvider) || !home_ || !home_->get_mapped()) {
                return false;
            }
            // The flag shows whether the toggle took effect: false to true means the column
            // opened, while false before and after means the drawer is toggled instead.
            const bool before = home_->columnState().flags.chatOpen;
            home_->toggleChat();
            if (home_->columnState().flags.chatOpen == before) {
                feature().toggleDrawer();  // no desktop column in this layout
            }
            return true;
        },
        false);
    resized_ = window.signal_configure_event().connect(
        [this](GdkEventConfigure*) {
            // A resize does not build the feature; one built later can ask through its wideLayout
            // option.
            if (feature_) {
                feature_->setWideLayout(homeIsWide());
            }
            return false;
        },
        false);
}

}  // namespace kestrova::app

namespace kestrova::app {

AiChatWiring::PanelServices* AiChatWiring::shownPanel() const {
    for (const auto& services : panelServices_) {
        // The where pointer is tested first, because panel must not be dereferenced once its
        // widget is gone. The returned entry stays owned by panelServices_, so use it at once and
        // don't keep it.
        if (*services->where != nullptr && services->panel->get_mapped()) {
            return services.get();
        }
    }
    return nullptr;
}

void AiChatWiring::bindOpenChatTarget() {
    const auto target = container_.read(openChatTargetProvider);
    target->currentModelId = [this]() -> std::optional<std::string> {
        const auto controller = feature_ ? feature_->controller() : nullptr;
        // A chat that exists but is not on screen reports no model.
        if (!controller || shownPanel() == nullptr) {
            return std::nullopt;
        }
        return controller->currentSettings().chatModelId;
    };
    target->chooseModel = [this](const std::string& id) {
        // Needs a controller but no visible panel, unlike the other two callbacks.
        if (const auto controller = feature_ ? feature_->controller() : nullptr) {
            spawn(controller->setChatModel(id), "chat model from the palette");
        }
    };
    target->openChatSettings = [this] {
        if (PanelServices* shown = shownPanel(); shown && shown->flow) {
            spawn(shown->flow->showCurrentSettings(), "chat settings from the palette");
        }
    };
}

}  // namespace kestrova::app
