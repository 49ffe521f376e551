// The language state of one code block on screen: a stored language wins; without one, the
// language is detected from the text 400 ms after its last change, once per distinct text, one
// grammar per idle turn of the main loop so typing and drawing go first. Detection results live
// here only and are never written to the document. Main thread only.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/timer.h"
#include "features/thought_editor/code/logic/language_detection_job.h"

namespace kestrova::thought_editor::code {

class CodeBlockLanguageState {
  public:
    static constexpr std::chrono::milliseconds kDetectionDelay{400};

    explicit CodeBlockLanguageState(DetectionJobFactory detection,
                                    std::chrono::milliseconds delay = kDetectionDelay);
    ~CodeBlockLanguageState();
    CodeBlockLanguageState(const CodeBlockLanguageState&) = delete;
    CodeBlockLanguageState& operator=(const CodeBlockLanguageState&) = delete;

    // On every build of the block: the language to colour with. Without a stored language this
    // schedules detection of `text` (unless that text was detected already or is pending).
    std::optional<std::string> effectiveLanguage(const std::optional<std::string>& stored,
                                                 const std::string& text);

    std::optional<std::string> detected() const { return detected_; }
    // Waiting for the pause to end, or detecting.
    bool detectionPending() const { return timer_.isActive() || job_ != nullptr; }

    // "Auto" chosen again: forget which text was detected, so the next build detects anew.
    void restartDetection();

    // Runs when a detection changed the detected language.
    void setOnDetectedChanged(std::function<void()> callback) {
        onDetectedChanged_ = std::move(callback);
    }

  private:
    class IdleSteps;
    void schedule(const std::string& text);
    void startJob();
    void finishJob();

    DetectionJobFactory detection_;
    std::chrono::milliseconds delay_;
    Timer timer_;
    std::unique_ptr<IdleSteps> steps_;
    std::unique_ptr<LanguageDetectionJob> job_;
    std::optional<std::string> pendingText_;  // waiting or being detected
    std::optional<std::string> lastDetectedText_;
    std::optional<std::string> detected_;
    std::function<void()> onDetectedChanged_;
};

}  // namespace kestrova::thought_editor::code
