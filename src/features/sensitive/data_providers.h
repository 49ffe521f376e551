// The two app-wide services every data holder reads: the one open database and the preferences
// store. The entry point overrides databaseProvider with the database it opened behind the
// start-up copy; until then reading it is a programming error. Tests override both.
#pragma once

#include <memory>
#include <stdexcept>

#include "core/prefs/preferences_store.h"
#include "core/state/providers.h"
#include "db/app_database.h"

namespace kestrova {

inline const auto databaseProvider = Provider<std::shared_ptr<db::AppDatabase>>(
    [](Ref&) -> std::shared_ptr<db::AppDatabase> {
        throw std::logic_error("databaseProvider read before the app supplied its database");
    },
    {.name = "databaseProvider"});

inline const auto preferencesStoreProvider = Provider<std::shared_ptr<PreferencesStore>>(
    [](Ref&) { return openPreferencesStore(); }, {.name = "preferencesStoreProvider"});

}  // namespace kestrova
