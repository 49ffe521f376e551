#include "features/thought_editor/media/audio_status.h"

#include <algorithm>

#include "features/thought_editor/media/attachment_labels.h"

namespace kestrova::media {

std::string audioPreviewStatusLine(const AudioPlaybackController& controller) {
    if (controller.isUnavailable()) {
        return "Audio unavailable";
    }
    if (controller.durationMs() == 0) {
        return "Preparing audio...";
    }
    return formatPlaybackDuration(controller.durationMs());
}

std::string audioCardStatusLine(const AudioPlaybackController& controller,
                                const std::string& unavailable) {
    if (controller.error()) {
        return "Audio unavailable";
    }
    const auto duration = controller.durationMs();
    if (duration > 0) {
        const auto state = controller.playerState();
        const auto position = controller.positionMs();
        if (state.playing || state.processing == AudioProcessingState::completed || position > 0) {
            return formatPlaybackDuration(position) + " / " + formatPlaybackDuration(duration);
        }
        return formatPlaybackDuration(duration);
    }
    if (controller.isLoading() || controller.source()) {
        return "Preparing audio…";
    }
    return unavailable;
}

AudioSliderValues audioSliderValues(const AudioPlaybackController& controller) {
    AudioSliderValues values;
    const auto duration = controller.durationMs();
    values.maximum = static_cast<double>(std::max<std::int64_t>(1, duration));
    values.enabled = controller.canSeek();
    if (values.enabled) {
        values.value =
            static_cast<double>(std::clamp<std::int64_t>(controller.positionMs(), 0, duration));
    }
    return values;
}

}  // namespace kestrova::media
