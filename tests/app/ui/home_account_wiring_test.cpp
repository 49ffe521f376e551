// The home recommendations belong to the signed-in user: through the app's own account wiring
// against the stand-in backend, a sign-in gives the summary the user's notes and a sign-out
// empties it again.
#include <gtest/gtest.h>

#include <gtkmm/window.h>

#include <algorithm>
#include <memory>

#include "app/router/app_router.h"
#include "app/router/route_restoration.h"
#include "app/ui/account_wiring.h"
#include "app/ui/main_app.h"
#include "app_ui_support.h"
#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "features/home_screen/providers/home_recommendations_provider.h"
#include "notes/providers/repository_providers.h"
#include "services/backend/supabase_startup.h"
#include "services/secure_storage/libsecret_store.h"
#include "standin_app_support.h"
#include "standin_backend.h"
#include "support/gtk_pump.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::app {
namespace {

using testing::privateDataHome;
using testing::pump;
using testing::showInWindow;
using testing::startOverStandin;

// Walks one MainApp through signed out, signed in and signed out again, reading the same
// recommendations provider in each state. The pinned note is created before any account exists and
// is never removed, so an empty summary comes from the missing user and not from a lack of notes.
// After each backend call the test reports the change through sessionChanged, then pumps the main
// loop until the user id provider has followed, and only then reads the summary.
TEST(HomeRecommendationsAccountTest, TheSummaryIsTheSignedInUsersAndEmptyAfterSignOut) {
    privateDataHome();
    if (!design::gallery::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    // Declared before the app, so it is destroyed after it: the app never outlives the backend it
    // talks to.
    auto server = std::make_unique<standin::StandinBackend>();
    startOverStandin(*server);
    MainApp app(design::ThemeStartupSnapshot{}, nullptr, nullptr);
    auto window = showInWindow(app);
    auto account = app.account().account();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return account->backend().available(); }, 10000));
    ProviderContainer& container = app.container();
    auto thoughts = container.read(notes::thoughtsRepositoryProvider);
    const std::int64_t noteId = runUntilComplete(thoughts->create("Garden plans"));
    runUntilComplete(thoughts->pinThought(noteId));  // a pinned note is always recommended
    // Asks the container for the future again on every call, so each check sees the summary for
    // the user of that moment.
    auto summary = [&] {
        return runUntilComplete(container.future(home::homeTopRecommendationsProvider));
    };

    EXPECT_FALSE(container.read(home::homeSignedInUserIdProvider).has_value());
    EXPECT_TRUE(summary().empty());  // signed out: nobody's recommendations

    runUntilComplete(
        account->backend().signUp("ranked@example.com", "correct horse", backend::Json::object()));
    account->sessionChanged();
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return container.read(home::homeSignedInUserIdProvider).has_value(); }, 10000));
    ASSERT_TRUE(account->state().user.has_value());
    EXPECT_EQ(container.read(home::homeSignedInUserIdProvider), account->state().user->id);
    const home::HomeRecommendationsSummary signedIn = summary();
    ASSERT_FALSE(signedIn.pinnedItems.empty());
    // Looks for the note by id because the pinned list may hold other items too; neither its size
    // nor its order is checked.
    EXPECT_TRUE(std::any_of(
        signedIn.pinnedItems.begin(), signedIn.pinnedItems.end(),
        [noteId](const home::HomeSectionItem& item) { return item.thought.id == noteId; }));

    runUntilComplete(account->backend().signOut());
    account->sessionChanged();
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return !container.read(home::homeSignedInUserIdProvider).has_value(); }, 10000));
    EXPECT_TRUE(summary().empty());

    window->remove();
    // Empties the secret store, so nothing this sign-in left there reaches a later test.
    runUntilComplete(services::LibsecretStore().removeAll());
}

}  // namespace
}  // namespace kestrova::app
