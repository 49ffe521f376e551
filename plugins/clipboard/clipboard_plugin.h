// Registration of the clipboard and drag-and-drop plug-in.
#pragma once

#include "engine/plugin_registry.h"

extern "C" __attribute__((visibility("default"))) void kestrova_clipboard_plugin_register(
    kestrova::engine::PluginRegistrar* registrar);
