// Installs the star map page ("/graph") in the screen registry and registers the start pane's
// "Star map" host, the launcher icon and backdrop the home screen places, with the shell's
// snackbars and the app's loader.
#pragma once

#include <gtkmm/widget.h>

#include <functional>

#include "app/router/ui/router_view.h"
#include "core/state/provider_container.h"
#include "features/thought_editor/view/ui/thought_editor_page.h"

namespace kestrova {

namespace app {
class FinderWiring;
}

// `finder` gives the search sheet that "Search thoughts" opens (null: the button is disabled).
void installStarMapScreens(ProviderContainer& container, std::function<Gtk::Widget*()> frame,
                           std::function<app::FinderWiring*()> finder = {});
void removeStarMapScreens(ProviderContainer& container);
// The editor's "Star map" action: shown while the star map view is on, with the painted icon;
// it opens the map focused on the note (no launch rectangle: the plain page fade).
void addStarMapEditorAction(ProviderContainer& container,
                            thought_editor::view::ThoughtEditorPageOptions& options);
// The star map page growing out of its launcher icon, for the router's view.
ExpandPainter starMapExpandPainter();

}  // namespace kestrova
