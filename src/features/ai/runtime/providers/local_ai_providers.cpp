/*
 * Wires the llama.cpp, Ollama and cloud runtimes into the provider graph. The device profile and
 * the recorded load failures feed one compatibility decision per offered model; those decisions
 * supply the window llama.cpp loads with, the levels given to the download controller and the
 * levels used to resolve a chosen id. A finished install resets that model's load history and
 * invalidates the failed windows, so the decisions are worked out again. The service for an id
 * comes from watched gates and sources, so a changed Ollama address reaches it. Several callbacks
 * keep the container pointer and read providers when called, not when created.
 */
#include "features/ai/runtime/providers/local_ai_providers.h"

#include <chrono>

#include "core/platform/app_directories.h"
#include "core/prefs/preferences_provider.h"
#include "features/ai/harness/tools/ai_loop_clock.h"
#include "features/ai/runtime/llama/llama_cpp_ai_bridge.h"
#include "features/ai/runtime/ollama/ollama_ai_bridge.h"
#include "features/ai/runtime/services/model_status_texts.h"
#include "kestro_llama/llama_runtime.h"

namespace kestrova::ai {
namespace {

// Wall-clock microseconds since the epoch. The load history gets this clock together with the
// preferences store; a steady clock has no fixed start, so its values could not be compared
// between two runs of the process.
std::int64_t nowMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// Keyed by the digest the model was verified with, where the build has none of its own.
std::map<std::string, std::string> catalogueBuilds(const ModelInstallationService& installer) {
    std::map<std::string, std::string> builds;
    for (const auto& entry : localChatModelCatalog()) {
        try {
            builds[entry.id] = modelBuildKey(installer.requireChatModel(entry.id));
        } catch (const std::invalid_argument&) {
            // requireChatModel throws invalid_argument for an entry it cannot give; the catalogue
            // entry then supplies the key, so the map still has one key per entry. Other
            // exceptions leave the function.
            builds[entry.id] = modelBuildKey(entry);
        }
    }
    return builds;
}

}  // namespace

const Provider<bool> llamaAvailableProvider(
    [](Ref&) { return llama::LlamaRuntime::shared().available(); },
    {.name = "llamaAvailableProvider"});

const Provider<bool> cloudAiAvailableProvider([](Ref&) { return false; },
                                              {.name = "cloudAiAvailableProvider"});

const Provider<std::function<std::optional<CloudChatModelInfo>(const std::string&)>>
    cloudChatModelsProvider(
        [](Ref&) {
            // A callable that knows no model, so a reader can call it and gets nullopt for every
            // id.
            return std::function<std::optional<CloudChatModelInfo>(const std::string&)>(
                [](const std::string&) { return std::nullopt; });
        },
        {.name = "cloudChatModelsProvider"});

// The value is an empty std::function, unlike the lookup above: calling it throws
// std::bad_function_call, so a reader has to test it first.
const Provider<std::function<std::shared_ptr<LocalAiService>(const std::string&)>>
    cloudAiServicesProvider(
        [](Ref&) { return std::function<std::shared_ptr<LocalAiService>(const std::string&)>(); },
        {.name = "cloudAiServicesProvider"});

const Provider<LocalAiGates> localAiGatesProvider(
    [](Ref& ref) {
        LocalAiGates gates;
        gates.onDevice = true;
        // Both answers are watched, so a change in either rebuilds the gates and, through them,
        // the services that watch the gates.
        gates.cloudAvailable = ref.watch(cloudAiAvailableProvider);
        gates.llamaAvailable = ref.watch(llamaAvailableProvider);
#ifndef NDEBUG
        gates.debugBuild = true;
#endif
        return gates;
    },
    {.name = "localAiGatesProvider"});

const Provider<std::vector<LocalChatModel>> localModelCatalogProvider(
    [](Ref& ref) {
        return ref.watch(llamaAvailableProvider) ? offeredLocalChatModels()
                                                 : std::vector<LocalChatModel>{};
    },
    {.name = "localModelCatalogProvider"});

// The coroutine takes its Ref by value, unlike the plain providers: the parameter then lives in
// the coroutine frame and can be used after a suspension, where a reference could dangle.
const FutureProvider<DeviceHardwareProfile> deviceHardwareProfileProvider(
    [](Ref) -> Task<DeviceHardwareProfile> {
        co_return co_await probeDeviceHardware(llama::LlamaRuntime::shared());
    },
    {.name = "deviceHardwareProfileProvider"});

const Provider<std::shared_ptr<LocalModelLoadHistory>> localModelLoadHistoryProvider(
    [](Ref& ref) {
        return std::make_shared<LocalModelLoadHistory>(ref.watch(preferencesStoreProvider),
                                                       nowMicros);
    },
    {.name = "localModelLoadHistoryProvider"});

const Provider<std::map<std::string, std::set<int>>> localModelFailedWindowsProvider(
    [](Ref& ref) {
        // The build keys are a snapshot taken when this provider is evaluated. A new model file
        // does not change anything watched here, which is why the download notifier invalidates
        // this provider after an install.
        return ref.watch(localModelLoadHistoryProvider)
            ->failedWindows(catalogueBuilds(*ref.watch(modelInstallationServiceProvider)));
    },
    {.name = "localModelFailedWindowsProvider"});

const FutureProvider<std::vector<LocalModelCompatibilityDecision>>
    localModelCompatibilityDecisionsProvider(
        [](Ref ref) -> Task<std::vector<LocalModelCompatibilityDecision>> {
            // Both inputs are watched and copied before the await, so the dependencies are
            // registered up front and the loop works on values that cannot change while the device
            // is probed.
            const auto offered = ref.watch(localModelCatalogProvider);
            const auto failed = ref.watch(localModelFailedWindowsProvider);
            const DeviceHardwareProfile profile =
                co_await ref.future(deviceHardwareProfileProvider);
            std::vector<LocalModelCompatibilityDecision> decisions;
            for (const auto& spec : offered) {
                const auto it = failed.find(spec.id);
                // A model without an entry is judged with an empty set. With failures {"a":
                // {8192}}, model "a" is decided with {8192} and model "b" with {}.
                decisions.push_back(decideCompatibility(
                    spec, it != failed.end() ? it->second : std::set<int>{}, profile));
            }
            co_return decisions;
        },
        {.name = "localModelCompatibilityDecisionsProvider"});

const Provider<std::filesystem::path> localModelFolderProvider(
    [](Ref&) { return applicationSupportDirectory() / "llama_models"; },
    {.name = "localModelFolderProvider"});

const Provider<std::shared_ptr<GgufModelStore>> ggufModelStoreProvider(
    [](Ref& ref) {
        return std::make_shared<GgufModelStore>(ref.watch(localModelFolderProvider), nullptr);
    },
    {.name = "ggufModelStoreProvider"});

const Provider<std::shared_ptr<ModelInstallationService>> modelInstallationServiceProvider(
    [](Ref& ref) {
        return std::make_shared<ModelInstallationService>(ref.watch(ggufModelStoreProvider));
    },
    {.name = "modelInstallationServiceProvider"});

// Creates the controller on the first call and keeps it, so a later build returns its current
// states instead of starting over. The installer is read, not watched, so a change there does not
// rebuild the notifier.
std::map<std::string, LocalModelDownloadState> LocalModelDownloadsNotifier::build() {
    if (!controller_) {
        ProviderContainer* container = &ref().container();
        // Shared by the callbacks and the dispose hook. A controller coroutine can outlast the
        // notifier, and the container is held only as a raw pointer, so each callback tests this
        // flag before using it.
        auto alive = std::make_shared<bool>(true);
        auto decisions = [container, alive]() -> Task<std::vector<LocalModelLevel>> {
            std::vector<LocalModelLevel> levels;
            if (!*alive) {
                co_return levels;
            }
            // The last use of the captured pointer: after the await the loop touches only locals,
            // so the flag is not tested again.
            const auto all = co_await container->future(localModelCompatibilityDecisionsProvider);
            for (const auto& decision : all) {
                levels.push_back({decision.spec.id, decision.level});
            }
            co_return levels;
        };
        // A new file starts with a clean load history: failures of the old one say nothing of it.
        auto installed = [container, alive](const std::string& modelId) {
            if (!*alive) {
                return;
            }
            // The reset comes before the invalidate, because the recomputation reads this history;
            // in the other order it could still see the failures being removed.
            container->read(localModelLoadHistoryProvider)->reset(modelId);
            container->invalidate(localModelFailedWindowsProvider);
        };
        controller_ = std::make_shared<LocalModelDownloadsController>(
            ref().read(modelInstallationServiceProvider), decisions,
            LocalModelDownloadsController::Reasons{}, installed);
        // Changes reach the provider once the first build has returned its own state.
        auto ready = std::make_shared<bool>(false);
        // The id is ignored and the whole map is published. The listener captures this, so it must
        // not run past the notifier's life; the flag is tested first, before any member is
        // touched.
        controller_->setListener([this, alive, ready](const std::string&) {
            if (*alive && *ready && mounted()) {
                setState(controller_->states());
            }
        });
        // The hook captures the controller itself rather than reaching it through this. The flag
        // falls first, which also stops the decisions and installed callbacks, and then the
        // listener that holds this is replaced by an empty one.
        ref().onDispose([alive, controller = controller_] {
            *alive = false;
            controller->setListener({});
        });
        // Started after the listener is set and not awaited, so build() does not wait for the
        // checks. A change reported before ready is set is not published, but it is contained in
        // the states returned below.
        spawn(controller_->refreshAll(), "local model states");
        *ready = true;
    }
    return controller_->states();
}

// Before the first build there is no controller: this gives an empty list, stateFor a default
// state, and cancelDownload does nothing.
std::vector<LocalModelDownloadState> LocalModelDownloadsNotifier::activeDownloads() const {
    return controller_ ? controller_->activeDownloads() : std::vector<LocalModelDownloadState>{};
}

LocalModelDownloadState LocalModelDownloadsNotifier::stateFor(const std::string& modelId) const {
    return controller_ ? controller_->stateFor(modelId) : LocalModelDownloadState{};
}

Task<void> LocalModelDownloadsNotifier::ensureDownload(std::string modelId) {
    // The copy in the coroutine frame keeps the controller alive across the await, even if the
    // notifier and its controller_ are destroyed meanwhile. The three coroutines below do the
    // same.
    auto controller = controller_;
    co_await controller->ensureDownload(std::move(modelId));
}

void LocalModelDownloadsNotifier::cancelDownload(const std::string& modelId) {
    if (controller_) {
        controller_->cancelDownload(modelId);
    }
}

Task<void> LocalModelDownloadsNotifier::remove(std::string modelId) {
    auto controller = controller_;
    co_await controller->remove(std::move(modelId));
}

Task<void> LocalModelDownloadsNotifier::refresh(std::string modelId) {
    auto controller = controller_;
    if (controller) {
        co_await controller->refresh(std::move(modelId));
    }
}

Task<void> LocalModelDownloadsNotifier::refreshAll() {
    auto controller = controller_;
    co_await controller->refreshAll();
}

const Provider<std::vector<LocalModelDownloadState>> activeLocalModelDownloadsProvider(
    [](Ref& ref) {
        std::vector<LocalModelDownloadState> active;
        // Walking the catalogue gives the downloads in catalogue order; the state map alone would
        // give them sorted by id. A catalogue model without a state yet is skipped.
        for (const auto& entry : localChatModelCatalog()) {
            const auto& states = ref.watch(localModelDownloadsProvider);
            if (const auto it = states.find(entry.id); it != states.end() && it->second.isBusy()) {
                active.push_back(it->second);
            }
        }
        return active;
    },
    {.name = "activeLocalModelDownloadsProvider"});

const Provider<bool> anyLocalChatModelInstalledProvider(
    [](Ref& ref) {
        for (const auto& [id, state] : ref.watch(localModelDownloadsProvider)) {
            if (state.status == LocalModelDownloadStatus::ready) {
                return true;
            }
        }
        return false;
    },
    {.name = "anyLocalChatModelInstalledProvider"});

bool OfflineModelSuggestionNotifier::build() {
    // The controller is a temporary over the store, here and in dismiss(), so between calls the
    // flag lives only in the store and in this notifier's state.
    return OfflineModelSuggestionController(ref().read(preferencesStoreProvider)).dismissed();
}

void OfflineModelSuggestionNotifier::dismiss() {
    setState(true);
    OfflineModelSuggestionController(ref().read(preferencesStoreProvider)).dismiss();
}

const Provider<std::shared_ptr<LlamaRuntimeHost>> llamaRuntimeHostProvider(
    [](Ref&) { return LlamaRuntimeHost::create(); }, {.name = "llamaRuntimeHostProvider"});

namespace {

// A file llama.cpp refused is recorded as damaged beside it first, so the check that follows
// finds it so.
Task<bool> recordRefusedLoad(ProviderContainer* container,
                             std::shared_ptr<ModelInstallationService> installer,
                             std::string modelId) {
    auto recording = installer->recordLoadRefused(modelId);
    const bool damaged = co_await std::move(recording);
    // Only a file found damaged is checked again. The refresh is spawned rather than awaited, so
    // the caller gets its answer without waiting for that check.
    if (damaged) {
        spawn(container->notifier(localModelDownloadsProvider)->refresh(modelId),
              "damaged model check");
    }
    co_return damaged;
}

}  // namespace

const Provider<std::shared_ptr<ScheduledLocalAiService>> llamaLocalAiServiceProvider(
    [](Ref& ref) {
        ProviderContainer* container = &ref.container();
        // Read, not watched: a rebuild would create a second scheduler beside one that may still
        // be running, and the two would not know of each other's runs.
        auto installer = ref.read(modelInstallationServiceProvider);
        LlamaCppBridgeDeps deps;
        deps.host = ref.read(llamaRuntimeHostProvider);
        // The window the compatibility decision chose, once the decisions are known.
        deps.contextTokensFor = [container](const LocalChatModel& model) {
            // This does not wait. While the decisions are pending or have failed, valueOrNull() is
            // null and the catalogue's window is used, as it is for a model without a decision.
            // For a model with contextTokens 8192, a decision of 4096 gives 4096, and a decision
            // of 0 gives 8192.
            const auto value = container->read(localModelCompatibilityDecisionsProvider);
            if (const auto* decisions = value.valueOrNull()) {
                for (const auto& decision : *decisions) {
                    if (decision.spec.id == model.id && decision.contextTokens > 0) {
                        return decision.contextTokens;
                    }
                }
            }
            return model.contextTokens;
        };
        deps.modelPathFor = [installer](const LocalChatModel& model) {
            return installer->modelPathFor(model);
        };
        // The model's state is checked again, so it shows the damage instead of "ready".
        deps.modelFileDamaged = [container](const std::string& modelId) {
            spawn(container->notifier(localModelDownloadsProvider)->refresh(modelId),
                  "damaged model check");
        };
        // Recorded beside the file first, so the check that follows finds it damaged.
        deps.modelLoadRefused = [container, installer](const std::string& modelId) {
            return recordRefusedLoad(container, installer, modelId);
        };
        deps.runner = std::make_shared<AiToolLoopRunner>(systemLoopClock());
        // No other on-device runtime holds a model on this platform, so nothing is released.
        auto releasing = std::make_shared<ReleasingLocalAiService>(
            std::make_shared<LlamaCppAiBridge>(std::move(deps)), []() -> Task<void> { co_return; });
        // The scheduler is the outermost layer, so a call through this provider meets it before
        // the release step and the bridge.
        return std::make_shared<ScheduledLocalAiService>(std::move(releasing));
    },
    {.name = "llamaLocalAiServiceProvider"});

std::optional<std::string> OllamaEndpointNotifier::build() {
    auto prefs = ref().watch(preferencesStoreProvider);
    // Without a store, ollamaEndpoint is asked with no stored value.
    return ollamaEndpoint(prefs ? prefs->getString(kOllamaEndpointPreference) : std::nullopt);
}

void OllamaEndpointNotifier::setPreference(const std::string& address) {
    auto prefs = ref().read(preferencesStoreProvider);
    if (prefs) {
        // Blank means that no character lies outside the listed whitespace: for two spaces and a
        // tab the search returns npos and the preference is removed. An address with blanks around
        // it is stored as given.
        if (address.find_first_not_of(" \t\r\n") == std::string::npos) {
            prefs->remove(kOllamaEndpointPreference);
        } else {
            prefs->setString(kOllamaEndpointPreference, address);
        }
    }
    // The state is worked out again from the store instead of taken from the argument, because the
    // environment variable comes before the preference: while it is set, a new address is stored
    // but the endpoint stays the same.
    setState(ollamaEndpoint(prefs ? prefs->getString(kOllamaEndpointPreference) : std::nullopt));
}

const Provider<std::shared_ptr<AiLoopClock>> ollamaListingClockProvider(
    [](Ref&) { return systemLoopClock(); }, {.name = "ollamaListingClockProvider"});

const FutureProvider<std::vector<OllamaModelInfo>> ollamaModelsProvider(
    [](Ref ref) -> Task<std::vector<OllamaModelInfo>> {
        const auto endpoint = ref.watch(ollamaEndpointProvider);
        // Without an address the future completes with an empty list and no request is made. The
        // endpoint is watched, so setting one later lists the models.
        if (!endpoint) {
            co_return std::vector<OllamaModelInfo>{};
        }
        co_return co_await listOllamaModels(*endpoint, {}, ref.read(ollamaListingClockProvider));
    },
    {.name = "ollamaModelsProvider"});

const Provider<LocalAiServiceSources> localAiServiceSourcesProvider(
    [](Ref& ref) {
        LocalAiServiceSources sources;
        sources.cloudModel = ref.watch(cloudChatModelsProvider);
        sources.cloudService = ref.watch(cloudAiServicesProvider);
        ProviderContainer* container = &ref.container();
        // The scheduler is looked up when a service is asked for, so building the sources does not
        // create the llama.cpp host.
        sources.llamaService = [container]() -> std::shared_ptr<LocalAiService> {
            return container->read(llamaLocalAiServiceProvider);
        };
        sources.ollamaBridge = ollamaBridgeSource(ref.watch(ollamaEndpointProvider));
        sources.releaseOnDevice = []() -> Task<void> { co_return; };
        return sources;
    },
    {.name = "localAiServiceSourcesProvider"});

const Family<Provider<std::shared_ptr<LocalAiService>>, std::string>
    localAiServiceForModelProvider = Provider<std::shared_ptr<LocalAiService>>::family<std::string>(
        [](Ref& ref, const std::string& modelId) {
            // Each id has its own entry. A change in the gates or sources makes a new service,
            // while a reader holding the earlier pointer keeps that one until it reads again.
            return localAiServiceForModel(modelId, ref.watch(localAiGatesProvider),
                                          ref.watch(localAiServiceSourcesProvider));
        },
        {.name = "localAiServiceForModelProvider"});

const Family<Provider<ResolvedLocalChatModel>, std::string> effectiveLocalChatModelProvider =
    Provider<ResolvedLocalChatModel>::family<std::string>(
        [](Ref& ref, const std::string& modelId) {
            const auto value = ref.watch(localModelCompatibilityDecisionsProvider);
            // No value means the decisions are not known; an empty list means they are known and
            // no model is offered. The emplace() below keeps the two apart even when the loop adds
            // nothing.
            std::optional<std::vector<LocalModelLevel>> levels;
            if (const auto* decisions = value.valueOrNull()) {
                levels.emplace();
                for (const auto& decision : *decisions) {
                    levels->push_back({decision.spec.id, decision.level});
                }
            }
            const auto cloud = ref.watch(cloudChatModelsProvider);
            std::vector<OllamaModelInfo> listed;
            // Only an id with the Ollama prefix watches the listing, so resolving another id
            // neither asks the server for its models nor is repeated when the listing changes.
            if (modelId.starts_with(kOllamaIdPrefix)) {
                const auto models = ref.watch(ollamaModelsProvider);
                if (const auto* value = models.valueOrNull()) {
                    listed = *value;
                }
            }
            // An empty id is passed on as no choice. The two lookups capture copies, so they do
            // not refer to this call's locals.
            return effectiveLocalChatModel(
                modelId.empty() ? std::nullopt : std::optional(modelId), levels,
                [cloud](const std::string& id) { return cloud && cloud(id).has_value(); },
                [listed](const std::string& name) {
                    for (const auto& model : listed) {
                        if (model.name == name) {
                            return model.toChatModel();
                        }
                    }
                    // Reached while the listing is loading, after it failed, or when it lacks the
                    // name. The other fields keep their defaults, so the id still resolves; the
                    // watch above repeats this once the listing arrives.
                    OllamaModelInfo info;
                    info.name = name;
                    return info.toChatModel();
                });
        },
        {.name = "effectiveLocalChatModelProvider"});

}  // namespace kestrova::ai
