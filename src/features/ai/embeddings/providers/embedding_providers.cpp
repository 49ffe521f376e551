/*
 * Wires the search model into the application container. The install notifier owns a controller
 * that reacts to network and policy changes; its state decides which model path the embedding
 * service loads, where the work is said to run, and when a new indexer is made. The service and
 * the indexer write what they learn into one shared runtime record. Objects that call back later
 * hold weak pointers or a shared flag, so that a callback arriving after disposal does nothing.
 */
#include "features/ai/embeddings/providers/embedding_providers.h"

#include "core/async/main_loop.h"
#include "core/async/timer_source.h"
#include "core/async/worker_pool.h"
#include "core/platform/app_directories.h"
#include "core/prefs/preferences_provider.h"
#include "features/ai/embeddings/runtime/system_monitors.h"
#include "features/ai/retrieval/providers/retrieval_providers.h"
#include "features/ai/runtime/models/local_chat_model.h"

namespace kestrova::embeddings {
namespace {

using retrieval::AiEmbeddingService;

// Passed to the installer as its trial load. It uses a runtime of its own, so the embedding
// service's model is untouched, and a file that cannot be loaded shows itself by the exception
// that leaves this coroutine. The path is taken by value because it must outlive the suspensions.
Task<void> testLoadSearchModel(std::string path) {
    LlamaEmbeddingRuntime runtime(llama::LlamaRuntime::shared(),
                                  {.modelName = pinnedSearchModelFile().displayName});
    auto loading = runtime.load(path);
    (void)co_await std::move(loading);
    auto unloading = runtime.unload();
    co_await std::move(unloading);
}

}  // namespace

const Provider<bool> searchByMeaningProvider(
    [](Ref& ref) {
        return ref.watch(preferencesStoreProvider)->getBool(kSearchByMeaningKey).value_or(true);
    },
    {.name = "searchByMeaningProvider"});

SearchModelDownloadPolicy SearchModelDownloadPolicyController::build() {
    // Read, not watched: after this first value the state changes through set(), which also writes
    // the preference.
    return parseDownloadPolicy(
        ref().read(preferencesStoreProvider)->getString(kSearchModelDownloadPolicyKey));
}

void SearchModelDownloadPolicyController::set(SearchModelDownloadPolicy policy) {
    setState(policy);
    ref()
        .read(preferencesStoreProvider)
        ->setString(kSearchModelDownloadPolicyKey, policyName(policy));
}

const Provider<std::shared_ptr<SearchModelInstaller>> searchModelInstallerProvider(
    [](Ref&) {
        return std::make_shared<SearchModelInstaller>(SearchModelInstaller::Options{
            searchModelRootDirectory(applicationSupportDirectory()), pinnedSearchModelFile(),
            ai::modelHubUrl(), nullptr, testLoadSearchModel});
    },
    {.name = "searchModelInstallerProvider"});

SearchModelInstallState SearchModelInstallNotifier::build() {
    // The controller is made once and kept; a further build() only returns its current state.
    if (!controller_) {
        const bool supported = ref().read(retrieval::searchEmbeddingsSupportedProvider);
        auto installer = ref().read(searchModelInstallerProvider);
        // States reach the provider once the first build has returned its own.
        auto ready = std::make_shared<bool>(false);
        // The network monitor needs its callback before the controller exists, so the callback
        // goes through this slot, filled in below. Until then a change finds nothing to lock and
        // is dropped. The pointer is weak because the controller's ports hold the monitor, which
        // holds the callback: a strong one would close a cycle and keep all three alive.
        auto target = std::make_shared<std::weak_ptr<SearchModelInstallController>>();
        auto changed = [target] {
            if (auto c = target->lock()) {
                c->conditionsChanged();
            }
        };
        auto network = std::make_shared<NetworkKindMonitor>(changed);
        controller_ =
            std::make_shared<SearchModelInstallController>(SearchModelInstallController::Ports{
                supported, installer, [network] { return network->current(); },
                [this] { return ref().read(searchModelDownloadPolicyProvider); },
                [this, ready](const SearchModelInstallState& s) {
                    if (*ready) {
                        setState(s);
                    }
                }});
        *target = controller_;
        // A new policy takes the same route as a network change, so the controller weighs both
        // conditions in one place.
        ref().listen(searchModelDownloadPolicyProvider,
                     [changed](const SearchModelDownloadPolicy&) { changed(); });
        // The flag is cleared before the controller is disposed, so a state reported during or
        // after disposal no longer reaches this notifier.
        ref().onDispose([controller = controller_, network, ready] {
            *ready = false;
            controller->dispose();
        });
        // Runs while the flag is still false: states reported during this call are not passed to
        // setState(), and the return below delivers the outcome instead.
        controller_->build();
        *ready = true;
    }
    return controller_->state();
}

// Needs build() to have run, since the controller is made there; pause() and remove() can be
// called earlier and then do nothing.
Task<void> SearchModelInstallNotifier::downloadNow() {
    auto run = controller_->downloadNow();
    co_await std::move(run);
}

bool SearchModelInstallNotifier::pause() {
    return controller_ && controller_->pause();
}

void SearchModelInstallNotifier::remove() {
    if (controller_) {
        controller_->remove();
    }
}

const Provider<SearchModelInstallStatus> searchModelInstallStatusProvider(
    [](Ref& ref) { return ref.watch(searchModelInstallProvider).status; },
    {.name = "searchModelInstallStatusProvider"});

const Provider<bool> searchModelDownloadedProvider(
    [](Ref& ref) {
        (void)ref.watch(searchModelInstallStatusProvider);
        // The status is watched only as a signal to ask again; the answer comes from the
        // installer, not from the status value.
        return ref.read(searchModelInstallerProvider)->installedModelPath().has_value();
    },
    {.name = "searchModelDownloadedProvider"});

const Provider<std::shared_ptr<LlamaEmbeddingService>> llamaEmbeddingServiceProvider(
    [](Ref& ref) {
        const std::string name = pinnedSearchModelFile().displayName;
        // Guards the raw container pointer captured below: both callbacks test this flag before
        // they touch the container, and disposal clears it.
        auto alive = std::make_shared<bool>(true);
        ProviderContainer* container = &ref.container();
        LlamaEmbeddingService::Options options;
        options.modelName = name;
        options.resolveModelPath = [container, alive]() -> Task<std::optional<std::string>> {
            if (!*alive) {
                co_return std::nullopt;
            }
            const SearchModelInstallState state = container->read(searchModelInstallProvider);
            using S = SearchModelInstallStatus;
            if (state.status == S::installed) {
                co_return state.modelPath;
            }
            // An install is under way in these states, so no path is given, even if the installer
            // could already name one.
            if (state.status == S::downloading || state.status == S::verifying ||
                state.status == S::compiling) {
                co_return std::nullopt;
            }
            // The other states, such as checking, waitingForNetwork or failed, do not settle
            // whether a model is there, so the installer is asked. A model installed earlier can
            // thus be used before the check has finished.
            const auto path = container->read(searchModelInstallerProvider)->installedModelPath();
            co_return path ? std::optional<std::string>(path->string()) : std::nullopt;
        };
        options.onLoadedChanged = [container, alive](bool loaded) {
            if (!*alive) {
                return;
            }
            auto runtime = container->notifier(aiRetrievalIndexRuntimeProvider);
            // The record is shared with the indexer, so it is copied, changed in one field and
            // written back; the indexer's fields keep their values.
            auto next = runtime->state();
            next.modelState = loaded ? retrieval::AiRetrievalModelState::loaded
                                     : retrieval::AiRetrievalModelState::idle;
            runtime->set(next);
        };
        // Gives the service the lifecycle as it is now; the listener below passes on later
        // changes.
        options.background = isBackground(ref.read(appLifecycleProvider));
        auto service = std::make_shared<LlamaEmbeddingService>(
            std::make_unique<LlamaEmbeddingRuntime>(
                llama::LlamaRuntime::shared(), LlamaEmbeddingRuntimeOptions{.modelName = name}),
            std::move(options));
        // Weak, so that neither the lifecycle listener nor the memory monitor keeps the service
        // alive.
        std::weak_ptr<LlamaEmbeddingService> weak = service;
        ref.listen(appLifecycleProvider, [weak](const std::optional<AppLifecycleState>& state) {
            if (auto s = weak.lock()) {
                s->setBackground(isBackground(state));
            }
        });
        auto memory = std::make_shared<MemoryPressureMonitor>([weak] {
            if (auto s = weak.lock()) {
                s->releaseUnderMemoryPressure();
            }
        });
        // This callback also holds the memory monitor, which has no other owner once the function
        // returns. The flag goes first, so a load change reported by dispose() is not written to
        // the container.
        ref.onDispose([service, memory, alive] {
            *alive = false;
            service->dispose();
        });
        return service;
    },
    {.name = "llamaEmbeddingServiceProvider"});

const Provider<std::optional<SearchModelPlacement>> searchModelPlacementProvider(
    [](Ref& ref) -> std::optional<SearchModelPlacement> {
        const SearchModelInstallState state = ref.watch(searchModelInstallProvider);
        if (state.status != SearchModelInstallStatus::installed) {
            return std::nullopt;
        }
        auto service = ref.read(llamaEmbeddingServiceProvider);
        // A device the service reports wins over the estimate below.
        if (service->device()) {
            return placementOnDevice(*service->device());
        }
        // Not loaded yet: every layer goes to a graphics card when llama.cpp lists one.
        auto& runtime = llama::LlamaRuntime::shared();
        // The API pointer is tested before it is dereferenced to list the cards. Without a usable
        // runtime, or with an empty list, the answer is "cpu" with a share of 1.0.
        return placementOnDevice(runtime.available() && runtime.api() &&
                                         !llama::enumerateGpus(*runtime.api()).empty()
                                     ? "gpu"
                                     : "cpu");
    },
    {.name = "searchModelPlacementProvider"});

const Provider<std::shared_ptr<AiRetrievalBackgroundCoordinator>>
    aiRetrievalBackgroundCoordinatorProvider(
        [](Ref& ref) {
            const bool enabled = ref.watch(retrieval::aiSemanticEmbeddingsEnabledProvider);
            if (enabled) {
                // A new install status gives a new indexer, whose first pass runs at once.
                (void)ref.watch(searchModelInstallStatusProvider);
            }
            auto sync = ref.watch(retrieval::aiRetrievalSourceSyncServiceProvider);
            auto repository = ref.watch(retrieval::aiRetrievalIndexRepositoryProvider);
            auto embedding = ref.watch(retrieval::aiRetrievalEmbeddingServiceProvider);
            ProviderContainer* container = &ref.container();
            auto indexer = std::make_shared<AiRetrievalBackgroundCoordinator>(
                AiRetrievalBackgroundCoordinator::Inputs{
                    repository,
                    [sync]() -> Task<std::int64_t> {
                        // The lambda holds the sync service by shared pointer, which keeps it
                        // alive for as long as the indexer can ask for a pass.
                        auto pass = sync->syncOnce();
                        co_return co_await std::move(pass);
                    },
                    embedding, enabled, mainLoopTimerSource(),
                    [container] { return container->read(ai::aiChatRuntimeBusyProvider); },
                    [container] { return container->read(appLifecycleProvider); },
                    [container] { return container->read(aiRetrievalIndexRuntimeProvider); },
                    [container](const retrieval::AiRetrievalIndexRuntime& r) {
                        container->notifier(aiRetrievalIndexRuntimeProvider)->set(r);
                    }});
            std::weak_ptr<AiRetrievalBackgroundCoordinator> weak = indexer;
            ref.listen(appLifecycleProvider, [weak](const std::optional<AppLifecycleState>&) {
                if (auto i = weak.lock()) {
                    i->lifecycleChanged();
                }
            });
            ref.onDispose([indexer] { indexer->dispose(); });
            // Started last, when the lifecycle listener and the disposal hook are in place.
            indexer->start();
            return indexer;
        },
        {.name = "aiRetrievalBackgroundCoordinatorProvider"});

Task<void> probeSearchRuntime() {
    // From here to onMain() the coroutine runs on a worker thread, so nothing in between may touch
    // providers or widgets. The result is dropped; the call is made for the loading it causes.
    co_await onWorker();
    (void)llama::LlamaRuntime::shared().available();
    co_await onMain();
}

std::vector<ProviderOverride> embeddingOverrides() {
    // searchEmbeddingsSupportedProvider stays false on this desktop: search is by keywords and
    // the indexer never runs. The search-model service is wired all the same and takes over
    // wherever that flag is set true.
    return {
        retrieval::aiRetrievalEmbeddingServiceProvider.overrideWith(
            [](Ref& ref) -> std::shared_ptr<AiEmbeddingService> {
                if (!ref.watch(retrieval::aiSemanticEmbeddingsEnabledProvider)) {
                    static const auto noop = std::make_shared<retrieval::NoopAiEmbeddingService>();
                    return noop;
                }
                return ref.watch(llamaEmbeddingServiceProvider);
            }),
    };
}

}  // namespace kestrova::embeddings
