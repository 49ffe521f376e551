/*
 * Provides the launcher with the engine view and no hooks, so links go to the real desktop.
 */
#include "url_launcher/url_launcher_plugin.h"

#include "url_launcher/desktop_url_launcher.h"

void kestrova_url_launcher_plugin_register(kestrova::engine::PluginRegistrar* registrar) {
    registrar->provide<kestrova::platform::UrlLauncher>(
        std::make_shared<kestrova::platform::plugin::DesktopUrlLauncher>(registrar->view()));
}
