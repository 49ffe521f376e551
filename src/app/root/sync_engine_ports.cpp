#include "app/root/sync_engine_ports.h"

namespace kestrova::app {
namespace {

class EngineRealtimeSignals final : public RealtimeSignals {
  public:
    explicit EngineRealtimeSignals(std::unique_ptr<cloud_sync::SyncRealtimeSignalService> service)
        : service_(std::move(service)) {}
    void subscribe(const std::string& userId) override { service_->subscribe(userId); }
    void stop() override { service_->stop(); }

  private:
    std::unique_ptr<cloud_sync::SyncRealtimeSignalService> service_;
};

Task<AutoSyncResult> runPass(std::shared_ptr<cloud_sync::AppSyncEngine> engine,
                             std::string password) {
    auto pass = engine->sync(std::move(password), cloud_sync::SyncActivitySource::auto_);
    co_return autoSyncResultOf(co_await std::move(pass));
}

}  // namespace

AutoSyncResult autoSyncResultOf(const cloud_sync::SyncResult& result) {
    AutoSyncResult out;
    if (const auto* success = std::get_if<cloud_sync::SyncSuccess>(&result)) {
        out.kind = AutoSyncResult::Kind::success;
        out.itemsSynced = static_cast<int>(success->items);
        out.message = success->message;
    } else if (const auto* conflict = std::get_if<cloud_sync::SyncConflict>(&result)) {
        out.kind = AutoSyncResult::Kind::conflict;
        out.conflicts = static_cast<int>(conflict->conflicts);
        out.message = conflict->message;
    } else {
        const auto& error = std::get<cloud_sync::SyncError>(result);
        out.kind = AutoSyncResult::Kind::error;
        out.message = error.message;
        out.code = error.code;
    }
    return out;
}

void connectSyncEngine(SyncPorts& ports, std::shared_ptr<cloud_sync::AppSyncEngine> engine) {
    ports.startWatcher = [engine] { engine->startWatcher(); };
    ports.stopWatcher = [engine](bool clearPendingState) {
        engine->stopWatcher(clearPendingState);
    };
    ports.flushWatcher = [engine] { return engine->flushWatcher(); };
    ports.runSync = [engine](std::string password) { return runPass(engine, std::move(password)); };
    ports.hasPassword = [engine] { return engine->hasPassword(); };
    ports.getPassword = [engine] { return engine->getPassword(); };
    ports.makeRealtimeSignals =
        [engine](std::function<void()> trigger,
                 std::chrono::milliseconds window) -> std::unique_ptr<RealtimeSignals> {
        auto service = engine->makeRealtimeSignal(std::move(trigger), window);
        if (!service) {
            return nullptr;
        }
        return std::make_unique<EngineRealtimeSignals>(std::move(service));
    };
}

}  // namespace kestrova::app
