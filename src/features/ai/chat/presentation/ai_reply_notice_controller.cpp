/*
 * Keeps at most one reply notice in the overlay and times its life there. The controller remembers
 * the current entry and its conversation, and late callbacks are matched against that entry. The
 * host logic moves one way, from waiting to leaving to dismissed, whether the timer, a call to
 * leave() or a swipe starts it. Its onDismissed hook runs at most once.
 */
#include "features/ai/chat/presentation/ai_reply_notice_controller.h"

#include <utility>

namespace kestrova::ai {

void AiReplyNoticeController::show(AiReplyNotice notice, std::function<void()> open) {
    if (!overlay_) {
        return;
    }
    remove();
    // Callbacks of an older entry find another current entry and leave it alone.
    auto self = this;
    // The id is known only after insert() returns, so both callbacks share this box and it is
    // filled afterwards.
    auto entryId = std::make_shared<AiReplyNoticeOverlay::Entry>(0);
    const std::string conversation = notice.conversationId;
    const auto entry = overlay_->insert(
        notice,
        [self, entryId, open = std::move(open)] {
            // Removing the entry may destroy this callback: keep what it needs first.
            const auto action = open;
            if (self->entry_ == *entryId) {
                self->remove();
            }
            if (action) {
                action();
            }
        },
        [self, entryId] {
            if (self->entry_ == *entryId) {
                self->remove();
            }
        });
    *entryId = entry;
    entry_ = entry;
    conversationId_ = conversation;
}

void AiReplyNoticeController::dismissFor(const std::string& conversationId) {
    if (!entry_ || conversationId_ != conversationId || !overlay_) {
        return;
    }
    // On true the entry stays current until its dismissed callback removes it; on false no
    // animation will end, so it is removed here.
    if (!overlay_->leave(*entry_)) {
        remove();
    }
}

void AiReplyNoticeController::remove() {
    // Cleared before the overlay is called, so a callback fired by the removal finds no current
    // entry and does not remove it twice.
    const auto entry = std::exchange(entry_, std::nullopt);
    conversationId_.reset();
    if (entry && overlay_) {
        overlay_->remove(*entry);
    }
}

AiReplyNoticeHostLogic::AiReplyNoticeHostLogic(std::shared_ptr<TimerSource> timers, Hooks hooks)
    : timers_(std::move(timers)), hooks_(std::move(hooks)) {}

void AiReplyNoticeHostLogic::start() {
    schedule();
}

void AiReplyNoticeHostLogic::schedule() {
    timer_.cancel();
    // Each restart gives the full time again: hovered at 5 s and left at 6 s, the notice goes at
    // 13 s. Releasing a press while still hovered starts nothing.
    if (pressed_ || hovered_ || leaving_) {
        return;
    }
    timer_.start(timers_->oneShot(kAutoDismiss, [this, alive = alive_] {
        if (*alive) {
            timer_.clear();
            leave();
        }
    }));
}

void AiReplyNoticeHostLogic::setHovered(bool hovered) {
    if (hovered == hovered_) {
        return;
    }
    hovered_ = hovered;
    if (hovered) {
        timer_.cancel();
    } else {
        schedule();
    }
}

void AiReplyNoticeHostLogic::setPressed(bool pressed) {
    if (pressed == pressed_) {
        return;
    }
    pressed_ = pressed;
    if (pressed) {
        timer_.cancel();
    } else {
        schedule();
    }
}

void AiReplyNoticeHostLogic::leave() {
    if (leaving_) {
        return;
    }
    // Set before the exit runs, so a hover or press that ends during the animation cannot restart
    // the timer.
    leaving_ = true;
    timer_.cancel();
    auto finish = [this, alive = alive_] {
        // The exit may end after this object is gone, so the shared flag is read before any
        // member. dismissed_ covers a swipe that completed during the animation.
        if (*alive && !dismissed_) {
            dismissed_ = true;
            if (hooks_.onDismissed) {
                hooks_.onDismissed();
            }
        }
    };
    const bool reduced = hooks_.reducedMotion && hooks_.reducedMotion();
    if (!reduced && hooks_.runExit) {
        hooks_.runExit(std::move(finish));
    } else {
        finish();
    }
}

void AiReplyNoticeHostLogic::swipeCompleted() {
    leaving_ = true;
    timer_.cancel();
    if (!dismissed_) {
        dismissed_ = true;
        if (hooks_.onDismissed) {
            hooks_.onDismissed();
        }
    }
}

}  // namespace kestrova::ai
