/*
 * Checks that the root prompt slot holds at most one owner, that a release counts just when it
 * names the current holder, and that the owners listed here have fixed text forms.
 */
#include <gtest/gtest.h>

#include "app/prompts/root_prompt_coordinator.h"

namespace kestrova::app {
namespace {

using O = RootPromptOwner;

TEST(RootPromptCoordinatorTest, OneOwnerAtATimeAndOnlyTheOwnerReleases) {
    RootPromptCoordinator slot;
    EXPECT_TRUE(slot.tryAcquire(O::legalAcceptance));
    EXPECT_FALSE(slot.tryAcquire(O::legalAcceptance));  // the same owner is refused too
    EXPECT_FALSE(slot.tryAcquire(O::errorReports));
    slot.release(O::errorReports);  // not the holder: nothing happens
    EXPECT_EQ(slot.owner(), O::legalAcceptance);
    slot.release(O::legalAcceptance);
    // A free slot reads as no value, so callers need no special owner meaning nobody.
    EXPECT_FALSE(slot.owner().has_value());
    // The release freed the slot for a different owner too.
    EXPECT_TRUE(slot.tryAcquire(O::accountMismatch));
}

TEST(RootPromptCoordinatorTest, TextForms) {
    const std::pair<O, const char*> cases[] = {
        {O::legalAcceptance, "RootPromptOwner.legalAcceptance"},
        {O::syncSetup, "RootPromptOwner.syncSetup"},
        {O::accountMismatch, "RootPromptOwner.accountMismatch"},
        {O::errorReports, "RootPromptOwner.errorReports"},
    };
    for (const auto& [owner, text] : cases) {
        EXPECT_EQ(toString(owner), text);
    }
}

}  // namespace
}  // namespace kestrova::app
