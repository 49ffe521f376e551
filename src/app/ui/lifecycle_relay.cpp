#include "app/ui/lifecycle_relay.h"

#include <gtkmm/window.h>

#include <sigc++/adaptors/track_obj.h>

#include "app/root/ui/root_window_adapter.h"
#include "app/ui/ai_run_wiring.h"
#include "app/ui/lifecycle_mapping.h"
#include "app/ui/unsaved_notes_prompt.h"
#include "engine/plugins/window_integration.h"
#include "features/ai/embeddings/providers/embedding_providers.h"
#include "features/home_screen/providers/capture_at_close.h"
#include "features/thought_editor/providers/thought_editor_providers.h"
#include "features/thought_editor/view/ui/thought_editor_page.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::app {

std::function<void(AppLifecycleState)> lifecycleRelay(
    ProviderContainer& container, sigc::signal<void(AppLifecycleState)>& editors) {
    // The vault hears of every lifecycle change first, so the cover is up before anything else
    // reacts to the app going away.
    return [&container, &editors](AppLifecycleState state) {
        container.notifier(sensitive::sensitiveVaultProvider)
            ->onLifecycleChanged(lifecycleAs<sensitive::AppLifecycleState>(state));
        editors.emit(state);
        container.notifier(embeddings::appLifecycleProvider)
            ->report(lifecycleAs<embeddings::AppLifecycleState>(state));
    };
}

void relayLifecycleToEditor(sigc::signal<void(AppLifecycleState)>& editors,
                            thought_editor::view::ThoughtEditorPage& page) {
    // Tracked by the page: the connection goes with it.
    editors.connect(sigc::track_obj(
        [raw = &page](AppLifecycleState state) {
            // A paste still being read lands first, so the flush on leaving holds it.
            if (state != AppLifecycleState::resumed && raw->documentView() != nullptr) {
                raw->documentView()->landPendingPastes();
            }
            raw->state().appLifecycleChanged(lifecycleAs<thought_editor::AppLifecycleState>(state));
        },
        page));
}

std::unique_ptr<RootWindowAdapter> windowLifecycle(
    GtkWindow* window, MainAppState& root, std::shared_ptr<platform::WindowIntegration> integration,
    ProviderContainer& container) {
    Gtk::Window* toplevel = Glib::wrap(window);
    auto lifecycle = std::make_unique<RootWindowAdapter>(
        *toplevel, root,
        [window, &container] {
            // Quitting lets the launcher tear the window down from its own code: destroying
            // it from here would unload this library while its code still runs. The window
            // goes from the screen at once, as the launcher hides it after the quit.
            gtk_widget_hide(GTK_WIDGET(window));
            // Replies still running are saved for the next start ("app_closed"), stopped and
            // their leases released first (at most 2 s), while the app is whole: the shell
            // outlives the loop, so nothing after the quit would do it, and each would be left
            // as a crash leaves it.
            spawn(
                [](ProviderContainer& app) -> Task<void> {
                    Task<void> releasing = releaseAiRunsBeforeQuit(app);
                    co_await std::move(releasing);
                    if (GApplication* application = g_application_get_default()) {
                        g_application_quit(application);
                    }
                }(container),
                "AI runs before quit");
        },
        std::move(integration));
    // A note whose latest text the database refused, or words in the capture field, are not
    // closed over without asking; SIGTERM's close asks nothing and keeps both. The adapter owns
    // the guard, so the pointer holds for as long as the guard can run.
    lifecycle->setCloseGuard([&container, toplevel, adapter = lifecycle.get()]() -> Task<bool> {
        return confirmCloseWithUnsavedNotes(
            toplevel, container.read(thought_editor::pendingNoteWritesProvider),
            container.read(home::captureAtCloseProvider), adapter->systemClose());
    });
    return lifecycle;
}

}  // namespace kestrova::app
