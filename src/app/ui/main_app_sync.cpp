// The sync engine's place in the app: its inputs over the app's database, backend client, keyring
// and preferences (with the retirement of the untouched welcome notes after a pass), and the
// network watch that wakes the background sweep for missing files.
#include <gio/gio.h>

#include "app/root/root_services.h"
#include "app/ui/account_wiring.h"
#include "app/ui/main_app.h"
#include "core/prefs/preferences_provider.h"
#include "db/database_provider.h"
#include "db/lock_recovery/database_lock_recovery.h"
#include "features/cloud_sync/account/media_download_access.h"
#include "features/cloud_sync/account/sync_state_rules.h"
#include "features/cloud_sync/account/widgets/cloud_sync_card.h"
#include "features/cloud_sync/engine/app_sync_engine.h"
#include "features/cloud_sync/engine/sync_state_notifiers.h"
#include "features/thought_editor/media/media_types.h"
#include "features/thought_editor/providers/thought_editor_providers.h"
#include "services/backend/supabase_startup.h"
#include "services/secure_storage/secret_store.h"

namespace kestrova::app {

namespace {

// The desktop's view of the connection: offline, metered (a phone's hotspot) or not.
cloud_sync::NetworkKind currentNetworkKind() {
    GNetworkMonitor* monitor = g_network_monitor_get_default();
    if (monitor == nullptr) {
        return cloud_sync::NetworkKind::unknown;
    }
    if (!g_network_monitor_get_network_available(monitor)) {
        return cloud_sync::NetworkKind::offline;
    }
    return g_network_monitor_get_network_metered(monitor) ? cloud_sync::NetworkKind::metered
                                                          : cloud_sync::NetworkKind::unmetered;
}

}  // namespace

// Passes over the app's database and backend client, the password in the desktop keyring, markers
// and quota blocks in the preferences.
cloud_sync::AppSyncEngineInputs MainApp::syncEngineInputs(
    std::shared_ptr<services::SecretStore> secrets,
    std::shared_ptr<cloud_sync::AccountMismatchNotifier> mismatches) {
    cloud_sync::AppSyncEngineInputs syncInputs;
    syncInputs.database = [this] { return container_.read(databaseProvider); };
    syncInputs.client = [] { return backend::supabaseClientOrNull(); };
    syncInputs.secrets = secrets;
    syncInputs.preferences = container_.read(preferencesStoreProvider);
    syncInputs.indicator = std::make_shared<cloud_sync::ContainerSyncIndicator>(container_);
    syncInputs.editor = container_.read(thought_editor::syncEditorPortProvider);
    syncInputs.mismatches = mismatches;
    // Downloaded files are named as the editor names the files it stores.
    syncInputs.extensionForMime = [](const std::optional<std::string>& mimeType) {
        return media::fileExtensionForMimeType(mimeType);
    };
    syncInputs.onPassBegin = [this](cloud_sync::SyncActivitySource source) {
        container_.notifier(cloud_sync::syncActivityProvider)->begin(source);
    };
    syncInputs.onPassEnd = [this](cloud_sync::SyncActivitySource source) {
        container_.notifier(cloud_sync::syncActivityProvider)->end(source);
    };
    // The untouched welcome notes go once the account's own notes are here (the first download
    // above all), before the lists read the pass: they are never counted beside them.
    syncInputs.beforeListsRead = [this]() -> Task<void> {
        auto retiring = removeUntouchedWelcomeNotes(container_.read(databaseProvider));
        co_await std::move(retiring);
    };
    // Lock errors a pass or an upload met count toward the reopen like any other.
    syncInputs.onFailure = [recovery = std::weak_ptr<db::DatabaseLockRecovery>(lockRecovery_)](
                               std::exception_ptr error) {
        if (const auto lock = recovery.lock(); lock && db::isDatabaseLockedError(error)) {
            spawn(lock->recordFailure(error), "database lock recovery");
        }
    };
    // An account deleted on another device: let go of here as a deletion here does.
    syncInputs.onAccountDeleted = [this]() -> Task<void> {
        if (!account_) {
            return []() -> Task<void> { co_return; }();
        }
        return account_->letGoOfDeletedAccount();
    };
    // Files from other devices: fetched with the account's key while its switch and sign-in
    // allow, and swept in the background as the download policy and the network allow.
    syncInputs.mediaAccess = [this]() -> Task<cloud_sync::MediaDownloadAccess> {
        if (!account_ || !syncEngine_ || !syncEngine_->passwords()) {
            co_return cloud_sync::MediaDownloadAccess{
                std::nullopt, "Sign in to cloud sync to download this file."};
        }
        auto asking =
            cloud_account::mediaDownloadAccess(*account_->account(), *syncEngine_->passwords());
        co_return co_await std::move(asking);
    };
    syncInputs.mediaSweepAllowed = [this] {
        if (!account_) {
            return false;
        }
        const auto prefs = container_.read(preferencesStoreProvider);
        return cloud_account::mediaSweepAllowed(account_->account()->state().cloudSyncAllowed(),
                                                cloud_account::readMediaDownloadPolicy(prefs.get()),
                                                currentNetworkKind());
    };
    return syncInputs;
}

// The sweep's gate reads the network on demand; a change is its moment to look again.
// (GLib's default monitor is borrowed, never owned: no reference is taken or dropped.)
unsigned long MainApp::pokeMediaSweepOnNetworkChange() {
    GNetworkMonitor* monitor = g_network_monitor_get_default();
    if (monitor == nullptr) {
        return 0;
    }
    return g_signal_connect(monitor, "network-changed",
                            G_CALLBACK(+[](GNetworkMonitor*, gboolean available, gpointer self) {
                                auto* app = static_cast<MainApp*>(self);
                                if (available && app->syncEngine_) {
                                    app->syncEngine_->pokeMediaPrefetch();
                                }
                            }),
                            this);
}

}  // namespace kestrova::app
