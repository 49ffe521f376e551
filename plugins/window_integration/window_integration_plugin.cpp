/*
 * Provides the window integration for the engine view, with the default time limit for a close.
 */
#include "window_integration/window_integration_plugin.h"

#include "window_integration/gtk_window_integration.h"

void kestrova_window_integration_plugin_register(kestrova::engine::PluginRegistrar* registrar) {
    registrar->provide<kestrova::platform::WindowIntegration>(
        std::make_shared<kestrova::platform::plugin::GtkWindowIntegration>(registrar->view()));
}
