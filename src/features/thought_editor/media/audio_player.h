// AudioPlayer: what the playback controller needs of an audio player (set a source and wait until
// it is loaded, play, pause, stop, seek, and events of state, duration, position and errors).
// GStreamer implements it; tests hand the controller a scripted one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/task.h"

namespace kestrova::media {

enum class AudioProcessingState { idle, loading, buffering, ready, completed };

struct AudioPlayerState {
    bool playing = false;
    AudioProcessingState processing = AudioProcessingState::idle;
    bool operator==(const AudioPlayerState&) const = default;
};

// Where a recording plays from: a path on this device, or an address (web, data).
struct ResolvedAudioPlaybackSource {
    std::string location;
    bool isFilePath = true;
    bool operator==(const ResolvedAudioPlaybackSource&) const = default;
};

struct AudioPlayerEvents {
    std::function<void(AudioPlayerState)> onState;
    std::function<void(std::optional<std::int64_t> durationMs)> onDuration;
    std::function<void(std::int64_t positionMs)> onPosition;
    std::function<void(const std::string& message)> onError;
};

class AudioPlayer {
  public:
    virtual ~AudioPlayer() = default;
    // Each completes once the player has loaded the source, and throws when it cannot.
    virtual Task<void> setFilePath(std::string path) = 0;
    virtual Task<void> setUrl(std::string address) = 0;
    virtual Task<void> play() = 0;
    virtual Task<void> pause() = 0;
    virtual Task<void> stop() = 0;
    virtual Task<void> seek(std::int64_t positionMs) = 0;
    virtual AudioPlayerState state() const = 0;
    virtual std::optional<std::int64_t> durationMs() const = 0;
    virtual std::int64_t positionMs() const = 0;
    // Replaces the listeners; empty events unsubscribe.
    virtual void subscribe(AudioPlayerEvents events) = 0;
};

// The GStreamer player (playbin, audio only); never null.
std::unique_ptr<AudioPlayer> makeGstAudioPlayer();

}  // namespace kestrova::media
