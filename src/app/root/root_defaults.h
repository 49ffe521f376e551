// The harmless stand-ins for ports nobody connected: sync off, nothing to flush, no password;
// the notes' own welcome seeder and body migration over the root's database.
#pragma once

#include <functional>

#include "core/async/task.h"

namespace kestrova::app {

struct RootDependencies;

// Fills every unset port. `isSignedIn` answers for the welcome seeder when it runs.
void fillRootDefaults(RootDependencies& deps, std::function<bool()> isSignedIn);

Task<void> discardBool(Task<bool> task);

}  // namespace kestrova::app
