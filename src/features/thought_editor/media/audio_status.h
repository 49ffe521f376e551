// The texts the audio views show for a playback controller: the preview's status line, the voice
// note card's status line and header control, and the slider.
#pragma once

#include <optional>
#include <string>

#include "features/thought_editor/media/audio_playback_controller.h"
#include "features/thought_editor/media/media_availability.h"

namespace kestrova::media {

// "Audio unavailable", "Preparing audio..." while the duration is unknown, else the duration.
std::string audioPreviewStatusLine(const AudioPlaybackController& controller);
// The voice note card's status line: the error, the duration, "Preparing audio…" while loading,
// else why the file is not here (a full cloud, then the download's stage).
std::string audioCardStatusLine(const AudioPlaybackController& controller,
                                const std::optional<db::MediaAsset>& asset,
                                const MediaDownloadState& download);
// What stands at the right of the card's header.
enum class AudioCardControl { play, retry, progress };
AudioCardControl audioCardControl(const AudioPlaybackController& controller,
                                  const MediaDownloadState& download);
// The slider: its maximum (at least 1) and its value (0 unless seekable).
struct AudioSliderValues {
    double maximum = 1;
    double value = 0;
    bool enabled = false;
};
AudioSliderValues audioSliderValues(const AudioPlaybackController& controller);

}  // namespace kestrova::media
