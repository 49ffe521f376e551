// The Labs switch "Tasks in the header" (and its calendar twin) reaches the places that offer
// those screens: the main screens' header row (rebuilt when a switch changes) and the command
// palette's "Go to" commands.
#pragma once

#include <optional>

#include "app/widgets/app_header_actions.h"
#include "core/state/provider_container.h"
#include "features/search/sheets/logic/app_commands.h"

namespace kestrova {

// None while the settings load or failed to load: then neither shortcut is offered.
std::optional<search::AdvancedViews> advancedViewsNow(ProviderContainer& container);

// Fills the row's environment from the switches and rebuilds the row when they change.
void followAdvancedViews(ProviderContainer& container, app::AppHeaderActionsPorts& ports);

}  // namespace kestrova
