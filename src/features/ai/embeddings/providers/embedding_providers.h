// The search-by-meaning objects of the application container: whether llama.cpp can embed here,
// the app lifecycle as the shell reports it, the runtime record, the two search settings, the
// installer and its controller, the search-model service, its placement and the background
// indexer. embeddingOverrides() hands the retrieval side the real embedding service.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "core/state/providers.h"
#include "features/ai/chat/providers/ai_chat_run_holders.h"
#include "features/ai/embeddings/models/app_lifecycle.h"
#include "features/ai/embeddings/models/search_model_placement.h"
#include "features/ai/embeddings/services/ai_retrieval_background_coordinator.h"
#include "features/ai/embeddings/services/llama_embedding_service.h"
#include "features/ai/embeddings/services/search_model_install_controller.h"

namespace kestrova::embeddings {

// The shell's last lifecycle report; absent until the first.
class AppLifecycleNotifier : public Notifier<std::optional<AppLifecycleState>> {
  public:
    std::optional<AppLifecycleState> build() override { return std::nullopt; }
    void report(AppLifecycleState state) { setState(state); }
};
inline const auto appLifecycleProvider =
    NotifierProvider<AppLifecycleNotifier>({.name = "appLifecycleProvider"});

class AiRetrievalIndexRuntimeNotifier : public Notifier<retrieval::AiRetrievalIndexRuntime> {
  public:
    retrieval::AiRetrievalIndexRuntime build() override { return {}; }
    void set(retrieval::AiRetrievalIndexRuntime next) { setState(next); }
};
inline const auto aiRetrievalIndexRuntimeProvider =
    NotifierProvider<AiRetrievalIndexRuntimeNotifier>({.name = "aiRetrievalIndexRuntimeProvider"});

// "search_by_meaning_v1", true when unset. Read only.
extern const Provider<bool> searchByMeaningProvider;

class SearchModelDownloadPolicyController : public Notifier<SearchModelDownloadPolicy> {
  public:
    SearchModelDownloadPolicy build() override;
    // The new policy first, then its name in the preferences.
    void set(SearchModelDownloadPolicy policy);
};
inline const auto searchModelDownloadPolicyProvider =
    NotifierProvider<SearchModelDownloadPolicyController>(
        {.name = "searchModelDownloadPolicyProvider"});

extern const Provider<std::shared_ptr<SearchModelInstaller>> searchModelInstallerProvider;

// The install state; its controller takes "Download now", "Pause" and "Remove".
class SearchModelInstallNotifier : public Notifier<SearchModelInstallState> {
  public:
    SearchModelInstallState build() override;
    Task<void> downloadNow();
    bool pause();
    void remove();

  private:
    std::shared_ptr<SearchModelInstallController> controller_;
};
inline const auto searchModelInstallProvider =
    NotifierProvider<SearchModelInstallNotifier>({.name = "searchModelInstallProvider"});

// Only the status, so watchers are rebuilt when it changes and not on every progress step.
extern const Provider<SearchModelInstallStatus> searchModelInstallStatusProvider;
// Whether the installer finds a complete installed model.
extern const Provider<bool> searchModelDownloadedProvider;
extern const Provider<std::shared_ptr<LlamaEmbeddingService>> llamaEmbeddingServiceProvider;
// Where the search model runs; none while it is not installed.
extern const Provider<std::optional<SearchModelPlacement>> searchModelPlacementProvider;
extern const Provider<std::shared_ptr<AiRetrievalBackgroundCoordinator>>
    aiRetrievalBackgroundCoordinatorProvider;

// Finds out on a worker whether llama.cpp loads here (it binds the libraries), and completes on
// the main loop: the install state's first read there then costs no library load.
Task<void> probeSearchRuntime();

// Overrides for the app container: where search embeddings are supported (never on this
// desktop, whose flag stays false), the retrieval side gets the search-model service.
std::vector<ProviderOverride> embeddingOverrides();

}  // namespace kestrova::embeddings
