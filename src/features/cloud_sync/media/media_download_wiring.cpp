/*
 * Builds the callback sets through which the download coordinator and the prefetcher reach the
 * database, the media service and the backend. Lookups and downloads use objects the callbacks
 * keep alive through shared pointers, while the coordinator and the usage gateway are held weakly
 * and locked at the moment of a call. The counts of a prefetch pass leave through the usage
 * recorder as one spawned backend call.
 */
#include "features/cloud_sync/media/media_download_wiring.h"

#include "db/app_database.h"
#include "db/query/result_row.h"
#include "db/tables/media_assets.h"
#include "services/backend/supabase_sync_service.h"

namespace kestrova::cloud_sync {

namespace {
// NULL or a value of another type reads as an empty string, so a row without a cloud path does not
// make std::get throw.
std::string textAt(const db::ResultRow& row, int index) {
    const auto& value = row.value(index);
    return std::holds_alternative<std::string>(value) ? std::get<std::string>(value)
                                                      : std::string();
}
// Used when the coordinator is gone; MediaPrefetcher::pass() takes the empty result as a signal to
// stop.
Task<std::optional<MediaAssetDownloadResult>> noResult() {
    co_return std::nullopt;
}
}  // namespace

MediaDownloadCoordinatorDeps mediaDownloadDeps(std::shared_ptr<db::AppDatabase> database,
                                               std::shared_ptr<MediaSyncService> media,
                                               std::function<Task<MediaDownloadAccess>()> access,
                                               std::function<std::string()> deviceId) {
    MediaDownloadCoordinatorDeps deps;
    deps.readAsset = [database](std::string assetId) -> Task<std::optional<MediaDownloadAssetRow>> {
        // Ordering by id with a limit of 1 picks the same row as MediaSyncService::downloadAsset
        // should an asset id occur twice.
        auto selecting = database->customSelect(
            "SELECT remote_object_missing, remote_object_path, created_by_device_id FROM "
            "media_assets WHERE asset_id = ? ORDER BY id LIMIT 1",
            {assetId});
        const auto rows = co_await std::move(selecting);
        if (rows.empty()) {
            co_return std::nullopt;
        }
        const auto& missing = rows.front().value(0);
        co_return MediaDownloadAssetRow{
            std::holds_alternative<std::int64_t>(missing) && std::get<std::int64_t>(missing) != 0,
            textAt(rows.front(), 1), textAt(rows.front(), 2)};
    };
    deps.download = [media](std::string assetId, std::vector<std::uint8_t> key,
                            MediaDownloadProgress onProgress) {
        return media->downloadAsset(std::move(assetId), std::move(key), std::move(onProgress));
    };
    deps.access = std::move(access);
    deps.deviceId = std::move(deviceId);
    deps.clearRetry = [database](std::string assetId) {
        return db::clearDownloadBackoff(*database, std::move(assetId));
    };
    return deps;
}

MediaPrefetcherDeps mediaPrefetcherDeps(std::shared_ptr<MediaSyncService> media,
                                        std::weak_ptr<MediaDownloadCoordinator> coordinator,
                                        std::function<bool()> gate,
                                        std::function<void(std::int64_t, std::int64_t)> report) {
    // clock and now stay unset here; the MediaPrefetcher constructor fills them in.
    MediaPrefetcherDeps deps;
    deps.loadCandidates = [media](std::optional<std::int64_t> before, int limit) {
        return media->loadDownloadCandidates(before, limit);
    };
    deps.nextRetryAt = [media] { return media->nextDownloadRetryAt(); };
    // Not a coroutine: the asset is queued at the call (see MediaDownloadCoordinator::prefetch).
    deps.prefetch = [coordinator](std::string assetId) {
        auto owner = coordinator.lock();
        return owner ? owner->prefetch(assetId) : noResult();
    };
    deps.gate = std::move(gate);
    deps.report = std::move(report);
    return deps;
}

std::function<void(std::int64_t, std::int64_t)> prefetchUsageRecorder(
    std::weak_ptr<backend::SupabaseSyncService> gateway,
    std::function<std::optional<std::string>()> appVersion) {
    return [gateway = std::move(gateway), appVersion = std::move(appVersion)](std::int64_t bytes,
                                                                              std::int64_t files) {
        // The gateway may be gone by the time a pass reports; its counts are then dropped.
        const auto service = gateway.lock();
        if (!service) {
            return;
        }
        // A pass that fetched 3 files of 2000000 bytes in total sends p_read_requests 3 and
        // p_egress_bytes 2000000.
        backend::Json params = {{"p_source", "auto"},          {"p_had_conflict", false},
                                {"p_uploaded_rows", 0},        {"p_downloaded_rows", 0},
                                {"p_ingress_bytes", 0},        {"p_egress_bytes", bytes},
                                {"p_write_requests", 0},       {"p_read_requests", files},
                                {"p_count_as_session", false}, {"p_client_platform", "linux"}};
        // Without a callback, or when it returns nothing, p_app_version is left out of the
        // parameters.
        if (const auto version = appVersion ? appVersion() : std::nullopt) {
            params["p_app_version"] = *version;
        }
        // The coroutine lambda captures nothing and takes the service and the parameters as
        // arguments: arguments are kept in the coroutine's frame, while captures would die with
        // the temporary closure at the end of this statement.
        spawn(
            [](std::shared_ptr<backend::SupabaseSyncService> s, backend::Json p) -> Task<void> {
                auto recording = s->recordUsageEvent(std::move(p));
                co_await std::move(recording);
            }(service, std::move(params)),
            "prefetch usage event");
    };
}

}  // namespace kestrova::cloud_sync
