// The app's lifecycle as its parts hear it: the relay that passes each change of the root state
// on (the sensitive vault first, then the open note editors, then the search index's background
// work), and the window's adapter that reports the changes and guards the close.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>

#include <sigc++/signal.h>

#include "app/root/root_ports.h"
#include "core/state/provider_container.h"

namespace kestrova::platform {
class WindowIntegration;
}

namespace kestrova::thought_editor::view {
class ThoughtEditorPage;
}

namespace kestrova::app {

class MainAppState;
class RootWindowAdapter;

// The root's lifecycle port. `editors` is the signal the open note pages listen to; it and the
// container must outlive the relay.
std::function<void(AppLifecycleState)> lifecycleRelay(
    ProviderContainer& container, sigc::signal<void(AppLifecycleState)>& editors);
// The page hears every change on `editors` for as long as it lives.
void relayLifecycleToEditor(sigc::signal<void(AppLifecycleState)>& editors,
                            thought_editor::view::ThoughtEditorPage& page);
// The main window's lifecycle for the root state: focus, iconify and close. A close asks about
// notes whose latest text the database refused, then quits the application. The window, the
// root and the container must outlive the adapter.
std::unique_ptr<RootWindowAdapter> windowLifecycle(
    GtkWindow* window, MainAppState& root, std::shared_ptr<platform::WindowIntegration> integration,
    ProviderContainer& container);

}  // namespace kestrova::app
