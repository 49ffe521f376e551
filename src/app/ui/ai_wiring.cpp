#include "app/ui/ai_wiring.h"

#include <gtkmm/window.h>

#include "app/frame/ui/custom_snackbar.h"
#include "core/platform/app_directories.h"
#include "core/prefs/preferences_provider.h"
#include "db/database_provider.h"
#include "features/ai/chat/services/ai_chat_settings_store.h"
#include "features/ai/cloud/bridge/cloud_selection.h"
#include "features/ai/harness/memory/ai_memory_providers.h"
#include "features/ai/harness/ui/ai_skills_and_memory_view.h"
#include "features/ai/runtime/providers/local_ai_providers.h"
#include "features/ai/runtime/widgets/local_model_dialogs.h"
#include "features/cloud_sync/services/device_identity_service.h"
#include "features/sensitive/sensitive_providers.h"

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

}  // namespace

std::vector<ProviderOverride> aiContainerOverrides(const std::filesystem::path& assets) {
    std::vector<ProviderOverride> overrides{
        ai::cloudChatModelsProvider.overrideWithValue(ai::cloudChatModelInfo),
        ai::aiStorePortsProvider.overrideWith(
            [](Ref& ref) { return storePorts(&ref.container()); }),
    };
    if (!assets.empty()) {
        overrides.push_back(ai::aiAssetsRootProvider.overrideWithValue(assets));
    }
    return overrides;
}

void prepareModelFolders() {
    // Throws when there is no such folder; the hook that would get "llama_models" and
    // "embeddings" under it has nothing to do on this platform.
    (void)applicationSupportDirectory();
}

void addAiCommands(search::AppCommandPorts& ports, ProviderContainer& container,
                   Gtk::Widget& anchor) {
    // The wizard works for new chats: the model it settles on becomes their default.
    ports.setupLocalAi = [&container, &anchor](search::AppCommandContext) -> Task<void> {
        auto store = std::make_shared<ai::AiChatSettingsStore>(
            [&container] { return container.read(preferencesStoreProvider); });
        const auto settings = co_await store->loadDefault();
        ai::LocalAiWizardHost host;
        host.currentModelId = [id = settings.chatModelId] { return id; };
        host.chooseModel = [store](const std::string& id) {
            spawn(saveDefaultModel(store, id), "default chat model");
        };
        host.notify = snackbarOn(anchor);
        ai::showLocalAiSetupWizard(anchor, container, std::move(host));
    };
    ports.skillsAndMemory = [&container, &anchor](search::AppCommandContext) -> Task<void> {
        auto* window = dynamic_cast<Gtk::Window*>(anchor.get_toplevel());
        if (window == nullptr || !window->get_is_toplevel()) {
            co_return;
        }
        ai::AiSkillsAndMemoryViewPorts view;
        view.source.sensitiveNotesShown = [&container] {
            return !container.read(sensitive::sensitiveAccessProvider).isHidden();
        };
        view.source.normalMemory =
            container.read(ai::aiAgentMemoryProvider(ai::SensitiveSide::normal));
        view.source.sensitiveMemory =
            container.read(ai::aiAgentMemoryProvider(ai::SensitiveSide::sensitive));
        view.source.normalSkills =
            container.read(ai::aiSkillLibraryProvider(ai::SensitiveSide::normal));
        view.source.sensitiveSkills =
            container.read(ai::aiSkillLibraryProvider(ai::SensitiveSide::sensitive));
        view.notify = snackbarOn(anchor);
        ai::showSkillsAndMemory(*window, std::move(view), nullptr);
        co_return;
    };
}

}  // namespace kestrova::app
