// AudioPlaybackController: the one playback controller behind the audio block and the audio
// preview. It loads a source that its user resolves, plays, pauses and seeks, and tells its
// listeners after every change. Loads are numbered: a newer load or disposal makes every pending
// step of an older one end without effect, and source changes never overlap.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/task.h"
#include "features/thought_editor/media/audio_player.h"

namespace kestrova::media {

using AudioSourceResolver = std::function<Task<std::optional<ResolvedAudioPlaybackSource>>()>;

class AudioPlaybackController {
  public:
    // Default: a GStreamer player.
    explicit AudioPlaybackController(std::unique_ptr<AudioPlayer> player = nullptr);
    ~AudioPlaybackController();
    AudioPlaybackController(const AudioPlaybackController&) = delete;
    AudioPlaybackController& operator=(const AudioPlaybackController&) = delete;

    // Completes when the new source is set, or the load failed or was superseded.
    Task<void> load(AudioSourceResolver resolver);
    Task<void> togglePlayback();
    Task<void> seekToMilliseconds(double milliseconds);
    void dispose();

    AudioPlayerState playerState() const;
    bool isBusy() const;
    bool isReady() const;
    std::int64_t durationMs() const;
    std::int64_t positionMs() const;
    bool canSeek() const;
    bool isUnavailable() const;
    bool isLoading() const;
    bool isDisposed() const;
    const std::optional<ResolvedAudioPlaybackSource>& source() const;
    const std::optional<std::string>& error() const;

    // Called after every change, until disposal.
    void setOnChange(std::function<void()> onChange);

    struct Core;

  private:
    std::shared_ptr<Core> core_;
};

}  // namespace kestrova::media
