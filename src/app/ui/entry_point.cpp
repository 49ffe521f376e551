// libmindcore's entry point, called once by the engine view with its handle.
#include <gtkmm/main.h>
#include <gtkmm/object.h>

#include <cstdlib>
#include <string>

#include "app/ui/placeholder_view.h"
#include "core/prefs/preferences_store.h"
#include "design/widgets/theme_session.h"
#include "engine/engine_api.h"
#include "kestro_llama/self_test.h"

namespace {

// Until the settings row has its repository, a picked theme is applied straight back, as the row
// change would do.
class EchoThemeSettings final : public kestrova::design::ThemeSettingsPort {
  public:
    void setThemeName(const std::string& name) override {
        if (session != nullptr) {
            session->state().applyRow(name);
        }
    }
    kestrova::design::ThemeSession* session = nullptr;
};

}  // namespace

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
    // The theme is installed before the first frame and lives as long as the process.
    static EchoThemeSettings themeSettings;
    static auto* theme =
        kestrova::design::startThemeSession(kestrova::openPreferencesStore(), themeSettings)
            .release();
    themeSettings.session = theme;
    auto* frame = Gtk::manage(new kestrova::app::PlaceholderView());
    auto* host = Gtk::manage(new kestrova::design::AppHostView(*frame));
    host->show_all();
    engine->setRootWidget(GTK_WIDGET(host->gobj()));
}
