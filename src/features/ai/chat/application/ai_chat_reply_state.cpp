/*
 * Measures how long each step of a turn took, counting from the clock's reading at construction,
 * and joins the steps into one line of text.
 */
#include "features/ai/chat/application/ai_chat_reply_state.h"

namespace kestrova::ai {

AiTurnTimeline::AiTurnTimeline(std::shared_ptr<TimerSource> clock)
    : clock_(std::move(clock)), start_(clock_->now()) {}

std::int64_t AiTurnTimeline::elapsedMs() const {
    return (clock_->now() - start_).count();
}

void AiTurnTimeline::mark(std::string label) {
    const std::int64_t elapsed = elapsedMs();
    // Stores the time since the previous mark, not since the start: marks at 3 ms and 15 ms give
    // entries of 3 and 12.
    entries_.emplace_back(std::move(label), elapsed - lastMark_);
    lastMark_ = elapsed;
}

std::string AiTurnTimeline::summary() const {
    std::string text;
    for (const auto& [label, ms] : entries_) {
        if (!text.empty()) {
            text += " · ";
        }
        text += label + " " + std::to_string(ms) + "ms";
    }
    return text;
}

}  // namespace kestrova::ai
