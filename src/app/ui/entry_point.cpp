// libmindcore's entry point, called once by the engine view with its handle.
#include <gtkmm/main.h>
#include <gtkmm/object.h>

#include <cstdlib>

#include "app/ui/placeholder_view.h"
#include "engine/engine_api.h"
#include "kestro_llama/self_test.h"

extern "C" KESTROVA_EXPORT void kestrova_entry(kestrova::engine::EngineHandle* engine, int argc,
                                               const char* const* argv) {
    // The application takes no arguments: whatever the launcher passed on is not read.
    (void)argc;
    (void)argv;
    // A diagnostic run of the on-device model prints its report and ends the process before any
    // of the interface exists.
    if (const auto status = kestrova::llama::runLlamaSelfTest()) {
        std::exit(*status);
    }
    // The process was started by plain GTK; gtkmm's type wrappers must be set up before the first
    // C++ widget exists.
    Gtk::Main::init_gtkmm_internals();
    auto* view = Gtk::manage(new kestrova::app::PlaceholderView());
    engine->setRootWidget(GTK_WIDGET(view->gobj()));
}
