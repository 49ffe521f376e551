/*
 * Holds the queue of edit offers and the count of open editors per note, both as published values
 * that are copied, changed and set back whole. An offer enters through add, may be marked by
 * requestApply, and leaves through take, which hands it to the caller.
 */
#include "features/ai/chat/providers/ai_thought_edit_offers.h"

namespace kestrova::ai {

std::optional<AiThoughtEditOperation> aiThoughtEditOperationFromName(std::string_view name) {
    if (name == "append") {
        return AiThoughtEditOperation::append;
    }
    if (name == "insertAfter") {
        return AiThoughtEditOperation::insertAfter;
    }
    if (name == "replace") {
        return AiThoughtEditOperation::replace;
    }
    if (name == "replaceTable") {
        return AiThoughtEditOperation::replaceTable;
    }
    return std::nullopt;
}

void AiThoughtEditProposalNotifier::add(AiThoughtEditOffer proposal) {
    // A new offer starts unaccepted, whatever the caller filled in.
    proposal.applyRequested = false;
    std::vector<AiThoughtEditOffer> next = state();
    next.push_back(std::move(proposal));
    setState(std::move(next));
}

// Removes the offer as it returns it, so a second take of the same id finds none and it cannot be
// handled twice.
std::optional<AiThoughtEditOffer> AiThoughtEditProposalNotifier::take(const std::string& id) {
    std::vector<AiThoughtEditOffer> next = state();
    for (auto it = next.begin(); it != next.end(); ++it) {
        if (it->id == id) {
            AiThoughtEditOffer taken = std::move(*it);
            next.erase(it);
            setState(std::move(next));
            return taken;
        }
    }
    return std::nullopt;
}

void AiThoughtEditProposalNotifier::requestApply(const std::string& id) {
    std::vector<AiThoughtEditOffer> next = state();
    for (auto& offer : next) {
        if (offer.id == id) {
            offer.applyRequested = true;
        }
    }
    setState(std::move(next));
}

std::string AiThoughtEditProposalIds::next(std::int64_t epochMicros) {
    // The counter rises atomically and does not restart per microsecond: two calls with 5 on a new
    // object give "edit-5-1" and "edit-5-2".
    return "edit-" + std::to_string(epochMicros) + "-" + std::to_string(++counter_);
}

std::string nextEditProposalId(std::int64_t epochMicros) {
    // Process-wide on purpose: uniqueness must hold across all controllers.
    static AiThoughtEditProposalIds ids;
    return ids.next(epochMicros);
}

void AiMountedThoughtEditors::mount(std::int64_t thoughtId) {
    auto next = state();
    // A missing note starts at zero, so its first editor makes the count 1.
    ++next[thoughtId];
    setState(std::move(next));
}

void AiMountedThoughtEditors::unmount(std::int64_t thoughtId) {
    auto next = state();
    const auto it = next.find(thoughtId);
    if (it == next.end()) {
        return;
    }
    // The last editor removes the key rather than leaving a zero, because isOpen tests only for
    // the key's presence.
    if (it->second < 2) {
        next.erase(it);
    } else {
        --it->second;
    }
    setState(std::move(next));
}

}  // namespace kestrova::ai
