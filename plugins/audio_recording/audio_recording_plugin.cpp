/*
 * Registers one shared GStreamer recorder with the registrar as the provider of the audio recorder
 * interface.
 */
#include "audio_recording/audio_recording_plugin.h"

#include "audio_recording/gst_audio_recorder.h"

void kestrova_audio_recording_plugin_register(kestrova::engine::PluginRegistrar* registrar) {
    registrar->provide<kestrova::platform::AudioRecorder>(
        std::make_shared<kestrova::platform::plugin::GstAudioRecorder>());
}
