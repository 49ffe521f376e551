// The model runtimes in the application container: the gates, the offered models with their
// compatibility decisions, the load history, the model files and their downloads, the llama.cpp
// host and scheduler, the Ollama endpoint, and the service each chosen model id answers through.
// Every object here is built once per container and shared by every reader; tests override the
// device profile, the llama.cpp availability and the folders.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/state/providers.h"
#include "features/ai/harness/tools/ai_loop_clock.h"
#include "features/ai/runtime/install/model_installation_service.h"
#include "features/ai/runtime/llama/llama_runtime_host.h"
#include "features/ai/runtime/models/device_profile.h"
#include "features/ai/runtime/models/local_model_load_history.h"
#include "features/ai/runtime/ollama/ollama_model_info.h"
#include "features/ai/runtime/services/local_ai_selection.h"
#include "features/ai/runtime/services/local_model_downloads_controller.h"
#include "features/ai/runtime/services/scheduled_local_ai_service.h"

namespace kestrova::ai {

// Whether the llama.cpp library loads in this process (probed once per container).
extern const Provider<bool> llamaAvailableProvider;
// Signed in and cloud AI not paused; false until the cloud account registers its own answer.
extern const Provider<bool> cloudAiAvailableProvider;
// The cloud chat models selection knows (their labels); none until the cloud runtime registers.
extern const Provider<std::function<std::optional<CloudChatModelInfo>(const std::string&)>>
    cloudChatModelsProvider;
// The cloud service for a cloud id; none until the cloud runtime registers its bridges.
extern const Provider<std::function<std::shared_ptr<LocalAiService>(const std::string&)>>
    cloudAiServicesProvider;
extern const Provider<LocalAiGates> localAiGatesProvider;

// The models offered here: the GGUF entries, and only when llama.cpp loads.
extern const Provider<std::vector<LocalChatModel>> localModelCatalogProvider;
extern const FutureProvider<DeviceHardwareProfile> deviceHardwareProfileProvider;
extern const Provider<std::shared_ptr<LocalModelLoadHistory>> localModelLoadHistoryProvider;
// Model id → the windows that failed to load it recently (models without failures are absent).
extern const Provider<std::map<std::string, std::set<int>>> localModelFailedWindowsProvider;
// One decision per offered model, in the order of the offered models.
extern const FutureProvider<std::vector<LocalModelCompatibilityDecision>>
    localModelCompatibilityDecisionsProvider;

// "<application support>/llama_models".
extern const Provider<std::filesystem::path> localModelFolderProvider;
extern const Provider<std::shared_ptr<GgufModelStore>> ggufModelStoreProvider;
extern const Provider<std::shared_ptr<ModelInstallationService>> modelInstallationServiceProvider;

// The download state of every catalogue model; the notifier runs downloads and deletes.
class LocalModelDownloadsNotifier
    : public Notifier<std::map<std::string, LocalModelDownloadState>> {
  public:
    std::map<std::string, LocalModelDownloadState> build() override;
    std::vector<LocalModelDownloadState> activeDownloads() const;
    LocalModelDownloadState stateFor(const std::string& modelId) const;
    Task<void> ensureDownload(std::string modelId);
    void cancelDownload(const std::string& modelId);
    Task<void> remove(std::string modelId);
    Task<void> refresh(std::string modelId);
    Task<void> refreshAll();

  private:
    std::shared_ptr<LocalModelDownloadsController> controller_;
};
inline const auto localModelDownloadsProvider =
    NotifierProvider<LocalModelDownloadsNotifier>({.name = "localModelDownloadsProvider"});
// Only the downloads that run, so the header is rebuilt when that list changes.
extern const Provider<std::vector<LocalModelDownloadState>> activeLocalModelDownloadsProvider;
extern const Provider<bool> anyLocalChatModelInstalledProvider;

// Whether the chat's suggestion to add an on-device model was dismissed.
class OfflineModelSuggestionNotifier : public Notifier<bool> {
  public:
    bool build() override;
    // Hidden at once; a failed write does not bring it back.
    void dismiss();
};
inline const auto offlineModelSuggestionDismissedProvider =
    NotifierProvider<OfflineModelSuggestionNotifier>(
        {.name = "offlineModelSuggestionDismissedProvider"});

extern const Provider<std::shared_ptr<LlamaRuntimeHost>> llamaRuntimeHostProvider;
// The llama.cpp scheduler: one on-device run at a time, for the process's life.
extern const Provider<std::shared_ptr<ScheduledLocalAiService>> llamaLocalAiServiceProvider;

// The Ollama server's address: KESTROVA_OLLAMA_URL, else the stored preference; none when
// neither is set. The chat settings' endpoint field writes it through setPreference.
class OllamaEndpointNotifier : public Notifier<std::optional<std::string>> {
  public:
    std::optional<std::string> build() override;
    // A blank address removes the preference.
    void setPreference(const std::string& address);
};
inline const auto ollamaEndpointProvider =
    NotifierProvider<OllamaEndpointNotifier>({.name = "ollamaEndpointProvider"});

// The clock the listing's time limits run on (each request gives up after 4 s): the steady
// clock; a test whose machine may be too loaded for the limit gives its own.
extern const Provider<std::shared_ptr<AiLoopClock>> ollamaListingClockProvider;
// The models the Ollama server lists (`/api/tags`, then `/api/show` each); empty without an
// endpoint.
extern const FutureProvider<std::vector<OllamaModelInfo>> ollamaModelsProvider;

extern const Provider<LocalAiServiceSources> localAiServiceSourcesProvider;
// The service that answers for a chosen model id (never fails: an id that cannot run here gets
// the unavailable service with its reason).
extern const Family<Provider<std::shared_ptr<LocalAiService>>, std::string>
    localAiServiceForModelProvider;
// The on-device model that stands for a chosen id ("" for none); an "ollama:" id is the listed
// model of that name, or a model with only that name.
extern const Family<Provider<ResolvedLocalChatModel>, std::string> effectiveLocalChatModelProvider;

}  // namespace kestrova::ai
