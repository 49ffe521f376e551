// Registration of the window integration plug-in.
#pragma once

#include "engine/plugin_registry.h"

extern "C" __attribute__((visibility("default"))) void kestrova_window_integration_plugin_register(
    kestrova::engine::PluginRegistrar* registrar);
