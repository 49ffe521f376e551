#include "app/ui/ai_wiring.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/overlay.h>
#include <gtkmm/window.h>

#include <utility>
#include <vector>

#include "app/ai_reply_engine_wiring.h"
#include "app/cloud_ai_wiring.h"
#include "app/frame/ui/custom_snackbar.h"
#include "app/router/app_router.h"
#include "core/platform/app_directories.h"
#include "core/prefs/preferences_provider.h"
#include "db/database_provider.h"
#include "features/ai/chat/services/ai_chat_settings_store.h"
#include "features/ai/harness/memory/ai_memory_providers.h"
#include "features/ai/harness/ui/ai_skills_and_memory_view.h"
#include "features/ai/runtime/providers/local_ai_providers.h"
#include "features/ai/runtime/widgets/local_model_dialogs.h"
#include "features/cloud_sync/services/device_identity_service.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::app {
namespace {

ai::AiStorePorts storePorts(ProviderContainer* container) {
    ai::AiStorePorts ports;
    ports.sensitiveNotesShown = [container] {
        return !container->read(sensitive::sensitiveAccessProvider).isHidden();
    };
    ports.deviceId = [container]() -> Task<std::string> {
        co_return co_await cloud_sync::DeviceIdentityService::currentDeviceId(
            container->read(databaseProvider));
    };
    ports.preferences.read = [container](const std::string& key) -> std::optional<std::string> {
        auto prefs = container->read(preferencesStoreProvider);
        return prefs ? prefs->getString(key) : std::nullopt;
    };
    ports.preferences.remove = [container](const std::string& key) {
        if (auto prefs = container->read(preferencesStoreProvider)) {
            prefs->remove(key);
        }
    };
    return ai::withDefaults(std::move(ports));
}

ai::LocalModelNotice snackbarOn(Gtk::Widget& anchor) {
    return [&anchor](const std::string& message, bool error) {
        SnackbarOptions options;
        options.isError = error;
        showCustomSnackbar(anchor, message, std::move(options));
    };
}

Task<void> saveDefaultModel(std::shared_ptr<ai::AiChatSettingsStore> store, std::string modelId) {
    auto settings = co_await store->loadDefault();
    settings.chatModelId = std::move(modelId);
    co_await store->saveDefaultChatSettings(std::move(settings));
}

// A page shown over the routed content, until it is closed.
struct PageOver {
    bool closed = false;
    RouterListener navigation;
};

void closePageOver(Gtk::Overlay& overlay, Gtk::EventBox* holder, PageOver& page) {
    if (std::exchange(page.closed, true)) {
        return;
    }
    page.navigation.reset();
    holder->hide();
    // Later: the back button that asks is inside the page. The slot dies with the overlay.
    Glib::signal_idle().connect_once(sigc::bind(
        sigc::mem_fun(static_cast<Gtk::Container&>(overlay),
                      static_cast<void (Gtk::Container::*)(Gtk::Widget&)>(&Gtk::Container::remove)),
        std::ref(static_cast<Gtk::Widget&>(*holder))));
}

// Pages over the routed content for views that show as a page on small windows: the page covers
// the content until its back button closes it, or until the app goes to another screen (a note
// chosen in a finder opened over the page), which would open unseen under it.
ai::AiPagePresenter pagesOver(Gtk::Overlay& overlay) {
    return [&overlay](Gtk::Widget& page) -> std::function<void()> {
        auto* holder = Gtk::make_managed<Gtk::EventBox>();
        holder->get_style_context()->add_class("background");
        holder->add(page);
        // Escape leaves the page as its back button does (which may ask first).
        holder->signal_key_press_event().connect([holder](GdkEventKey* event) {
            if (event->keyval != GDK_KEY_Escape) {
                return false;
            }
            std::vector<Gtk::Widget*> pending{holder};
            while (!pending.empty()) {
                Gtk::Widget* widget = pending.back();
                pending.pop_back();
                if (auto* button = dynamic_cast<Gtk::Button*>(widget);
                    button != nullptr && button->get_tooltip_text() == "Back" &&
                    button->is_visible()) {
                    button->clicked();
                    return true;
                }
                if (auto* container = dynamic_cast<Gtk::Container*>(widget)) {
                    for (Gtk::Widget* child : container->get_children()) {
                        pending.push_back(child);
                    }
                }
            }
            return false;
        });
        overlay.add_overlay(*holder);
        holder->show_all();
        // The keys go to the page, not to the note or list hidden under it.
        holder->child_focus(Gtk::DIR_TAB_FORWARD);
        auto shown = std::make_shared<PageOver>();
        if (hasAppRouter()) {
            shown->navigation = appRouter().addListener(
                [&overlay, holder, weak = std::weak_ptr<PageOver>(shown)](const NavigationChange&) {
                    if (auto page = weak.lock()) {
                        closePageOver(overlay, holder, *page);
                    }
                });
        }
        return [&overlay, holder, shown] { closePageOver(overlay, holder, *shown); };
    };
}

}  // namespace

