/*
 * Tracks each landed block through its times and answers whether it is still highlighted. Typed
 * text is stamped as it is recorded and waits for startReveal; applied text is recorded without a
 * time and gets one from stampArrival. Highlighting is computed from the clock at each question,
 * so nothing fires when a window ends: callers ask hasActive and call prune to drop what has
 * expired.
 */
#include "features/ai/chat/providers/ai_landed_text.h"

#include <algorithm>

#include "core/text/whitespace.h"

namespace kestrova::ai {

const Provider<std::shared_ptr<AiLandedText>> aiLandedTextProvider(
    [](Ref&) { return std::make_shared<AiLandedText>(); }, {.name = "aiLandedTextProvider"});

AiLandedText::AiLandedText(std::function<std::int64_t()> clock) : clock_(std::move(clock)) {
    if (!clock_) {
        const auto started = std::chrono::steady_clock::now();
        clock_ = [started] {
            return std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::steady_clock::now() - started)
                .count();
        };
    }
}

int AiLandedText::addListener(std::function<void()> listener) {
    // Ids start at 1 and are not reused after a removal.
    listeners_[nextListener_] = std::move(listener);
    return nextListener_++;
}

void AiLandedText::removeListener(int id) {
    listeners_.erase(id);
}

void AiLandedText::notify() {
    // Iterating a copy lets a listener add or remove listeners while it runs; one removed during
    // the round is still called in it.
    const auto copy = listeners_;
    for (const auto& [id, listener] : copy) {
        listener();
    }
}

// The window that counts depends on the block's state, and its end is exclusive. A typed block
// that arrived at 0 stays lit until 7,100,000; revealed at 5,000,000, it goes dark at 5,600,000
// instead, because the reveal time takes over.
bool AiLandedText::isHighlighted(const AiLandedBlock& block, std::int64_t now) const {
    if (!block.arrivedAt) {
        return false;
    }
    if (block.applied) {
        return now - *block.arrivedAt < kAppliedWindowMicros;
    }
    if (block.revealedAt) {
        return now - *block.revealedAt < kRevealWindowMicros;
    }
    return now - *block.arrivedAt < kTypedWindowMicros;
}

void AiLandedText::recordTyped(std::int64_t thoughtId, const std::string& blockId,
                               std::string_view text) {
    auto& list = blocks_[thoughtId];
    // Dropping waiting blocks along with the same node's old entry leaves at most one waiting
    // block per note, the newest.
    std::erase_if(list, [&](const AiLandedBlock& b) { return b.nodeId == blockId || b.waiting; });
    list.push_back({.text = std::string(text::trim(text)),
                    .nodeId = blockId,
                    .applied = false,
                    .waiting = true,
                    .revealedAt = std::nullopt,
                    .arrivedAt = now()});
    notify();
}

void AiLandedText::recordApplied(std::int64_t thoughtId, const std::vector<AiLandedNode>& nodes) {
    std::vector<AiLandedBlock> added;
    for (const auto& node : nodes) {
        const std::string_view trimmed = text::trim(node.text);
        if (node.isText && !trimmed.empty()) {
            // No arrival time yet: the block is neither highlighted nor pruned until stampArrival
            // sets one.
            added.push_back({.text = std::string(trimmed), .applied = true});
        }
    }
    if (added.empty()) {
        return;
    }
    auto& list = blocks_[thoughtId];
    list.insert(list.end(), added.begin(), added.end());
    notify();
}

bool AiLandedText::stampArrival(std::int64_t thoughtId) {
    const auto it = blocks_.find(thoughtId);
    if (it == blocks_.end()) {
        return false;
    }
    // One reading for the whole pass, so blocks stamped together also expire together. Blocks that
    // already have a time keep it, which makes repeated calls harmless.
    const std::int64_t at = now();
    bool changed = false;
    for (auto& block : it->second) {
        if (!block.arrivedAt) {
            block.arrivedAt = at;
            changed = true;
        }
    }
    if (changed) {
        notify();
    }
    return changed;
}

void AiLandedText::startReveal(std::int64_t thoughtId) {
    const auto it = blocks_.find(thoughtId);
    if (it == blocks_.end()) {
        return;
    }
    const std::int64_t at = now();
    bool changed = false;
    for (auto& block : it->second) {
        if (block.waiting) {
            block.waiting = false;
            block.revealedAt = at;
            changed = true;
        }
    }
    if (changed) {
        notify();
    }
}

bool AiLandedText::hasActive(std::int64_t thoughtId) const {
    const auto it = blocks_.find(thoughtId);
    if (it == blocks_.end()) {
        return false;
    }
    const std::int64_t at = now();
    return std::any_of(it->second.begin(), it->second.end(),
                       [&](const AiLandedBlock& b) { return isHighlighted(b, at); });
}

bool AiLandedText::prune(std::int64_t thoughtId) {
    const auto it = blocks_.find(thoughtId);
    if (it == blocks_.end()) {
        return false;
    }
    const std::int64_t at = now();
    const std::size_t removed = std::erase_if(it->second, [&](const AiLandedBlock& b) {
        // A waiting block stays even past its typed window, since startReveal can still light it
        // again.
        return !b.waiting && b.arrivedAt && !isHighlighted(b, at);
    });
    if (it->second.empty()) {
        blocks_.erase(it);
    }
    // Listeners are not notified here; the result tells the caller whether anything went.
    return removed > 0;
}

std::vector<AiLandedBlock> AiLandedText::blocksFor(std::int64_t thoughtId) const {
    const auto it = blocks_.find(thoughtId);
    return it == blocks_.end() ? std::vector<AiLandedBlock>{} : it->second;
}

}  // namespace kestrova::ai
