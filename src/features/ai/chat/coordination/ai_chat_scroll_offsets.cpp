/*
 * Remembers where each conversation's list was left and brings the list back there, or keeps it at
 * the newest message when nothing is remembered. View reports set pending state, and the work is
 * put off to the frame scheduler: restoring repeats over several frames while the list grows,
 * following and storing are queued once at a time. Callbacks hold a shared alive flag, so one that
 * runs after destruction does nothing. Offsets pass from the memory to the shared store under
 * trimmed ids.
 */
#include "features/ai/chat/coordination/ai_chat_scroll_offsets.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kestrova::ai {
namespace {

// " a1 " and "a1" name the same entry; a missing or blank id gives none, which the store functions
// treat as nothing to do.
std::optional<std::string> trimmedId(const std::optional<std::string>& id) {
    if (!id) {
        return std::nullopt;
    }
    const auto first = id->find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return std::nullopt;
    }
    const auto last = id->find_last_not_of(" \t\r\n");
    return id->substr(first, last - first + 1);
}

}  // namespace

std::optional<double> AiChatScrollOffsets::offsetOf(const std::optional<std::string>& id) const {
    const auto key = trimmedId(id);
    if (!key) {
        return std::nullopt;
    }
    const auto it = offsets_.find(*key);
    return it == offsets_.end() ? std::nullopt : std::optional<double>(it->second);
}

// NaN and infinite offsets are dropped and negative ones become 0. A move under half a pixel is
// ignored: with 100 stored, 100.4 changes nothing and 100.5 is written.
void AiChatScrollOffsets::remember(const std::optional<std::string>& id, double offset) {
    const auto key = trimmedId(id);
    if (!key || !std::isfinite(offset)) {
        return;
    }
    offset = std::max(0.0, offset);
    if (const auto it = offsets_.find(*key);
        it != offsets_.end() && std::abs(it->second - offset) < 0.5) {
        return;
    }
    offsets_[*key] = offset;
}

void AiChatScrollOffsets::forget(const std::optional<std::string>& id) {
    if (const auto key = trimmedId(id)) {
        offsets_.erase(*key);
    }
}

AiChatScrollMemory::AiChatScrollMemory(std::shared_ptr<AiChatScrollOffsets> offsets,
                                       AiChatScrollPosition& position, FrameScheduler afterFrame,
                                       std::optional<std::string> conversationId)
    : offsets_(std::move(offsets)),
      position_(position),
      afterFrame_(std::move(afterFrame)),
      id_(trimmedId(conversationId)) {
    const auto saved = offsets_->offsetOf(id_);
    followEnd_ = !saved;
    target_ = saved.value_or(0);
    startRestore();
    scheduleFollow();
}

AiChatScrollMemory::~AiChatScrollMemory() {
    *alive_ = false;
    // A store queued for the next frame can no longer run once the flag is false, so the pending
    // offset is written now.
    store(id_);
}

void AiChatScrollMemory::setConversation(std::optional<std::string> conversationId) {
    auto next = trimmedId(conversationId);
    if (next == id_) {
        return;
    }
    // Must come before the id changes, or the pending offset would be filed under the new
    // conversation.
    store(id_);
    id_ = std::move(next);
    const auto saved = offsets_->offsetOf(id_);
    followEnd_ = !saved;
    target_ = saved.value_or(0);
    // startRestore skips targets this close to the top, so the list, still at the old
    // conversation's place, is moved here.
    if (saved && *saved <= 0.5 && position_.hasExtents()) {
        jump(0);
    }
    startRestore();
    scheduleFollow();
}

void AiChatScrollMemory::startRestore() {
    restoring_ = !(target_ <= 0.5);  // a NaN target also restores
    if (!restoring_) {
        return;
    }
    afterFrame_([this, alive = alive_] {
        if (*alive) {
            restoreStep(kRestoreFrames);
        }
    });
}

// Goes as far as the list currently allows and tries again next frame. For target 900 with a
// maximum of 400 it jumps to 400; once the maximum is 1000 it jumps to 900 and ends. After
// kRestoreFrames tries it gives up where it is.
void AiChatScrollMemory::restoreStep(int attempts) {
    if (!restoring_) {
        return;
    }
    if (attempts <= 0) {
        restoring_ = false;
        return;
    }
    if (position_.hasExtents()) {
        const double max = position_.maxExtent();
        const double to = std::min(target_, max);
        if (std::abs(position_.offset() - to) > 0.5) {
            jump(to);
        }
        if (target_ <= max + 0.5) {
            restoring_ = false;
            return;
        }
    }
    afterFrame_([this, alive = alive_, attempts] {
        if (*alive) {
            restoreStep(attempts - 1);
        }
    });
}

// At most one follow callback is queued, however many content changes arrive within a frame.
void AiChatScrollMemory::scheduleFollow() {
    if (!followEnd_ || followScheduled_) {
        return;
    }
    followScheduled_ = true;
    afterFrame_([this, alive = alive_] {
        if (*alive) {
            followScheduled_ = false;
            followStep();
        }
    });
}

void AiChatScrollMemory::followStep() {
    if (!followEnd_) {
        return;
    }
    if (!position_.hasExtents()) {
        scheduleFollow();
        return;
    }
    // A user's scroll is not pulled back to the end.
    if ((!position_.userScrolling() || jumping_) &&
        std::abs(position_.offset() - position_.maxExtent()) > 0.5) {
        jump(position_.maxExtent());
    }
}

// Offsets caused by restoring or by own jumps are not the user's choice and are ignored. With a
// maximum of 1000 and a slack of 24, offset 976 counts as the end, so the entry is forgotten and
// following resumes; 975 is remembered.
void AiChatScrollMemory::offsetChanged() {
    if (restoring_ || jumping_ || !position_.hasExtents()) {
        return;
    }
    const bool atEnd = position_.offset() >= position_.maxExtent() - kAtEndSlack;
    followEnd_ = atEnd;
    pendingForget_ = atEnd;
    pendingOffset_ = atEnd ? std::nullopt : std::optional<double>(position_.offset());
    scheduleStore();
}

void AiChatScrollMemory::userScrollStarted() {
    // Restore callbacks still queued see this flag and stop, so they do not fight the user.
    restoring_ = false;
}

void AiChatScrollMemory::metricsChanged() {
    scheduleFollow();
}

// Several offset changes in one frame lead to one write, of the latest pending value.
void AiChatScrollMemory::scheduleStore() {
    if (storeScheduled_) {
        return;
    }
    storeScheduled_ = true;
    afterFrame_([this, alive = alive_] {
        if (*alive) {
            storeScheduled_ = false;
            store(id_);
        }
    });
}

void AiChatScrollMemory::store(const std::optional<std::string>& id) {
    // Both pending values are cleared even when there is no id, so they cannot leak into a later
    // conversation.
    const auto offset = std::exchange(pendingOffset_, std::nullopt);
    const bool forget = std::exchange(pendingForget_, false);
    if ((!offset && !forget) || !id) {
        return;
    }
    if (offset) {
        offsets_->remember(id, *offset);
    } else {
        offsets_->forget(id);
    }
}

// The flag is up while jumpTo runs, so an offset report made during the call is ignored. It is
// lowered on an exception too, or later user scrolls would be ignored.
void AiChatScrollMemory::jump(double offset) {
    jumping_ = true;
    try {
        position_.jumpTo(offset);
    } catch (...) {
        jumping_ = false;
        throw;
    }
    jumping_ = false;
}

}  // namespace kestrova::ai
