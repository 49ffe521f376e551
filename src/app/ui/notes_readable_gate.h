// The root state's "notes readable" port over the home list: the root's start-up writes (the
// welcome notes, the chores) wait until the list's first load has worked. A database whose notes
// cannot be read at start (a damaged file) therefore gets none of them before the user chose on
// the screen that says so; a later load that works (a retry, a recovery) lets them run.
#pragma once

#include "app/root/root_ports.h"
#include "core/state/provider_container.h"

namespace kestrova::app {

// Fills services.whenNotesReadable. The container must outlive the root state.
void connectNotesReadableGate(RootServices& services, ProviderContainer& container);

}  // namespace kestrova::app
