// Connects the sync engine to the root state's sync ports: real passes for automatic sync, the
// stored encryption password, and the realtime signal of other devices' uploads.
#pragma once

#include <memory>

#include "app/root/root_ports.h"
#include "features/cloud_sync/engine/app_sync_engine.h"

namespace kestrova::app {

// The root's view of one pass's result.
AutoSyncResult autoSyncResultOf(const cloud_sync::SyncResult& result);

// Fills the watcher, runSync, hasPassword, getPassword and makeRealtimeSignals from `engine`.
void connectSyncEngine(SyncPorts& ports, std::shared_ptr<cloud_sync::AppSyncEngine> engine);

}  // namespace kestrova::app
