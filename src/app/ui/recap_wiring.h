// Where the recaps plug into the app: the notes data layer's recorder, the shell's aggregation
// pass, and the values an account change must drop.
#pragma once

#include <vector>

#include "app/root/root_ports.h"
#include "core/state/providers.h"

namespace kestrova::app {

// The recorder the notes repositories are built with.
std::vector<ProviderOverride> recapContainerOverrides();
// The shell's recap pass: the aggregation service's ensureRecentCards.
void connectRecapAggregation(RootServices& services, ProviderContainer& container);
// No card or chart series of the previous account stays on screen.
void invalidateRecapsForAccountChange(ProviderContainer& container);

}  // namespace kestrova::app
