// The composed app over the backend stand-in, for the UI tests that sign in: the next backend
// start points at the stand-in with a fresh keyring and the router at home, and the app's root
// shows in a window of its own.
#pragma once

#include <gtkmm/window.h>

#include <memory>

#include "app/router/app_router.h"
#include "app/router/route_restoration.h"
#include "app/ui/main_app.h"
#include "app_ui_support.h"
#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "features/cloud_sync/account/widgets/encryption_password_dialog.h"
#include "services/backend/supabase_startup.h"
#include "services/secure_storage/libsecret_store.h"
#include "standin_backend.h"

namespace kestrova::app::testing {

// Before the app is made: its backend start reaches `server`; nothing stays in the keyring.
inline void startOverStandin(const standin::StandinBackend& server) {
    bindMainContext();
    runUntilComplete(services::LibsecretStore().removeAll());
    backend::setBackendStartupOverrides(
        {nullptr, std::make_shared<services::MemorySecretStore>(),
         backend::BackendSettings{server.baseUrl(), server.publicKey()}});
    if (!hasAppRouter()) {
        configureAppRouter(AppRouteRestorePlan{});
    }
    appRouter().go("/");
    pump();
}

// The app's root in a shown 1280×720 window.
inline std::unique_ptr<Gtk::Window> showInWindow(MainApp& app) {
    auto window = std::make_unique<Gtk::Window>();
    window->set_default_size(1280, 720);
    window->add(*Glib::wrap(app.rootWidget()));
    window->show_all();
    return window;
}

// The encryption password dialog the app has on screen, if any.
inline cloud_account::EncryptionPasswordDialog* shownPasswordDialog() {
    for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
        auto* dialog = dynamic_cast<cloud_account::EncryptionPasswordDialog*>(top);
        if (dialog != nullptr && dialog->get_visible()) {
            return dialog;
        }
    }
    return nullptr;
}

}  // namespace kestrova::app::testing
