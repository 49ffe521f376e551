/*
 * Hands the engine's registrar one shared GtkClipboardService as the provider of the Clipboard
 * interface.
 */
#include "clipboard/clipboard_plugin.h"

#include "clipboard/gtk_clipboard_service.h"

void kestrova_clipboard_plugin_register(kestrova::engine::PluginRegistrar* registrar) {
    registrar->provide<kestrova::platform::Clipboard>(
        std::make_shared<kestrova::platform::plugin::GtkClipboardService>());
}
