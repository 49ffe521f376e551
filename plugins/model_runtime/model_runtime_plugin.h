// Registration of the on-device model runtime services plug-in.
#pragma once

#include "engine/plugin_registry.h"

extern "C" __attribute__((visibility("default"))) void kestrova_model_runtime_plugin_register(
    kestrova::engine::PluginRegistrar* registrar);
