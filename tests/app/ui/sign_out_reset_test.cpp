// What the app forgets once an account has signed out, against the real festive wiring: the
// companions' friendship is read again from the emptied preferences, so the signed-out account's
// hearts are gone from memory too, and sensitive notes are hidden again.
#include <gtest/gtest.h>

#include "app/ui/account_wiring.h"
#include "app/ui/festive_wiring.h"
#include "app_ui_support.h"
#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "core/prefs/preferences_provider.h"
#include "core/state/provider_container.h"
#include "features/festive/companion_friendship.h"
#include "notes/sensitive/sensitive_providers.h"
#include "support/gtk_pump.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::app {
namespace {

TEST(SignOutReset, TheFriendshipStartsAgainAndSensitiveNotesHide) {
    testing::privateDataHome();
    if (!design::gallery::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    bindMainContext();
    ProviderContainer container;
    auto prefs = container.read(preferencesStoreProvider);
    prefs->setInt(festive::kBatFriendshipKey, 2);
    prefs->setInt(festive::kCatFriendshipKey, 1);
    FestiveWiring festive(container);
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            return festive.friendshipLevels() == std::pair<int, int>{2, 1};
        },
        5000));
    ASSERT_TRUE(std::holds_alternative<sensitive::SensitiveUnlocked>(
        runUntilComplete(container.notifier(sensitive::sensitiveVaultProvider)->unlock())));

    prefs->clear();  // as the sign-out's wipe leaves them
    forgetSignedOutAccount(container);
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] {
            return festive.friendshipLevels() == std::pair<int, int>{0, 0};
        },
        5000))
        << "the signed-out account's hearts stay in memory";
    EXPECT_TRUE(container.read(sensitive::sensitiveAccessProvider).isHidden());
    testing::drainDetachedTasks();
}

}  // namespace
}  // namespace kestrova::app
