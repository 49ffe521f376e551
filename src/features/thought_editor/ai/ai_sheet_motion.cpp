/*
 * Moves the AI sheet and its edge glow by the elapsed seconds the caller passes in; no clock is
 * read here. animateTo sets up a slide and tick carries it forward, while a drag drops the slide
 * and writes the same position directly. A drag that is cancelled, or ends without closing, hands
 * the position back to animateTo. The glow is split the same way: update aims its animations at
 * the current inputs and tick advances them.
 */
#include "features/thought_editor/ai/ai_sheet_motion.h"

#include <algorithm>
#include <cmath>

#include "design/motion/easing.h"

namespace kestrova::thought_editor {

void ThoughtAiSheetMotion::animateTo(double target, bool reducedMotion) {
    target = std::clamp(target, 0.0, 1.0);
    if (reducedMotion || std::fabs(target - position_) < 1e-9) {
        position_ = target;
        target_.reset();
        return;
    }
    from_ = position_;
    target_ = target;
    elapsed_ = 0;
    // The time shrinks with the distance: from 1 to 0.5 the slide takes 0.11 s.
    runSeconds_ = kSlideSeconds * std::fabs(target - position_);
}

bool ThoughtAiSheetMotion::tick(double seconds) {
    if (!target_) {
        return false;
    }
    elapsed_ += seconds;
    const double t = runSeconds_ > 0 ? std::clamp(elapsed_ / runSeconds_, 0.0, 1.0) : 1.0;
    // Closing runs the same curve backwards, so the sheet leaves as it arrived.
    const double eased = *target_ > from_ ? design::curves::easeOutCubic(t)
                                          : 1 - design::curves::easeOutCubic(1 - t);
    position_ = from_ + (*target_ - from_) * eased;
    if (t >= 1) {
        position_ = *target_;
        target_.reset();
    }
    return true;
}

void ThoughtAiSheetMotion::dragStart() {
    dragOffset_ = 0;
    // Without a target, tick does nothing, so a slide in progress cannot pull against the drag.
    target_.reset();
}

void ThoughtAiSheetMotion::dragUpdate(double dx, double windowWidth) {
    dragOffset_ += dx;
    const double span = kWidthFraction * std::max(windowWidth, 1.0);
    // Measured from fully open: in a 1000 px window the span is 940, so a drag of 94 gives 0.9.
    // Dragging left stays at 1, but the offset still counts and has to be dragged back first.
    position_ = std::clamp(1 - dragOffset_ / span, 0.0, 1.0);
}

// On true the position stays where the drag left it, and the caller has to run the closing slide.
bool ThoughtAiSheetMotion::dragEnd(double velocityX, bool reducedMotion) {
    if (dragOffset_ > kCloseDistance || velocityX > kCloseSpeed) {
        return true;
    }
    animateTo(1, reducedMotion);
    return false;
}

void ThoughtAiSheetMotion::dragCancel(bool reducedMotion) {
    animateTo(1, reducedMotion);
}

double ThoughtAiSheetMotion::sheetShift(double sheetWidth, bool reducedMotion) const {
    return reducedMotion ? 0 : (1 - position_) * sheetWidth;
}

bool ThoughtAiReporter::take(const ThoughtAiReport& report, bool open) {
    // A report refused while closed is not remembered, so it can still go out once the sheet is
    // open.
    if (!open || last_ == report) {
        return false;
    }
    last_ = report;
    return true;
}

std::optional<std::string> thoughtAiGlowLabel(bool open, bool working, bool unread) {
    if (open) {
        return std::nullopt;
    }
    if (working) {
        return "AI is working";
    }
    if (unread) {
        return "New AI answer";
    }
    return "Press Ctrl+J for AI";
}

AiEdgeGlowMotion::AiEdgeGlowMotion() = default;

void AiEdgeGlowMotion::update(bool working, bool hasNewAnswer, bool reducedMotion) {
    // An answer that arrives during work rests only when the work ends, which is also when its
    // arrival plays.
    const bool resting = hasNewAnswer && !working;
    if (!synced_) {
        synced_ = true;
        working_.setValue(working ? 1 : 0);
        resting_.setValue(resting ? 1 : 0);
    } else {
        const bool wasResting = hadNewAnswer_ && !wasWorking_;
        // A new answer settles in when it follows work or a state without an answer.
        if (resting && !wasResting && (wasWorking_ || !hadNewAnswer_) && !reducedMotion) {
            arrival_.forward(0.0);
        }
        working_.setDuration(working ? 0.42 : 0.2);
        working ? working_.forward() : working_.reverse();
        resting_.setDuration(resting ? 0.26 : 0.18);
        resting ? resting_.forward() : resting_.reverse();
    }
    // Work ending does not stop the loop here; tick does that after the fade-out.
    if (working) {
        design::AppMotion::breathe(loop_, reducedMotion);
    }
    wasWorking_ = working;
    hadNewAnswer_ = hasNewAnswer;
}

bool AiEdgeGlowMotion::tick(double seconds) {
    // The |= does not short-circuit, so all four animations advance in every frame.
    bool changed = false;
    changed |= working_.tick(seconds);
    changed |= resting_.tick(seconds);
    changed |= arrival_.tick(seconds);
    changed |= loop_.tick(seconds);
    // The loop stops once the working layer has faded out completely.
    if (working_.value() <= 0 && !working_.isAnimating() && loop_.isAnimating()) {
        loop_.stop();
    }
    return changed;
}

bool AiEdgeGlowMotion::animating() const {
    return loop_.isAnimating() || working_.isAnimating() || resting_.isAnimating() ||
           arrival_.isAnimating();
}

}  // namespace kestrova::thought_editor
