#include "app/ui/data_hub_wiring.h"

#include "db/database_provider.h"
#include "features/cloud_sync/engine/app_sync_engine.h"
#include "features/settings_screen/data_hub/ui/export_save_dialog.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::app {
namespace {

Task<std::optional<cloud_sync::SyncUsageSnapshotSummary>> fetchUsage(
    std::shared_ptr<cloud_sync::AppSyncEngine> engine) {
    if (!engine) {
        co_return std::nullopt;
    }
    auto refreshing = engine->refreshUsageSnapshot();
    co_await std::move(refreshing);
    co_return engine->usageSnapshot();
}

Task<std::size_t> exportNotes(std::shared_ptr<db::AppDatabase> database,
                              settings_data::ExportOptions options,
                              std::function<Gtk::Window*()> window) {
    settings_data::NotesExportService service(*database);
    auto exporting = service.exportNotes(options, [window](std::string name) {
        return settings_data::askExportDestination(window(), std::move(name));
    });
    co_return co_await std::move(exporting);
}

}  // namespace

void fillDataHubPorts(settings_data::DataHubPorts& ports, const DataHubWiringInputs& in) {
    ProviderContainer* container = in.container;
    ports.health = [container] { return container->future(settings_data::databaseHealthProvider); };
    ports.fetchUsage = [engine = in.engine] { return fetchUsage(engine); };
    ports.exportNotes = [container, window = in.window](settings_data::ExportOptions options) {
        return exportNotes(container->read(databaseProvider), options, window);
    };
    ports.sensitiveAccess = [container] {
        return container->read(sensitive::sensitiveAccessProvider);
    };
    // No PIN store is built yet: with no PIN set there is nothing to confirm.
    ports.confirmSensitivePin = nullptr;
}

}  // namespace kestrova::app
