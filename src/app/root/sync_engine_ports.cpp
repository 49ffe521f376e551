/*
 * Connects the sync ports to the engine and the backend, translating the engine's types into the
 * root's own. connectSyncBackend and connectSyncEngine set different ports, so they can run in
 * either order, and both replace what a port held before. The engine's lambdas share ownership of
 * it, so it lives at least as long as one of those ports. The backend client and the database are
 * instead asked for at each call, so a port can be connected before they exist.
 */
#include "app/root/sync_engine_ports.h"

#include "app/root/server_sequence_query.h"
#include "features/cloud_sync/models/sync_result.h"
#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::app {
namespace {

// Adapts the engine's signal service to the root's interface and owns it. `service_` is used
// without a check, so it must not be null; connectSyncEngine wraps only a service it got.
class EngineRealtimeSignals final : public RealtimeSignals {
  public:
    explicit EngineRealtimeSignals(std::unique_ptr<cloud_sync::SyncRealtimeSignalService> service)
        : service_(std::move(service)) {}
    void subscribe(const std::string& userId) override { service_->subscribe(userId); }
    void stop() override { service_->stop(); }
    void setRejoinTrigger(std::function<void()> rejoined) override {
        service_->setRejoinTrigger(std::move(rejoined));
    }
    void setEndTrigger(std::function<void()> ended) override {
        service_->setEndTrigger(std::move(ended));
    }

  private:
    std::unique_ptr<cloud_sync::SyncRealtimeSignalService> service_;
};

// `engine` is taken by value so that the coroutine's frame keeps it alive until the pass ends,
// even if the port is replaced meanwhile.
Task<AutoSyncResult> runPass(std::shared_ptr<cloud_sync::AppSyncEngine> engine,
                             std::string password) {
    auto pass = engine->sync(std::move(password), cloud_sync::SyncActivitySource::auto_);
    co_return autoSyncResultOf(co_await std::move(pass));
}

Task<void> confirmAccountOf(std::shared_ptr<cloud_sync::AppSyncEngine> engine) {
    auto confirming = engine->confirmAccount();
    co_await std::move(confirming);
}

Task<SyncMetadataQueryResult> latestServerSequence(std::function<backend::BackendClient*()> client,
                                                   std::string excludingWriterDeviceId) {
    // An empty provider and a null client are treated alike, as nobody signed in. A client that is
    // returned must stay valid until the fetch ends, since only a reference to it is passed on.
    backend::BackendClient* backend = client ? client() : nullptr;
    if (backend == nullptr) {
        throw cloud_sync::SessionExpiredException("Please sign in to continue syncing.");
    }
    auto fetching = fetchLatestServerSequence(*backend, std::move(excludingWriterDeviceId));
    co_return co_await std::move(fetching);
}

Task<std::optional<LocalSyncMark>> localSyncMark(
    std::function<std::shared_ptr<db::AppDatabase>()> database) {
    const std::shared_ptr<db::AppDatabase> db = database ? database() : nullptr;
    if (!db) {
        co_return std::nullopt;
    }
    auto select =
        db->customSelect("SELECT device_id, last_sync_seq FROM sync_metadata ORDER BY id LIMIT 1");
    const auto rows = co_await std::move(select);
    if (rows.empty()) {
        co_return std::nullopt;
    }
    // A null cursor stays none inside a mark that has a device id, which differs from no mark at
    // all: that means no database or no row.
    co_return LocalSyncMark{rows.front().read<std::string>("device_id"),
                            rows.front().readNullable<std::int64_t>("last_sync_seq")};
}

}  // namespace

// Handlers are tried in order, so the session's own type comes before the general one, which
// classes by the message text. Something thrown that is not a std::exception has no text and
// becomes syncFailed. `error` must not be null.
cloud_sync::SyncErrorCode syncErrorCodeOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const cloud_sync::SessionExpiredException&) {
        return cloud_sync::SyncErrorCode::sessionExpired;
    } catch (const std::exception& e) {
        return cloud_sync::syncErrorCodeFromMessage(e.what(), e.what());
    } catch (...) {
        return cloud_sync::SyncErrorCode::syncFailed;
    }
}

void connectSyncBackend(SyncPorts& ports, std::function<backend::BackendClient*()> client,
                        std::function<std::shared_ptr<db::AppDatabase>()> database) {
    // The lambda's captured provider is const, so each call copies it into the coroutine's frame,
    // and the task can outlast the port.
    ports.fetchLatestServerSequence = [client = std::move(client)](std::string excluding) {
        return latestServerSequence(client, std::move(excluding));
    };
    ports.readSyncMark = [database = std::move(database)] { return localSyncMark(database); };
    ports.errorCodeOf = &syncErrorCodeOf;
}

// Fields that do not belong to the outcome keep their defaults. A success with 3 items gives
// itemsSynced 3 and conflicts 0, but `code` still says syncFailed, so read it only when the kind
// is error.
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
    ports.backfillSyncIds = [engine] { return engine->backfillSyncIds(); };
    ports.serverAnswered = [engine] { return engine->serverAnswered(); };
    ports.confirmAccount = [engine] { return confirmAccountOf(engine); };
    // The return type is spelled out because the two returns differ in type. A null service must
    // come out as a null pointer, which the root reads as no realtime channel; a wrapper around it
    // would look like a working one and fail at subscribe.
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
