// Moving between the app's sections from their header actions, and the folder the home section
// comes back to: leaving home on a wide window remembers the selected folder as the desktop home
// folder, and coming back to home selects it again.
#pragma once

#include "app/widgets/app_header_layout.h"
#include "core/state/provider_container.h"

namespace kestrova::app {

// Opens `target` from `current`: pushed over it or in its place (sectionNavigation); Home on a
// wide window returns to the desktop home folder.
void openSection(ProviderContainer& container, AppSection current, AppSection target, bool compact);

// Selects the remembered desktop home folder (Home when there is none or it cannot be read)
// and shows the home route.
void goToHomeFolder(ProviderContainer& container);

// Stores the selected folder as the desktop home folder (no folder removes it).
void rememberDesktopHomeFolder(ProviderContainer& container);
// Whether the route stack still holds the home page (under a page pushed over it).
bool homeInStack();

}  // namespace kestrova::app
