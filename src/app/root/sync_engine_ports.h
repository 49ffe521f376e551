// Connects the sync engine to the root state's sync ports: real passes for automatic sync, the
// stored encryption password, and the realtime signal of other devices' uploads.
#pragma once

#include <functional>
#include <memory>

#include "app/root/root_ports.h"
#include "db/app_database.h"
#include "features/cloud_sync/engine/app_sync_engine.h"

namespace kestrova::backend {
class BackendClient;
}

namespace kestrova::app {

// The root's view of one pass's result.
AutoSyncResult autoSyncResultOf(const cloud_sync::SyncResult& result);

// Fills the watcher, runSync, hasPassword, getPassword, backfillSyncIds and makeRealtimeSignals
// from `engine`.
void connectSyncEngine(SyncPorts& ports, std::shared_ptr<cloud_sync::AppSyncEngine> engine);

// How a failure of a pass or a probe is classified (an expired session, a full cloud, a wrong
// password, unconfigured file storage; anything else is a sync failure worth retrying).
cloud_sync::SyncErrorCode syncErrorCodeOf(const std::exception_ptr& error);

// Fills the probe's server query (through `client`, read anew for every probe: sign-in may set
// it up later), its local mark (this device's bookkeeping row in `database`) and the failure
// classification.
void connectSyncBackend(SyncPorts& ports, std::function<backend::BackendClient*()> client,
                        std::function<std::shared_ptr<db::AppDatabase>()> database);

}  // namespace kestrova::app
