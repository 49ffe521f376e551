// g++ 12 reports the empty optional that a stream holder settles with on an error as possibly
// uninitialised; the optional is never read there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "db/database_provider.h"
#include "features/settings_screen/providers/custom_theme_repository.h"

namespace kestrova::settings {

const Provider<std::shared_ptr<CustomThemeRepository>> customThemeRepositoryProvider(
    [](Ref& ref) { return std::make_shared<CustomThemeRepository>(ref.watch(databaseProvider)); },
    {.name = "customThemeRepositoryProvider"});

const StreamProvider<std::vector<CustomThemeModel>> customThemesProvider(
    [](Ref& ref) {
        const auto repository = ref.watch(customThemeRepositoryProvider);
        ref.onDispose([repository] {});
        return repository->watchThemes();
    },
    {.name = "customThemesProvider"});

}  // namespace kestrova::settings
