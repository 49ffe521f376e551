// The app-wide holder of the key-value preferences store.
#pragma once

#include <memory>

#include "core/prefs/preferences_store.h"
#include "core/state/providers.h"

namespace kestrova {

inline const auto preferencesStoreProvider = Provider<std::shared_ptr<PreferencesStore>>(
    [](Ref&) { return openPreferencesStore(); }, {.name = "preferencesStoreProvider"});

}  // namespace kestrova
