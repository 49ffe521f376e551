// The texts the audio views show for a playback controller: the preview's status line and the
// voice note card's time line.
#pragma once

#include <string>

#include "features/thought_editor/media/audio_playback_controller.h"

namespace kestrova::media {

// "Audio unavailable", "Preparing audio..." while the duration is unknown, else the duration.
std::string audioPreviewStatusLine(const AudioPlaybackController& controller);
// The card's line: the error, the duration, the position while playing or paused part way,
// "Preparing audio…" while loading; `unavailable` (why the file is not here) otherwise.
std::string audioCardStatusLine(const AudioPlaybackController& controller,
                                const std::string& unavailable);
// The slider: its maximum (at least 1) and its value (0 unless seekable).
struct AudioSliderValues {
    double maximum = 1;
    double value = 0;
    bool enabled = false;
};
AudioSliderValues audioSliderValues(const AudioPlaybackController& controller);

}  // namespace kestrova::media
