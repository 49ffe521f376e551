// The language state of one code block on screen: a stored language wins; without one, the
// language is detected from the text 400 ms after its last change, once per distinct text.
// Detection results live here only and are never written to the document. Main thread only.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "core/async/timer.h"

namespace kestrova::thought_editor::code {

class CodeBlockLanguageState {
  public:
    using Detector = std::function<std::optional<std::string>(const std::string& text)>;
    static constexpr std::chrono::milliseconds kDetectionDelay{400};

    explicit CodeBlockLanguageState(Detector detector,
                                    std::chrono::milliseconds delay = kDetectionDelay);

    // On every build of the block: the language to colour with. Without a stored language this
    // schedules detection of `text` (unless that text was detected already or is pending).
    std::optional<std::string> effectiveLanguage(const std::optional<std::string>& stored,
                                                 const std::string& text);

    std::optional<std::string> detected() const { return detected_; }
    bool detectionPending() const { return timer_.isActive(); }

    // "Auto" chosen again: forget which text was detected, so the next build detects anew.
    void restartDetection();

    // Runs when a detection changed the detected language.
    void setOnDetectedChanged(std::function<void()> callback) {
        onDetectedChanged_ = std::move(callback);
    }

  private:
    void schedule(const std::string& text);

    Detector detector_;
    std::chrono::milliseconds delay_;
    Timer timer_;
    std::optional<std::string> pendingText_;
    std::optional<std::string> lastDetectedText_;
    std::optional<std::string> detected_;
    std::function<void()> onDetectedChanged_;
};

}  // namespace kestrova::thought_editor::code
