// Registration of the audio recording plug-in.
#pragma once

#include "engine/plugin_registry.h"

extern "C" __attribute__((visibility("default"))) void kestrova_audio_recording_plugin_register(
    kestrova::engine::PluginRegistrar* registrar);
