// Registration of the file selector plug-in.
#pragma once

#include "engine/plugin_registry.h"

extern "C" __attribute__((visibility("default"))) void kestrova_file_selector_plugin_register(
    kestrova::engine::PluginRegistrar* registrar);
