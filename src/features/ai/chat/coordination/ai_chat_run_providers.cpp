/*
 * Wires run coordination into the provider container: stores, app hooks, unread marks and reply
 * alerts come together in the provider that creates the coordinator. One shared AiRunAppHooks
 * object links it to the shell; the small reader providers capture that object and look at its
 * fields when called, so hooks filled in later still take effect. An unset hook falls back to a
 * neutral answer such as none, false or an empty list. The coordinator then follows account
 * changes through a listener and is disposed with its provider.
 */
#include "features/ai/chat/coordination/ai_chat_run_providers.h"

#include "core/log/debug_log.h"
#include "core/prefs/preferences_provider.h"
#include "db/database_provider.h"
#include "features/ai/cloud/providers/cloud_ai_providers.h"
#include "features/ai/harness/memory/ai_memory_providers.h"

namespace kestrova::ai {
namespace {

// Diagnostics of these subsystems go to the debug log only; they never reach the user.
void logAiDiagnostic(const std::string& message) {
    debugLog(message);
}

}  // namespace

// Every call builds a new ports object, but all of them share the database, the checkpoint store
// and one settings store made here. The lease owner passed in is ignored by this default; an
// override can use it.
const Provider<AiChatControllerPortsFactory> aiChatControllerPortsProvider(
    [](Ref& ref) -> AiChatControllerPortsFactory {
        auto database = ref.watch(databaseProvider);
        auto store = ref.watch(aiTurnCheckpointStoreProvider);
        auto settings = std::make_shared<AiChatSettingsStore>(
            [prefs = ref.watch(preferencesStoreProvider)] { return prefs; });
        return [database, store, settings](const std::string&) {
            AiChatSessionPorts ports;
            ports.database = database;
            ports.checkpointStore = store;
            ports.settingsStore = settings;
            return ports;
        };
    },
    {.name = "aiChatControllerPortsProvider"});

const Provider<std::shared_ptr<AiReplyNotifications>> aiReplyNotificationsProvider(
    [](Ref&) -> std::shared_ptr<AiReplyNotifications> { return nullptr; },
    {.name = "aiReplyNotificationsProvider"});

// Code that fills the hooks must change this object in place. The closures below keep the pointer
// they were given, so a different object would not reach them.
const Provider<std::shared_ptr<AiRunAppHooks>> aiRunAppHooksProvider(
    [](Ref&) { return std::make_shared<AiRunAppHooks>(); }, {.name = "aiRunAppHooksProvider"});

// The hooks are taken by value, so the coroutine frame keeps them, and the function being run,
// alive until the upload ends. A null pointer or an unset hook completes at once without work.
Task<void> uploadChatTable(std::shared_ptr<AiRunAppHooks> hooks, std::string table) {
    if (hooks && hooks->uploadChatTable) {
        auto uploading = hooks->uploadChatTable(std::move(table));
        co_await std::move(uploading);
    }
}

const Provider<std::function<std::optional<AiAppLifecycle>()>> aiAppLifecycleReaderProvider(
    [](Ref& ref) -> std::function<std::optional<AiAppLifecycle>()> {
        return [hooks = ref.watch(aiRunAppHooksProvider)] {
            // The test matters because calling an empty std::function throws; before the shell
            // sets the hook the answer is simply none.
            return hooks->lifecycle ? hooks->lifecycle() : std::optional<AiAppLifecycle>();
        };
    },
    {.name = "aiAppLifecycleReaderProvider"});

const Provider<std::function<void(const std::string&)>> aiReviewHandOffProvider(
    [](Ref& ref) -> std::function<void(const std::string&)> {
        return [hooks = ref.watch(aiRunAppHooksProvider)](const std::string& id) {
            if (hooks->handOffReview) {
                hooks->handOffReview(id);
            }
        };
    },
    {.name = "aiReviewHandOffProvider"});

const Provider<std::function<bool()>> aiSensitiveHiddenReaderProvider(
    [](Ref& ref) -> std::function<bool()> {
        return [hooks = ref.watch(aiRunAppHooksProvider)] {
            // An unset hook counts as not hidden, as the short circuit yields false without
            // calling it.
            return hooks->sensitiveHidden && hooks->sensitiveHidden();
        };
    },
    {.name = "aiSensitiveHiddenReaderProvider"});

// Reading and writing use the same preference key, so the marks outlast the coordinator. Both
// closures share ownership of the preferences store.
const Provider<std::shared_ptr<AiChatUnreadReplies>> aiChatUnreadRepliesProvider(
    [](Ref& ref) {
        auto prefs = ref.watch(preferencesStoreProvider);
        return std::make_shared<AiChatUnreadReplies>(AiChatUnreadReplies::Storage{
            .read = [prefs] { return prefs->getString(kUnreadRepliesPreference); },
            .write =
                [prefs](const std::string& json) {
                    prefs->setString(kUnreadRepliesPreference, json);
                },
            .logDiagnostic = logAiDiagnostic});
    },
    {.name = "aiChatUnreadRepliesProvider"});

const Provider<std::shared_ptr<AiReplyAlerts>> aiReplyAlertsProvider(
    [](Ref& ref) {
        return std::make_shared<AiReplyAlerts>(
            AiReplyAlerts::Dependencies{.database = ref.watch(databaseProvider),
                                        .notifications = ref.watch(aiReplyNotificationsProvider),
                                        .lifecycle = ref.watch(aiAppLifecycleReaderProvider),
                                        // No haptics on a Linux desktop.
                                        .haptic = {},
                                        .logDiagnostic = logAiDiagnostic});
    },
    {.name = "aiReplyAlertsProvider"});

// The dependencies are taken with read, not watch, so that the coordinator, which owns running
// replies, is not tied to their changes. The account is the one value it follows, through the
// listener below.
const Provider<std::shared_ptr<AiChatRunCoordinator>> aiChatRunCoordinatorProvider(
    [](Ref& ref) {
        auto coordinator = AiChatRunCoordinator::create(AiChatRunCoordinatorPorts{
            .database = ref.read(databaseProvider),
            .checkpointStore = ref.read(aiTurnCheckpointStoreProvider),
            .controllerPorts = ref.read(aiChatControllerPortsProvider),
            .unread = ref.read(aiChatUnreadRepliesProvider),
            .alerts = ref.read(aiReplyAlertsProvider),
            .sensitiveHidden = ref.read(aiSensitiveHiddenReaderProvider),
            .handOffReview = ref.read(aiReviewHandOffProvider),
            .openThoughtIds =
                [hooks = ref.read(aiRunAppHooksProvider)] {
                    // This port is always set here, so the panels' own ids are not used: without
                    // the hook, a controller sees an empty list of open notes.
                    return hooks->openThoughtIds ? hooks->openThoughtIds()
                                                 : std::vector<std::int64_t>{};
                },
            .logDiagnostic = logAiDiagnostic,
            .timers = nullptr,
            .soleWriter = [hooks = ref.read(aiRunAppHooksProvider)] { return hooks->soleWriter; }});
        // The account is read after the start has begun, often after the first recovery pass:
        // a saved reply that pass judged without it is judged again once it is known.
        ref.listen(cloudAiAccessProvider,
                   [weak = std::weak_ptr<AiChatRunCoordinator>(coordinator),
                    seen = std::make_shared<std::optional<std::string>>(
                        ref.read(cloudAiAccessProvider).userId)](const CloudAiAccess& access) {
                       // Access can change while the user stays the same. Going from no user to
                       // "u1" has the saved replies judged again; a further change that still
                       // carries "u1" does nothing.
                       if (access.userId == *seen) {
                           return;
                       }
                       *seen = access.userId;
                       if (const auto c = weak.lock()) {
                           c->accountChanged();
                       }
                   });
        // Disposal is explicit because other holders of the shared pointer could keep the object
        // alive after the container has let it go.
        ref.onDispose([weak = std::weak_ptr<AiChatRunCoordinator>(coordinator)] {
            if (const auto c = weak.lock()) {
                c->dispose();
            }
        });
        return coordinator;
    },
    {.name = "aiChatRunCoordinatorProvider"});

}  // namespace kestrova::ai
