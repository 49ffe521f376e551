// What the section headers (settings, task board, calendar) read on each rebuild: which sections
// the advanced-views settings switch on, and whether the user is signed in.
#pragma once

#include <functional>

#include "app/widgets/app_header_layout.h"
#include "core/state/provider_container.h"

namespace kestrova::app {

// `signedIn` may be empty (the header then counts as signed out).
std::function<AppHeaderEnvironment()> sectionHeaderEnvironment(ProviderContainer& container,
                                                               std::function<bool()> signedIn = {});

}  // namespace kestrova::app
