// AudioPlaybackController: plays one audio file through GStreamer's playbin and reports state,
// duration and position on the main loop. One controller per audio block or preview.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

typedef struct _GstElement GstElement;

namespace kestrova::media {

enum class PlaybackState { stopped, playing, paused, completed };

class AudioPlaybackController {
  public:
    AudioPlaybackController();
    ~AudioPlaybackController();
    AudioPlaybackController(const AudioPlaybackController&) = delete;
    AudioPlaybackController& operator=(const AudioPlaybackController&) = delete;

    // A local file; an empty path clears the source.
    void setSource(const std::string& path);
    const std::optional<std::string>& source() const { return source_; }
    void play();
    void pause();
    void stop();
    void seek(std::int64_t positionMs);
    void togglePlayPause();

    PlaybackState state() const { return state_; }
    // A source is set and nothing failed.
    bool isReady() const { return playbin_ != nullptr && source_ && !error_; }
    bool canSeek() const { return isReady() && durationMs_ > 0; }
    bool isUnavailable() const { return error_.has_value() || !source_; }
    std::int64_t durationMs() const { return durationMs_; }
    // Within 0..duration.
    std::int64_t positionMs() const;
    const std::optional<std::string>& error() const { return error_; }

    // Called on the main loop after every change of state, duration, position or error.
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

  private:
    static int onBusMessage(void* bus, void* message, void* self);
    void notify();
    void startTicker();
    void stopTicker();
    void readDuration();

    GstElement* playbin_ = nullptr;
    unsigned busWatch_ = 0;
    unsigned ticker_ = 0;
    std::optional<std::string> source_;
    PlaybackState state_ = PlaybackState::stopped;
    std::int64_t durationMs_ = 0;
    std::optional<std::string> error_;
    std::function<void()> onChange_;
};

}  // namespace kestrova::media
