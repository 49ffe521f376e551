// Registration of the secret store plug-in.
#pragma once

#include "engine/plugin_registry.h"

extern "C" __attribute__((visibility("default"))) void kestrova_secret_store_plugin_register(
    kestrova::engine::PluginRegistrar* registrar);
