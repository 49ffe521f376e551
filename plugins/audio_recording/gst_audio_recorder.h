// The audio recorder over GStreamer: capture from a source element through a level meter into
// an encoded file (AAC in MPEG-4 where the encoder is installed, else Opus in Ogg, else WAV).
// The bus is watched on the main loop, so every answer and level reading arrives there.
#pragma once

#include "audio_recording/recording_pipeline.h"
#include "engine/plugins/audio_recording.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kestrova::platform::plugin {

class GstAudioRecorder final : public AudioRecorder {
  public:
    struct Options {
        // The capture element by factory name; "audiotestsrc" records a tone without hardware.
        std::string sourceElement = "autoaudiosrc";
        // How long `stop` waits for the file to be finished before it gives up.
        std::chrono::milliseconds finishTimeLimit{5000};
        // How long `start` waits for the first sound from the input before it gives up.
        std::chrono::milliseconds startTimeLimit{5000};
    };

    GstAudioRecorder() : GstAudioRecorder(Options{}) {}
    explicit GstAudioRecorder(Options options);
    ~GstAudioRecorder() override;
    GstAudioRecorder(const GstAudioRecorder&) = delete;
    GstAudioRecorder& operator=(const GstAudioRecorder&) = delete;

    void hasPermission(std::function<void(bool)> callback) override;
    void checkAvailability(std::function<void(AudioAvailability)> callback) override;
    std::vector<AudioContainer> supportedContainers() const override { return containers(); }

    void start(RecordingConfig config, StartCallback callback) override;
    void pause(StatusCallback callback) override;
    void resume(StatusCallback callback) override;
    void stop(StopCallback callback) override;
    void cancel(StatusCallback callback) override;
    RecorderState state() const override;

    Subscription onLevel(std::chrono::milliseconds interval, LevelListener listener) override;

  private:
    enum class Phase { idle, starting, recording, paused, finishing };
    struct LevelSubscriptions {
        std::uint64_t nextId = 1;
        std::map<std::uint64_t, std::pair<std::chrono::milliseconds, LevelListener>> byId;
    };
    struct Availability;

    static gboolean onBusMessage(GstBus*, GstMessage* message, gpointer self);
    void handleError(GstMessage* message);
    void handleLevel(const GstStructure* structure);
    void handleStarted();
    void finishStopped();
    void teardown();
    void applyLevelInterval();
    void armTimeLimit(std::chrono::milliseconds limit, PlatformError error);
    PlatformStatus setPipelineState(GstState target, const char* what);
    const std::vector<AudioContainer>& containers() const;

    Options options_;
    mutable std::optional<std::vector<AudioContainer>> containers_;  // known once GStreamer runs
    Phase phase_ = Phase::idle;
    std::shared_ptr<RecordingPipeline> pipeline_;
    guint busWatch_ = 0;
    guint timeout_ = 0;  // the time limit of starting or of finishing
    RecordingStarted started_;
    StartCallback startCallback_;
    StopCallback stopCallback_;
    double maxLevel_ = -160.0;
    std::shared_ptr<LevelSubscriptions> levels_ = std::make_shared<LevelSubscriptions>();
    std::shared_ptr<Availability> availability_;
    std::jthread availabilityWorker_;
};

}  // namespace kestrova::platform::plugin
