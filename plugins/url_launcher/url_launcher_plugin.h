// Registration of the URL launching plug-in.
#pragma once

#include "engine/plugin_registry.h"

extern "C" __attribute__((visibility("default"))) void kestrova_url_launcher_plugin_register(
    kestrova::engine::PluginRegistrar* registrar);
