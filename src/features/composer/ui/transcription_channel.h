// The transcription service's calls over the engine's method channel. Nothing on this desktop
// handles the channel, so calls end with the missing-handler error.
#pragma once

#include "features/composer/services/voice_note_transcription_service.h"

namespace kestrova::composer {

TranscriptionInvoker channelTranscriptionInvoker();

}  // namespace kestrova::composer
