// Transcription of a recorded voice note through native speech recognition on the channel
// "kestrova/voice_note_transcription". No recogniser answers on Linux: availability says so and
// a call fails with the channel's missing-handler error. Also the text helpers the voice flows
// share: the local path of a recording, a transcript's headline and its paragraphs.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/async/task.h"

namespace kestrova::composer {

inline constexpr const char* kTranscriptionChannel = "kestrova/voice_note_transcription";
inline constexpr const char* kTranscribeLocalFileMethod = "transcribeLocalFile";

struct VoiceNoteTranscriptionAvailability {
    bool isAvailable = false;
    std::string code;
    std::string message;
};

struct VoiceNoteTranscriptionSegment {
    std::string text;
    std::optional<double> startSeconds;
    std::optional<double> durationSeconds;
    std::optional<double> confidence;
    // Throws TranscriptionTypeError when a value has the wrong type.
    static VoiceNoteTranscriptionSegment fromMap(const nlohmann::json& map);
};

struct VoiceNoteTranscriptionResult {
    std::string text;  // trimmed; "" when the answer had none
    std::vector<VoiceNoteTranscriptionSegment> segments;
    std::optional<std::string> localeIdentifier;
    // Throws TranscriptionTypeError when a value has the wrong type.
    static VoiceNoteTranscriptionResult fromMap(const nlohmann::json& map);
};

// An answer whose values do not have the types the result format allows.
class TranscriptionTypeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A failure reported by the platform side (or by the call's own timeout and empty answer).
class TranscriptionPlatformError : public std::runtime_error {
  public:
    TranscriptionPlatformError(std::string code, const std::string& message)
        : std::runtime_error(message), code(std::move(code)) {}
    std::string code;
};

// Calls a method on the transcription channel and gives its answer (null when empty); throws
// TranscriptionPlatformError for errors the native side or the channel report.
using TranscriptionInvoker =
    std::function<Task<nlohmann::json>(std::string method, nlohmann::json arguments)>;

class VoiceNoteTranscriptionService {
  public:
    // Without an invoker every call fails as a channel nobody handles.
    explicit VoiceNoteTranscriptionService(
        TranscriptionInvoker invoker = {},
        std::chrono::milliseconds timeout = std::chrono::seconds(90));

    VoiceNoteTranscriptionAvailability checkAvailability(std::string_view localeIdentifier) const;
    Task<VoiceNoteTranscriptionResult> transcribeLocalFile(std::string filePath,
                                                           std::string localeIdentifier) const;

  private:
    TranscriptionInvoker invoker_;
    std::chrono::milliseconds timeout_;
};

std::optional<std::string> localTranscriptionPath(std::string_view path);
std::optional<std::string> transcriptHeadlineOf(std::string_view text);
std::vector<std::string> transcriptParagraphs(std::optional<std::string_view> text);

}  // namespace kestrova::composer
