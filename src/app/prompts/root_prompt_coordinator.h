// The single slot through which root-level prompts (sync setup, legal acceptance, account
// mismatch, error-report consent) take the screen one at a time. One per application.
#pragma once

#include <optional>
#include <string>

namespace kestrova::app {

// In this order; the text form is "RootPromptOwner." and the member's name.
enum class RootPromptOwner { legalAcceptance, syncSetup, accountMismatch, errorReports };

std::string toString(RootPromptOwner owner);

class RootPromptCoordinator {
  public:
    // False while any owner holds the slot, the same owner included; else `owner` takes it.
    bool tryAcquire(RootPromptOwner owner);
    // Frees the slot only when `owner` holds it.
    void release(RootPromptOwner owner);
    std::optional<RootPromptOwner> owner() const { return owner_; }

  private:
    std::optional<RootPromptOwner> owner_;
};

}  // namespace kestrova::app