std::vector<ProviderOverride> aiContainerOverrides(const std::filesystem::path& assets) {
    std::vector<ProviderOverride> overrides{
        ai::aiStorePortsProvider.overrideWith(
            [](Ref& ref) { return storePorts(&ref.container()); }),
    };
    if (!assets.empty()) {
        overrides.push_back(ai::aiAssetsRootProvider.overrideWithValue(assets));
    }
    // Selection offers and answers cloud ids once the account is signed in and not paused.
    for (auto& cloud : cloudAiContainerOverrides()) {
        overrides.push_back(std::move(cloud));
    }
    overrides.push_back(aiReplyEngineOverride());
    return overrides;
}

void prepareModelFolders() {
    // Throws when there is no such folder; the hook that would get "llama_models" and
    // "embeddings" under it has nothing to do on this platform.
    (void)applicationSupportDirectory();
}

void showSkillsAndMemoryOver(ProviderContainer& container, Gtk::Widget& anchor) {
    auto* window = dynamic_cast<Gtk::Window*>(anchor.get_toplevel());
    if (window == nullptr || !window->get_is_toplevel()) {
        return;
    }
    ai::AiSkillsAndMemoryViewPorts view;
    view.source.sensitiveNotesShown = [&container] {
        return !container.read(sensitive::sensitiveAccessProvider).isHidden();
    };
    view.source.normalMemory = container.read(ai::aiAgentMemoryProvider(ai::SensitiveSide::normal));
    view.source.sensitiveMemory =
        container.read(ai::aiAgentMemoryProvider(ai::SensitiveSide::sensitive));
    view.source.normalSkills =
        container.read(ai::aiSkillLibraryProvider(ai::SensitiveSide::normal));
    view.source.sensitiveSkills =
        container.read(ai::aiSkillLibraryProvider(ai::SensitiveSide::sensitive));
    view.notify = snackbarOn(anchor);
    view.watchSensitive = [&container](std::function<void()> changed) {
        return std::static_pointer_cast<void>(std::make_shared<ProviderSubscription>(
            container.listen(sensitive::sensitiveAccessProvider,
                             [changed = std::move(changed)](const auto&) { changed(); })));
    };
    auto* overlay = dynamic_cast<Gtk::Overlay*>(&anchor);
    ai::showSkillsAndMemory(*window, std::move(view),
                            overlay != nullptr ? pagesOver(*overlay) : nullptr);
}

const Provider<std::shared_ptr<OpenChatTarget>> openChatTargetProvider(
    [](Ref&) { return std::make_shared<OpenChatTarget>(); }, {.name = "openChatTargetProvider"});

void addAiCommands(search::AppCommandPorts& ports, ProviderContainer& container,
                   Gtk::Widget& anchor) {
    // The wizard works for the chat shown now; with none, for new chats (the model it settles
    // on becomes their default).
    ports.setupLocalAi = [&container, &anchor](search::AppCommandContext) -> Task<void> {
        const auto target = container.read(openChatTargetProvider);
        const auto open = target->currentModelId ? target->currentModelId() : std::nullopt;
        ai::LocalAiWizardHost host;
        if (open && target->chooseModel) {
            host.currentModelId = [target, id = *open] {
                return target->currentModelId ? target->currentModelId().value_or(id) : id;
            };
            host.chooseModel = [target](const std::string& id) { target->chooseModel(id); };
        } else {
            auto store = std::make_shared<ai::AiChatSettingsStore>(
                [&container] { return container.read(preferencesStoreProvider); });
            const auto settings = co_await store->loadDefault();
            host.currentModelId = [id = settings.chatModelId] { return id; };
            host.chooseModel = [store](const std::string& id) {
                spawn(saveDefaultModel(store, id), "default chat model");
            };
        }
        if (open && target->openChatSettings) {
            host.openChatSettings = [target] { target->openChatSettings(); };
        }
        host.notify = snackbarOn(anchor);
        ai::showLocalAiSetupWizard(anchor, container, std::move(host));
    };
    ports.skillsAndMemory = [&container, &anchor](search::AppCommandContext) -> Task<void> {
        showSkillsAndMemoryOver(container, anchor);
        co_return;
    };
}

}  // namespace kestrova::app
