// Registration of the SQLite library plug-in.
#pragma once

#include "engine/plugin_registry.h"

extern "C" __attribute__((visibility("default"))) void kestrova_sqlite_library_plugin_register(
    kestrova::engine::PluginRegistrar* registrar);
