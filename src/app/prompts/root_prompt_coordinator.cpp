/*
 * Keeps one optional owner as the prompt slot: taking it fails while it is filled, and nothing
 * queues, so callers retry themselves.
 */
#include "app/prompts/root_prompt_coordinator.h"

namespace kestrova::app {

std::string toString(RootPromptOwner owner) {
    switch (owner) {
        case RootPromptOwner::legalAcceptance:
            return "RootPromptOwner.legalAcceptance";
        case RootPromptOwner::syncSetup:
            return "RootPromptOwner.syncSetup";
        case RootPromptOwner::accountMismatch:
            return "RootPromptOwner.accountMismatch";
        case RootPromptOwner::errorReports:
            return "RootPromptOwner.errorReports";
    }
    // Reached only by a value outside the enumerators.
    return "RootPromptOwner.unknown";
}

bool RootPromptCoordinator::tryAcquire(RootPromptOwner owner) {
    if (owner_) {
        return false;
    }
    owner_ = owner;
    return true;
}

void RootPromptCoordinator::release(RootPromptOwner owner) {
    // An empty slot equals no owner, so releasing twice does nothing.
    if (owner_ == owner) {
        owner_.reset();
    }
}

}  // namespace kestrova::app
