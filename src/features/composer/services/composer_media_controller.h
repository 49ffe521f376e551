// The composer's image and voice flows around the capture session: picking an image into a
// pending card, recording a voice note (levels, elapsed time, the size guard), and saving either
// through the media note save paths. It reports its state to the session, which lays out the
// composer and routes a submit with pending media back here.
//
// Recordings go to the user's private cache folder (0700, files 0600) and are removed once saved
// or discarded.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "core/async/timer.h"
#include "engine/plugins/audio_recording.h"
#include "features/composer/services/media_note_saver.h"
#include "features/composer/services/voice_note_transcription_service.h"
#include "features/home_screen/services/home_capture_session.h"

namespace kestrova::composer {

inline constexpr std::uint64_t kMaxAttachmentBytes = 52'428'800;  // 50 MiB
// A recording this large is stopped with a warning, so it still fits the attachment limit.
inline constexpr std::uint64_t kRecordingStopBytes = 50'331'648;  // 48 MiB

inline constexpr const char* kSaveOrDiscardImage = "Save or discard the current image first";
inline constexpr const char* kSaveOrDiscardVoice = "Save or discard the current voice note first";
inline constexpr const char* kCouldNotLoadImage = "Could not load image";
inline constexpr const char* kCouldNotSaveImage = "Could not save image note";
inline constexpr const char* kCouldNotSaveVoice = "Could not save voice note";
inline constexpr const char* kMicrophoneRequired =
    "Microphone permission is required for voice notes";
inline constexpr const char* kCouldNotStartRecording = "Could not start recording";
inline constexpr const char* kCouldNotFinishRecording = "Could not finish recording";
inline constexpr const char* kRecordingTimedOut = "Voice note recording timed out while finishing.";
inline constexpr const char* kFileTooLarge =
    "File Too Large: this file won't be synced, it's too large for your current plan";
inline constexpr const char* kRecordingNearLimit =
    "Recording stopped: voice notes can be at most 50 MB";

struct PickedImageFile {
    std::filesystem::path path;
    std::string name;
    std::optional<std::string> mimeType;
    std::uint64_t size = 0;
};

struct ImageSize {
    int width = 0;
    int height = 0;
};

struct VoiceLevel {
    std::chrono::milliseconds duration{0};
    std::vector<double> samples;
};

struct ComposerMediaPorts {
    MediaNoteDeps deps;
    std::shared_ptr<platform::AudioRecorder> recorder;  // null: recording cannot start
    VoiceNoteTranscriptionService transcription;
    // The platform picker; none when the user cancelled.
    std::function<Task<std::optional<PickedImageFile>>()> pickImage;
    // Decodes the first frame's size; none when the bytes are no image.
    std::function<std::optional<ImageSize>(const std::vector<std::uint8_t>&)> imageSize;
    std::function<void()> focusField;
    // The private folder recordings are written to (created 0700 when missing).
    std::function<std::filesystem::path()> recordingFolder;
    std::function<std::string()> locale;
};

class ComposerMediaController {
  public:
    ComposerMediaController(home::HomeCaptureSession& session, ComposerMediaPorts ports);
    ~ComposerMediaController();
    ComposerMediaController(const ComposerMediaController&) = delete;
    ComposerMediaController& operator=(const ComposerMediaController&) = delete;

    bool recording() const { return recording_; }
    bool voiceBusy() const { return voiceBusy_; }
    bool imageBusy() const { return imageBusy_; }
    const std::optional<PendingImageThought>& pendingImage() const { return image_; }
    const std::optional<PendingVoiceThought>& pendingVoice() const { return voice_; }
    const VoiceLevel& voiceLevel() const { return level_; }

    // Told after every change (besides the session's own notification).
    void setListener(std::function<void()> listener) { listener_ = std::move(listener); }

    Task<void> pickImage();
    void discardPendingImage();
    Task<void> toggleVoiceRecording();
    void discardPendingVoice();
    // The session's submit with pending media lands here.
    Task<void> save(std::string trimmedText);

    // One level reading while recording (also what the recorder's listener calls).
    void onLevel(double dbfs);

  private:
    Task<void> startRecording();
    Task<void> stopRecording(const char* notice);
    Task<void> saveImage(std::string text);
    Task<void> saveVoice(std::string text);
    void tick();
    void publish();
    void message(const std::string& text, bool error);
    void removeRecordingFile(const std::filesystem::path& file);

    home::HomeCaptureSession& session_;
    ComposerMediaPorts ports_;
    bool recording_ = false;
    bool voiceBusy_ = false;
    bool imageBusy_ = false;
    std::optional<PendingImageThought> image_;
    std::optional<PendingVoiceThought> voice_;
    VoiceLevel level_;
    std::filesystem::path recordingFile_;
    std::chrono::steady_clock::time_point recordingStartedAt_{};
    std::uint64_t transcriptionRevision_ = 0;
    std::uint64_t imageGeneration_ = 0;
    Timer ticker_;
    platform::Subscription levels_;
    std::function<void()> listener_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// <user cache>/app.kestrova/voice-notes, created with mode 0700.
std::filesystem::path privateRecordingFolder();

}  // namespace kestrova::composer
