/*
 * Assembles what a chat session controller needs to produce replies, all read from one provider
 * container. The override yields a factory; calling it with an executor id runs replyEnginePorts,
 * which builds a reply engine from engineReplies and engineParts, sets the controller's own ports
 * and lastly has fillNotePorts add the note ports. State that can change, such as the account, the
 * gates and the sensitive scope, sits behind lambdas that read it when called, while the database
 * and checkpoint store are read once during building. Those lambdas hold a plain container
 * pointer, so the container must outlive the ports and the work they start.
 */
#include "app/ai_reply_engine_wiring.h"

#include "app/ai_reply_engine_notes.h"

#include "core/async/timer_source.h"
#include "core/prefs/preferences_provider.h"
#include "core/time/date_time.h"
#include "db/database_provider.h"
#include "features/ai/chat/application/ai_chat_cloud_turn_model.h"
#include "features/ai/chat/application/ai_chat_engine_replies.h"
#include "features/ai/chat/application/ai_chat_runner_replies.h"
#include "features/ai/chat/application/ai_chat_turn_engine.h"
#include "features/ai/chat/cards/ai_food_cards_from_trace.h"
#include "features/ai/chat/coordination/ai_chat_run_providers.h"
#include "features/ai/chat/coordination/ai_task_sessions.h"
#include "features/ai/chat/providers/ai_background_review_provider.h"
#include "features/ai/chat/providers/ai_chat_run_holders.h"
#include "features/ai/chat/providers/ai_food_table_provider.h"
#include "features/ai/chat/services/ai_background_review_runner.h"
#include "features/ai/chat/services/ai_chat_harness_factory.h"
#include "features/ai/chat/services/ai_chat_local_runtime.h"
#include "features/ai/chat/services/ai_chat_reply_model_facts.h"
#include "features/ai/chat/services/ai_chat_reply_rows.h"
#include "features/ai/chat/services/ai_chat_turn_service.h"
#include "features/ai/chat/services/ai_saved_context_check.h"
#include "features/ai/chat/services/ai_thought_context_service.h"
#include "features/ai/cloud/bridge/cloud_ai_bridge.h"
#include "features/ai/cloud/providers/cloud_ai_providers.h"
#include "features/ai/cloud/services/cloud_ai_account_state.h"
#include "features/ai/cloud/services/cloud_billing_receipts.h"
#include "features/ai/harness/library/ai_database_note_source.h"
#include "features/ai/harness/library/ai_note_library.h"
#include "features/ai/harness/memory/ai_memory_providers.h"
#include "features/ai/harness/storage/ai_turn_checkpoint_store.h"
#include "features/ai/retrieval/providers/retrieval_providers.h"
#include "features/ai/runtime/providers/local_ai_providers.h"
#include "notes/providers/folder_providers.h"
#include "notes/providers/repository_providers.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::app {
namespace {

using ai::SensitiveSide;

// Asks the container afresh on every call. Callers that need the answer later keep a lambda around
// this function, not its result, so that hiding the notes mid-chat takes effect at the next
// question.
bool sensitiveHidden(ProviderContainer* c) {
    return c->read(sensitive::sensitiveAccessProvider).isHidden();
}

ai::AiThoughtLoader thoughtLoader(ProviderContainer* c) {
    // The lambda is itself a coroutine, and captures stay in the closure instead of moving into
    // the coroutine's frame, so the closure has to be alive when the body reads c. The repository
    // handle is a local for the opposite reason: it lives in the frame until the awaited read
    // ends.
    return [c](std::int64_t id) -> Task<std::optional<db::Thought>> {
        auto repository = c->read(notes::thoughtsRepositoryProvider);
        co_return co_await repository->getThoughtById(id);
    };
}

// Without a search index the note library still reads titles and texts.
std::shared_ptr<retrieval::AiTextSearchServiceBase> searchService(ProviderContainer* c) {
    // A provider that throws a std::exception while being read is turned into a null service, so
    // the reply is still prepared. Exceptions of other types pass through to the caller.
    try {
        return c->read(retrieval::aiHybridRetrievalServiceProvider);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Gathers the questions model choice may ask as functions, so building the struct reads nothing
// from the container. A value is looked up only when the choice calls for it.
ai::ChatRunModelSources modelSources(ProviderContainer* c) {
    ai::ChatRunModelSources sources;
    sources.cloudAiAvailable = [c] { return c->read(ai::cloudAiAvailableProvider); };
    sources.ollamaModels = [c]() -> Task<std::vector<ai::OllamaModelInfo>> {
        // This waits for the list to load, unlike the compatibility decisions below, which are
        // taken as they stand at that moment.
        co_return co_await c->future(ai::ollamaModelsProvider);
    };
    sources.ollamaEndpoint = [c] { return c->read(ai::ollamaEndpointProvider); };
    // The llama.cpp bridge is this platform's on-device runtime; without it nothing runs here.
    sources.bridgeKind = [c]() -> std::optional<ai::LocalAiBridgeKind> {
        if (!c->read(ai::llamaAvailableProvider)) {
            return std::nullopt;
        }
        return ai::LocalAiBridgeKind::other;
    };
    sources.integrityCheck = [c](std::string modelId) {
        return c->read(ai::modelInstallationServiceProvider)->checkIntegrity(std::move(modelId));
    };
    sources.catalog = [c] { return c->read(ai::localModelCatalogProvider); };
    sources.decisions = [c]() -> std::optional<std::vector<ai::LocalModelCompatibilityDecision>> {
        // Does not wait. With no value to give yet the result is nullopt, which keeps "not known"
        // apart from a loaded but empty list of decisions.
        const auto value = c->read(ai::localModelCompatibilityDecisionsProvider);
        if (const auto* decisions = value.valueOrNull()) {
            return *decisions;
        }
        return std::nullopt;
    };
    return sources;
}

ai::AiChatTurnEngineParts engineParts(ProviderContainer* c) {
    ai::AiChatTurnEngineParts parts;
    // New sources are built for each choice, and the model id is moved on, so the lambda owns its
    // own copy of the id.
    parts.chooseModel = [c](std::string modelId) {
        return ai::chooseReplyModelFacts(modelSources(c), std::move(modelId));
    };
    parts.cloudTurnModel = ai::cloudTurnModelFor;
    // Makes a new turn service per call over the runtime of the given model id, so two turns with
    // different models do not share a turn service object.
    parts.turnService = [c](const std::string& modelId) -> std::shared_ptr<ai::AiTurnService> {
        return std::make_shared<ai::AiChatTurnService>(
            ai::chatRuntimeOver(c->read(ai::localAiServiceForModelProvider(modelId))));
    };
    parts.database = c->read(databaseProvider);
    // Inverted on purpose: the engine asks whether sensitive notes are shown, the provider says
    // whether they are hidden.
    parts.sensitiveNotesShown = [c] { return !sensitiveHidden(c); };
    // Runs once per harness request and awaits nothing, so its container reads happen in one
    // stretch without other work coming in between.
    parts.harness = [c](ai::AiChatHarnessRequest request) -> Task<ai::AiChatHarnessParts> {
        ai::AiChatHarnessServices services;
        services.database = c->read(databaseProvider);
        services.loadThought = thoughtLoader(c);
        services.searchService = searchService(c);
        // The flag selects one of two provider entries, which keeps the memory of sensitive chats
        // apart from that of normal ones; skills below are split the same way.
        services.memory = [c](bool sensitiveSide) {
            return c->read(ai::aiAgentMemoryProvider(sensitiveSide ? SensitiveSide::sensitive
                                                                   : SensitiveSide::normal));
        };
        services.skills = [c](bool sensitiveSide) {
            return c->read(ai::aiSkillLibraryProvider(sensitiveSide ? SensitiveSide::sensitive
                                                                    : SensitiveSide::normal));
        };
        services.now = [] { return DateTime::now(); };
        // The Labs switch, read as each reply is prepared.
        services.foodNutrition = [hooks = c->read(ai::aiRunAppHooksProvider)] {
            // The hooks object is captured, but the function inside it is looked up at each call.
            // An unset function counts as switched off, so it has to be tested before it is
            // called.
            return hooks->foodNutrition && hooks->foodNutrition();
        };
        // The request is moved away here; nothing below may read it.
        ai::AiChatHarnessParts harness = ai::chatHarnessParts(services, std::move(request));
        // The food table is read only when the prepared harness says the feature is on. One tools
        // object then serves both the nutrition dependency and the card builder, and the by-value
        // captures keep it alive for as long as the builder exists.
        if (harness.dependencies.foodNutrition) {
            const auto tools = ai::foodToolsOf(c->read(ai::aiFoodTableProvider));
            harness.dependencies.nutrition = tools;
            harness.replyCards = [tools](const ai::AiTurnTrace& trace) {
                return ai::replyCardsFromTrace(trace, [tools](std::vector<std::string> ids) {
                    return tools->foodCards(std::move(ids));
                });
            };
        }
        co_return harness;
    };
    parts.now = [] { return DateTime::now(); };
    return parts;
}

// Empty when the access state carries no user id. The engine's checkpoints and the controller's
// ports both take the account from here, so they agree on whose reply it is.
std::optional<std::string> accountId(ProviderContainer* c) {
    return c->read(ai::cloudAiAccessProvider).userId;
}

Task<std::vector<std::int64_t>> resolveOpenNotes(std::shared_ptr<db::AppDatabase> database,
                                                 ai::AiTurnContextStep step,
                                                 bool includeSensitive) {
    // The service is a local of this coroutine, so it stays alive until the awaited resolution
    // ends. Returning the inner task directly would destroy the service first. The database and
    // step are taken by value for the same reason.
    const ai::AiThoughtContextService service(std::move(database));
    Task<std::vector<std::int64_t>> resolving =
        ai::resolveTurnContext(service, std::move(step), includeSensitive);
    co_return co_await std::move(resolving);
}

ai::AiSavedContextSources savedContextSources(ProviderContainer* c) {
    ai::AiSavedContextSources sources;
    sources.memoryEntries = [c](bool sensitiveSide,
                                ai::AiMemoryTarget target) -> Task<std::vector<std::string>> {
        auto memory = c->read(ai::aiAgentMemoryProvider(sensitiveSide ? SensitiveSide::sensitive
                                                                      : SensitiveSide::normal));
        co_return co_await memory->entries(target);
    };
    sources.loadIndex = [c](bool includeArchived,
                            bool includeSensitive) -> Task<std::shared_ptr<const ai::AiNoteIndex>> {
        // Each load makes its own note source with the asked-for scope; the local pointer keeps it
        // alive while the index is read. No search service is passed, as only the index is wanted
        // here.
        auto source = std::make_shared<ai::AiDatabaseNoteSource>(
            ai::AiDatabaseNoteSourceOptions{.database = c->read(databaseProvider),
                                            .includeArchived = includeArchived,
                                            .includeSensitive = includeSensitive,
                                            .loadThought = thoughtLoader(c),
                                            .searchService = nullptr});
        co_return co_await source->loadIndex();
    };
    sources.sensitiveHidden = [c] { return sensitiveHidden(c); };
    return sources;
}

// What the account and the service say of cloud models now, for a reply that finds its cloud
// model unavailable.
ai::CloudModelAccessState cloudAccessState(ProviderContainer* c) {
    ai::CloudModelAccessState state;
    state.signedIn = c->read(ai::cloudAiAccessProvider).userId.has_value();
    state.localRuntimeEnabled = c->read(ai::localAiGatesProvider).onDevice;
    // Without an account state the service, pause and consent fields keep their defaults; sign-in
    // and the on-device gate are set above because they come from other providers.
    if (const auto account = c->read(ai::cloudAiAccountStateProvider)) {
        state.serviceEnabled = account->serviceStatus().enabled;
        state.pauseMessage = account->serviceStatus().pausedMessage;
        // Filled only if the account holds a consent record, so "no record" remains distinct from
        // a record whose accepted value is false.
        if (const auto& consent = account->consent()) {
            state.consent = ai::CloudModelAccessState::Consent{
                consent->accepted, consent->documentVersion, consent->serviceReady};
        }
    }
    return state;
}

std::shared_ptr<ai::AiChatEngineReplies> engineReplies(ProviderContainer* c,
                                                       const std::string& executorId) {
    ai::AiChatEngineRepliesParts parts;
    const auto database = c->read(databaseProvider);
    parts.rows = std::make_shared<ai::AiDatabaseReplyRows>(database);
    parts.engine = std::make_shared<ai::AiChatTurnEngine>(engineParts(c));
    parts.store = c->read(ai::aiTurnCheckpointStoreProvider);
    parts.timers = mainLoopTimerSource();
    parts.clock = ai::systemCheckpointClock();
    // These notifiers come from the container, and the controller's activeRuns port is taken from
    // the same provider, so a run the engine marks as active is seen by the controller too.
    parts.activeRuns = c->notifier(ai::aiActiveConversationRunsProvider);
    parts.streamingText = c->notifier(ai::aiStreamingReplyTextProvider);
    parts.runtimeBusy = c->notifier(ai::aiChatRuntimeBusyProvider);
    parts.checkpointAccountId = [c] { return accountId(c); };
    parts.cloudAvailable = [c] { return c->read(ai::cloudAiAvailableProvider); };
    parts.localRuntimeEnabled = [c] { return c->read(ai::localAiGatesProvider).onDevice; };
    parts.cloudAccessState = [c] { return cloudAccessState(c); };
    parts.cloudRunEnded = [c] {
        if (const auto account = c->read(ai::cloudAiAccountStateProvider))
            spawn(account->refreshSnapshot(), "cloud AI credits after a reply");
        // A reply whose billing event never came is settled from the usage records within a
        // minute, not at the next snapshot read.
        if (auto receipts = c->read(ai::cloudBillingReceiptsProvider)) {
            // The receipts are passed as a parameter, not captured: a parameter is moved into the
            // coroutine's frame and lives until the retries end, while a capture would go with
            // this temporary lambda at the end of the statement.
            spawn(
                [](std::shared_ptr<ai::CloudBillingReceipts> held) -> Task<void> {
                    auto settling = held->reconcileWithRetries();
                    co_await std::move(settling);
                }(std::move(receipts)),
                "cloud billing reconcile");
        }
    };
    parts.cloudServicePaused = [c] {
        if (const auto account = c->read(ai::cloudAiAccountStateProvider))
            spawn(account->refreshServiceStatus(), "cloud AI service status");
    };
    // The background review hears each turn begin and end, and gets each finished one.
    parts.beginChatTurn = [c](bool isCloud, std::string conversationId, std::string modelId,
                              std::string turnId) {
        return c->read(ai::aiBackgroundReviewProvider)
            ->beginChatTurn(isCloud, std::move(conversationId), std::move(modelId),
                            std::move(turnId));
    };
    parts.endChatTurn = [c](const std::string& turnId) {
        c->read(ai::aiBackgroundReviewProvider)->endChatTurn(turnId);
    };
    parts.recordFinishedTurn = [c](const ai::AiChatFinishedTurn& turn) {
        c->read(ai::aiBackgroundReviewProvider)->recordFinishedTurn(ai::reviewContextOf(turn));
    };
    parts.resolveTurnContext = [database](ai::AiTurnContextStep step, bool includeSensitive) {
        return resolveOpenNotes(database, std::move(step), includeSensitive);
    };
    // The same id is set on the controller's ports, so the engine and its controller act under one
    // lease owner.
    parts.executorId = executorId;
    parts.taskSession = [sessions = c->read(ai::aiTaskSessionsProvider)](const std::string& key) {
        return sessions->notifier(key);
    };
    return ai::AiChatEngineReplies::create(std::move(parts));
}

}  // namespace

// Every call builds a new engine, runner and settings store, so controllers do not share these;
// what they have in common comes through the container's providers.
ai::AiChatSessionPorts replyEnginePorts(ProviderContainer& container,
                                        const std::string& executorId) {
    ProviderContainer* c = &container;
    ai::AiChatSessionPorts ports;
    ports.executorId = executorId;
    ports.database = c->read(databaseProvider);
    ports.checkpointStore = c->read(ai::aiTurnCheckpointStoreProvider);
    // The store gets a function instead of the preferences themselves, so they are looked up when
    // needed and not while the ports are built.
    ports.settingsStore = std::make_shared<ai::AiChatSettingsStore>(
        [c] { return c->read(preferencesStoreProvider); });
    ports.replies = std::make_shared<ai::AiChatRunnerReplies>(engineReplies(c, executorId));
    ports.activeRuns = c->notifier(ai::aiActiveConversationRunsProvider);
    ports.accountId = [c] { return accountId(c); };
    ports.taskSession = [sessions = c->read(ai::aiTaskSessionsProvider)](const std::string& key) {
        return sessions->notifier(key);
    };
    ports.durableRecovery = [c](const std::string& modelId) {
        const auto service = c->read(ai::localAiServiceForModelProvider(modelId));
        // A missing service answers false, the same as one without durable recovery.
        return service && service->supportsDurableRecovery();
    };
    ports.validateSavedContext = [c](ai::AiTurnCheckpoint checkpoint, bool sensitiveChat,
                                     ai::AiChatModelSettings current) {
        // The sources are built anew per check, so a saved reply is compared with the memory,
        // notes and sensitive scope of now, not of when the controller was made.
        return ai::checkSavedTurnContext(savedContextSources(c), std::move(checkpoint),
                                         sensitiveChat, std::move(current));
    };
    ports.cloudAiAvailable = [c] { return c->read(ai::cloudAiAvailableProvider); };
    ports.localRuntimeEnabled = [c] { return c->read(ai::localAiGatesProvider).onDevice; };
    ports.ollamaEndpoint = [c] { return c->read(ai::ollamaEndpointProvider); };
    ports.downloadState = [c](const std::string& modelId) {
        c->read(ai::localModelDownloadsProvider);  // the states exist once the notifier is built
        return c->notifier(ai::localModelDownloadsProvider)->stateFor(modelId);
    };
    ports.sensitiveHidden = [c] { return sensitiveHidden(c); };
    // Typing opens the relay connection of the model the reply will use (its bridge spaces the
    // warm-ups 30 s apart); other runtimes have nothing to warm.
    ports.prewarmCloud = [c](const std::string& modelId) {
        const auto service = std::dynamic_pointer_cast<ai::BridgeLocalAiService>(
            c->read(ai::localAiServiceForModelProvider(modelId)));
        if (!service) {
            return;
        }
        // Both casts give null for another kind of object or for a null pointer, so a local model
        // falls through without effect.
        if (const auto bridge = std::dynamic_pointer_cast<ai::CloudAiBridge>(service->bridge())) {
            bridge->prewarm();
        }
    };
    // A restart from an earlier message holds the review back while it rewrites the chat, and
    // forgets what was queued for the messages it drops.
    ports.beginChatTurn = [c](bool isCloud, const std::string& conversationId,
                              const std::string& modelId, const std::string& turnId) {
        // Started in the background, as this port hands nothing back to wait on; the engine's own
        // beginChatTurn returns the task instead. The turn id given here is the one to pass to
        // releaseChatTurn.
        spawn(c->read(ai::aiBackgroundReviewProvider)
                  ->beginChatTurn(isCloud, conversationId, modelId, turnId),
              "review hold");
    };
    ports.releaseChatTurn = [c](const std::string& turnId) {
        c->read(ai::aiBackgroundReviewProvider)->endChatTurn(turnId);
    };
    ports.forgetQueuedReviews = [c](const std::string& conversationId) {
        c->read(ai::aiBackgroundReviewProvider)->forgetConversation(conversationId);
    };
    // The folder open in the list, so a turn can name where the user is.
    ports.selectedFolderId = [c] { return c->read(notes::selectedRiverIdProvider); };
    // A chat write goes up at once rather than when the watcher's burst settles.
    const auto hooks = c->read(ai::aiRunAppHooksProvider);
    ports.cloudSyncAllowed = [hooks] {
        // An unset hook means syncing is not allowed.
        return hooks->cloudSyncAllowed && hooks->cloudSyncAllowed();
    };
    ports.markTableChanged = [hooks](std::string table) {
        return ai::uploadChatTable(hooks, std::move(table));
    };
    // Adds to the same object; the ports it fills are not among those set above, so nothing is
    // overwritten.
    fillNotePorts(container, ports);
    return ports;
}

ProviderOverride aiReplyEngineOverride() {
    return ai::aiChatControllerPortsProvider.overrideWith(
        [](Ref& ref) -> ai::AiChatControllerPortsFactory {
            // The factory outlives this call, so it keeps the container's address and not the ref.
            // Nothing is read for a controller until the factory is called with its executor id.
            ProviderContainer* container = &ref.container();
            return [container](const std::string& executorId) {
                return replyEnginePorts(*container, executorId);
            };
        });
}

}  // namespace kestrova::app
