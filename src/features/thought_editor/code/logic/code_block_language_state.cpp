#include "features/thought_editor/code/logic/code_block_language_state.h"

namespace kestrova::thought_editor::code {

CodeBlockLanguageState::CodeBlockLanguageState(Detector detector, std::chrono::milliseconds delay)
    : detector_(std::move(detector)), delay_(delay) {}

std::optional<std::string> CodeBlockLanguageState::effectiveLanguage(
    const std::optional<std::string>& stored, const std::string& text) {
    if (stored)
        return stored;
    schedule(text);
    return detected_;
}

void CodeBlockLanguageState::schedule(const std::string& text) {
    if (lastDetectedText_ == text)
        return;
    // A rebuild with the text already waiting keeps its timer: only a change restarts the pause.
    if (timer_.isActive() && pendingText_ == text)
        return;
    timer_.cancel();
    pendingText_ = text;
    timer_ = Timer::oneShot(delay_, [this] {
        // The timer dies with this object, so `this` is alive whenever it fires.
        std::string ran = std::move(*pendingText_);
        pendingText_.reset();
        std::optional<std::string> result = detector_ ? detector_(ran) : std::nullopt;
        lastDetectedText_ = std::move(ran);
        if (result != detected_) {
            detected_ = std::move(result);
            if (onDetectedChanged_)
                onDetectedChanged_();
        }
    });
}

void CodeBlockLanguageState::restartDetection() {
    lastDetectedText_.reset();
}

}  // namespace kestrova::thought_editor::code
