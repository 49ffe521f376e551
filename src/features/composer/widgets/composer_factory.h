// Builds the home screen's capture box over the app's container: the notes and media rows, the
// media file store, the platform recorder and the transcription service.
#pragma once

#include <memory>

#include "core/state/provider_container.h"
#include "engine/plugins/audio_recording.h"
#include "features/composer/services/voice_note_transcription_service.h"
#include "features/home_screen/widgets/capture_composer_view.h"

namespace kestrova::composer {

struct ComposerEnvironment {
    std::shared_ptr<platform::AudioRecorder> recorder;  // null: recording is unavailable
    TranscriptionInvoker transcription;                 // empty: no recogniser
};

home::ComposerFactory makeComposerFactory(ProviderContainer& container,
                                          ComposerEnvironment environment);

}  // namespace kestrova::composer
