/*
 * Derives what an audio preview or card displays, namely a status line, a control and slider
 * values, from the playback controller and the state of the download. Nothing is stored here, so
 * callers ask again after a change. Playback facts come first, and the download stage matters only
 * once the controller has no source to offer.
 */
#include "features/thought_editor/media/audio_status.h"

#include <algorithm>
#include <cmath>

#include "core/text/whitespace.h"
#include "features/thought_editor/media/attachment_labels.h"

namespace kestrova::media {

std::string audioPreviewStatusLine(const AudioPlaybackController& controller) {
    if (controller.isUnavailable()) {
        return "Audio unavailable";
    }
    // Zero covers both a running load and a loaded source whose length is not known yet.
    if (controller.durationMs() == 0) {
        return "Preparing audio...";
    }
    return formatPlaybackDuration(controller.durationMs());
}

std::string audioCardStatusLine(const AudioPlaybackController& controller,
                                const std::optional<db::MediaAsset>& asset,
                                const MediaDownloadState& download) {
    // The order decides: an error hides a known duration, and a known duration hides the download
    // state, which says nothing useful once the audio can play.
    if (controller.error()) {
        return "Audio unavailable";
    }
    if (controller.durationMs() > 0) {
        return formatPlaybackDuration(controller.durationMs());
    }
    if (controller.isLoading() || controller.source()) {
        return "Preparing audio…";
    }
    // Tested before the download stage, so this reason replaces whatever the stage would have
    // said.
    if (asset && asset->unavailableReason &&
        text::trim(*asset->unavailableReason) == "cloud_storage_full") {
        return "Not enough sync storage";
    }
    switch (download.stage) {
        case MediaDownloadStage::idle:
            return "Audio unavailable";
        case MediaDownloadStage::queued:
            return "Downloading…";
        case MediaDownloadStage::downloading:
            if (const auto fraction = download.fraction()) {
                // Rounded to a whole percent: a fraction of 0.456 shows as 46%. Without a fraction
                // the plain text below is used.
                return "Downloading… " + std::to_string(std::lround(*fraction * 100)) + "%";
            }
            return "Downloading…";
        case MediaDownloadStage::failed:
            return "Download failed";
        case MediaDownloadStage::awaitingUpload:
            return "Waiting on another device";
        case MediaDownloadStage::unavailable:
            return "Not in your cloud";
        case MediaDownloadStage::blocked:
            return "Can't download here";
    }
    return "Audio unavailable";
}

AudioCardControl audioCardControl(const AudioPlaybackController& controller,
                                  const MediaDownloadState& download) {
    if (controller.source()) {
        return AudioCardControl::play;
    }
    switch (download.stage) {
        case MediaDownloadStage::failed:
        case MediaDownloadStage::blocked:
        case MediaDownloadStage::awaitingUpload:
            // With a playback error present the card offers play instead of a retry of the
            // download.
            return controller.error() ? AudioCardControl::play : AudioCardControl::retry;
        case MediaDownloadStage::queued:
        case MediaDownloadStage::downloading:
            return AudioCardControl::progress;
        // Takes in idle and unavailable, where there is neither a transfer to show nor a failed
        // one to repeat.
        default:
            return AudioCardControl::play;
    }
}

AudioSliderValues audioSliderValues(const AudioPlaybackController& controller) {
    AudioSliderValues values;
    const auto duration = controller.durationMs();
    // At least 1, so the slider range is never empty: an unknown duration gives a maximum of 1
    // with the slider disabled.
    values.maximum = static_cast<double>(std::max<std::int64_t>(1, duration));
    values.enabled = controller.canSeek();
    if (values.enabled) {
        // Set only when seeking is possible; otherwise the value keeps its default. The clamp
        // holds it within the duration read above, even if the controller has since moved on.
        values.value =
            static_cast<double>(std::clamp<std::int64_t>(controller.positionMs(), 0, duration));
    }
    return values;
}

}  // namespace kestrova::media
