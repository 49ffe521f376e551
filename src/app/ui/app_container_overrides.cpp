/*
 * Builds the one list of provider overrides for the app's container. The start-up snapshot and the
 * database go in first, then each subsystem's list in turn, then the launch's own entries. Order
 * matters: a later entry wins over an earlier one for the same provider, so moving a block can
 * change which value the app gets.
 */
#include "app/ui/app_container_overrides.h"

#include "app/startup/theme_startup_snapshot_provider.h"
#include "app/ui/ai_chat_wiring.h"
#include "app/ui/ai_wiring.h"
#include "app/ui/notification_wiring.h"
#include "app/ui/recap_wiring.h"
#include "app/ui/sensitive_wiring.h"
#include "db/database_provider.h"
#include "db/startup/startup_open.h"
#include "features/ai/embeddings/providers/embedding_providers.h"

namespace kestrova::app {

std::vector<ProviderOverride> appContainerOverrides(design::ThemeStartupSnapshot snapshot,
                                                    const LaunchOptions& launch) {
    const std::filesystem::path& assets = launch.assets;
    // The database goes in as a factory, so building this list opens nothing.
    std::vector<ProviderOverride> overrides{
        themeStartupSnapshotProvider.overrideWithValue(snapshot),
        databaseProvider.overrideWith(
            [](Ref&) { return std::shared_ptr<db::AppDatabase>(db::openDefaultAppDatabase()); })};
    // The search-model service, for a build where search by meaning is supported.
    for (auto& embedding : embeddings::embeddingOverrides()) {
        overrides.push_back(std::move(embedding));
    }
    // The loop keeps the returned temporary list alive until it ends, so its elements can be moved
    // out instead of copied.
    for (auto& ai : aiContainerOverrides(assets)) {
        overrides.push_back(std::move(ai));
    }
    for (auto& recap : recapContainerOverrides()) {
        overrides.push_back(std::move(recap));
    }
    for (auto& notification : notificationContainerOverrides()) {
        overrides.push_back(std::move(notification));
    }
    for (auto& pin : sensitiveContainerOverrides()) {
        overrides.push_back(std::move(pin));
    }
    for (auto& chat : aiChatContainerOverrides()) {
        overrides.push_back(std::move(chat));
    }
    // Last, so they win over the app's own.
    overrides.insert(overrides.end(), launch.containerOverrides.begin(),
                     launch.containerOverrides.end());
    return overrides;
}

}  // namespace kestrova::app
