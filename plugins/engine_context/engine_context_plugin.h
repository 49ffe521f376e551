// Registration of the engine context plug-in.
#pragma once

#include "engine/plugin_registry.h"

extern "C" __attribute__((visibility("default"))) void kestrova_engine_context_plugin_register(
    kestrova::engine::PluginRegistrar* registrar);
