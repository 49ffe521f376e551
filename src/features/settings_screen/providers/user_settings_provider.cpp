// g++ 12 reports the empty optional that a stream holder settles with on an error as possibly
// uninitialised; the optional is never read there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "db/database_provider.h"
#include "features/settings_screen/providers/settings_repository.h"

namespace kestrova::settings {

const StreamProvider<std::optional<db::UserSetting>> userSettingsProvider(
    [](Ref& ref) {
        const auto database = ref.watch(databaseProvider);
        ref.onDispose([database] {});
        const auto& table = database->userSettings();
        return database->watchSingleOrNull(
            table, {.orderBy = {table.updatedAt.desc(), table.version.desc(), table.id.desc()},
                    .limit = 1});
    },
    {.name = "userSettingsProvider"});

}  // namespace kestrova::settings
