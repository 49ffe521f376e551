// Microphone capture to a file, with live input levels. One recording at a time; every answer
// arrives on the main loop.
#pragma once

#include "engine/plugins/platform_types.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::platform {

// The file formats the recorder can write, in order of preference.
enum class AudioContainer {
    m4a,  // AAC-LC in MPEG-4, "audio/mp4"
    ogg,  // Opus in Ogg, "audio/ogg"
    wav,  // 16-bit PCM, "audio/wav"
};

inline const char* audioContainerExtension(AudioContainer c) {
    switch (c) {
        case AudioContainer::m4a:
            return "m4a";
        case AudioContainer::ogg:
            return "ogg";
        case AudioContainer::wav:
            return "wav";
    }
    return "";
}

inline const char* audioContainerMimeType(AudioContainer c) {
    switch (c) {
        case AudioContainer::m4a:
            return "audio/mp4";
        case AudioContainer::ogg:
            return "audio/ogg";
        case AudioContainer::wav:
            return "audio/wav";
    }
    return "";
}

struct RecordingConfig {
    // Where to write. When the recorder has to fall back to another container than the path's
    // extension names, the extension is replaced and `RecordingStarted::path` says so.
    std::string path;
    int bitRate = 128000;
    int sampleRate = 44100;
    int channels = 1;
};

struct RecordingStarted {
    std::string path;  // the file actually written
    AudioContainer container = AudioContainer::m4a;
};

// One input level reading, in dBFS (0 is full scale, silence is very negative).
struct AudioLevel {
    double current = -160.0;
    double max = -160.0;  // the highest `current` of this recording so far
};

enum class RecorderState { idle, recording, paused };

struct AudioAvailability {
    bool available = false;
    std::string reason;  // why not, when not
};

class AudioRecorder {
  public:
    static constexpr const char* kServiceName = "kestrova.platform.audio_recording";

    using StatusCallback = std::function<void(PlatformStatus)>;
    using StartCallback = std::function<void(PlatformResult<RecordingStarted>)>;
    // The finished file's path; none when nothing was recording.
    using StopCallback = std::function<void(PlatformResult<std::optional<std::string>>)>;
    using LevelListener = std::function<void(AudioLevel)>;

    virtual ~AudioRecorder() = default;

    // The desktop has no microphone permission to ask for: always true.
    virtual void hasPermission(std::function<void(bool)> callback) = 0;
    // Whether an audio input exists to record from.
    virtual void checkAvailability(std::function<void(AudioAvailability)> callback) = 0;
    // The containers this machine can write, best first.
    virtual std::vector<AudioContainer> supportedContainers() const = 0;

    // Errors: "busy" while a recording runs, "invalid_argument" for a bad config, "unavailable"
    // when no encoder or input exists, "platform" when the capture fails to start.
    virtual void start(RecordingConfig config, StartCallback callback) = 0;
    virtual void pause(StatusCallback callback) = 0;
    virtual void resume(StatusCallback callback) = 0;
    // Finishes the file (a paused recording too) and answers its path.
    virtual void stop(StopCallback callback) = 0;
    // Stops and deletes the unfinished file.
    virtual void cancel(StatusCallback callback) = 0;
    virtual RecorderState state() const = 0;

    // Level readings about every `interval` while recording.
    virtual Subscription onLevel(std::chrono::milliseconds interval, LevelListener listener) = 0;
};

}  // namespace kestrova::platform
