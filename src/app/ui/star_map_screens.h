// Installs the star map page ("/graph") in the screen registry and registers the start pane's
// "Star map" host, with the shell's snackbars and the app's loader.
#pragma once

#include <gtkmm/widget.h>

#include <functional>

#include "core/state/provider_container.h"

namespace kestrova {

void installStarMapScreens(ProviderContainer& container, std::function<Gtk::Widget*()> frame);
void removeStarMapScreens(ProviderContainer& container);

}  // namespace kestrova
