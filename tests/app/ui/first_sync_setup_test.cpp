// A sign-in in the running app leads through the terms and the encryption password to a first
// sync against the stand-in backend.
#include <gtest/gtest.h>

#include <gtkmm/window.h>

#include <memory>

#include "app/router/app_router.h"
#include "app/router/route_restoration.h"
#include "app/router/ui/router_view.h"
#include "app/ui/account_wiring.h"
#include "app/ui/main_app.h"
#include "app_ui_support.h"
#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/database_provider.h"
#include "db/tables/user_settings.h"
#include "features/cloud_sync/account/widgets/encryption_password_dialog.h"
#include "features/cloud_sync/account/widgets/legal_acceptance_dialog.h"
#include "features/cloud_sync/engine/sync_state_notifiers.h"
#include "features/home_screen/providers/sensitive_tab_guard_providers.h"
#include "features/home_screen/widgets/home_screen.h"
#include "features/home_screen/widgets/sync_now_dialog.h"
#include "services/backend/supabase_startup.h"
#include "services/secure_storage/libsecret_store.h"
#include "standin_backend.h"
#include "support/gtk_pump.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::app {
namespace {

using testing::privateDataHome;
using testing::pump;

template <typename D>
D* shownDialog() {
    for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
        if (auto* dialog = dynamic_cast<D*>(top); dialog != nullptr && dialog->get_visible()) {
            return dialog;
        }
    }
    return nullptr;
}

// The session keyring outlives each test: a password another test stored must not count.
void forgetStoredSecrets() {
    runUntilComplete(services::LibsecretStore().removeAll());
}

TEST(FirstSyncSetupTest, SignInLeadsThroughTermsAndPasswordToAFirstSync) {
    privateDataHome();
    if (!design::gallery::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    bindMainContext();
    forgetStoredSecrets();
    standin::StandinBackend server;
    backend::setBackendStartupOverrides(
        {nullptr, std::make_shared<services::MemorySecretStore>(),
         backend::BackendSettings{server.baseUrl(), server.publicKey()}});
    if (!hasAppRouter()) {
        configureAppRouter(AppRouteRestorePlan{});
    }
    appRouter().go("/");
    pump();

    MainApp app(design::ThemeStartupSnapshot{}, nullptr, nullptr);
    auto window = std::make_unique<Gtk::Window>();
    window->set_default_size(1280, 720);
    window->add(*Glib::wrap(app.rootWidget()));
    window->show_all();
    auto account = app.account().account();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return account->backend().available(); }, 10000));

    runUntilComplete(
        account->backend().signUp("first@example.com", "correct horse", backend::Json::object()));
    account->sessionChanged();
    account->raiseSyncSetupTrigger();

    cloud_account::LegalAcceptanceDialog* terms = nullptr;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return (terms = shownDialog<cloud_account::LegalAcceptanceDialog>()) != nullptr; },
        10000));
    terms->setAgreed(true);
    terms->submit();

    cloud_account::EncryptionPasswordDialog* password = nullptr;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            return (password = shownDialog<cloud_account::EncryptionPasswordDialog>()) != nullptr;
        },
        10000));
    EXPECT_EQ(password->get_title(), "Set Encryption Password");  // the cloud holds nothing yet
    password->passwordEntry().set_text("Lantern-river-77");
    password->confirmEntry().set_text("Lantern-river-77");
    password->submit();

    // Terms accepted and a password stored: the one-time offer, and "Sync now" runs the sync.
    home::SyncNowDialog* offer = nullptr;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return (offer = shownDialog<home::SyncNowDialog>()) != nullptr; }, 10000));
    EXPECT_EQ(offer->get_title(), "Sync your data?");
    offer->answer(true);

    auto database = app.container().read(databaseProvider);
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            const auto rows = runUntilComplete(
                database->customSelect("SELECT last_sync_status FROM sync_metadata"));
            const auto* status =
                rows.empty() ? nullptr : std::get_if<std::string>(&rows.front().value(0));
            return status != nullptr && *status == "success";
        },
        20000));
    EXPECT_TRUE(account->state().cloudSyncAllowed());
    EXPECT_FALSE(account->state().syncSetupTrigger);
    EXPECT_EQ(app.container().read(notes::firstSyncStateProvider).hold, std::nullopt);
    const std::string userId = account->state().user->id;
    EXPECT_TRUE(runUntilComplete(
        database->run([userId](db::Session& s) { return db::hasSeenSyncPrompt(s, userId); })));

    // The offer is shown once per user: a second sign-in asks nothing and holds nothing.
    account->raiseSyncSetupTrigger();
    pump();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !account->state().syncSetupTrigger; }, 10000));
    pump();
    EXPECT_EQ(shownDialog<home::SyncNowDialog>(), nullptr);
    window->remove();
    forgetStoredSecrets();
    // A pass the watcher started meanwhile ends before the app goes: torn down mid-request, its
    // frames would wait for an answer that never comes.
    auto activity = app.container().notifier(cloud_sync::syncActivityProvider);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return !activity->isSyncRunActive(); }, 20000));
}

// "Sync now" from the palette: signed out it stops with its message; signed in it asks for the
// terms and a password that opens the (empty) cloud copy, runs one pass, and next time runs at
// once.
TEST(ManualSyncTest, ChecksFirstThenRunsOnePass) {
    privateDataHome();
    if (!design::gallery::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    bindMainContext();
    forgetStoredSecrets();
    standin::StandinBackend server;
    backend::setBackendStartupOverrides(
        {nullptr, std::make_shared<services::MemorySecretStore>(),
         backend::BackendSettings{server.baseUrl(), server.publicKey()}});
    if (!hasAppRouter()) {
        configureAppRouter(AppRouteRestorePlan{});
    }
    appRouter().go("/");
    pump();
    MainApp app(design::ThemeStartupSnapshot{}, nullptr, nullptr);
    auto window = std::make_unique<Gtk::Window>();
    window->set_default_size(1280, 720);
    window->add(*Glib::wrap(app.rootWidget()));
    window->show_all();
    auto account = app.account().account();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return account->backend().available(); }, 10000));

    using Outcome = std::optional<std::optional<cloud_sync::SyncResult>>;
    auto run = [&app](std::shared_ptr<Outcome> out) -> Task<void> {
        auto running = app.account().runManualSync(true, false);
        *out = co_await std::move(running);
    };
    auto signedOut = std::make_shared<Outcome>();
    spawn(run(signedOut), "manual sync");
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return signedOut->has_value(); }, 10000));
    EXPECT_FALSE(signedOut->value());  // "Sign in to sync with the cloud."

    runUntilComplete(
        account->backend().signUp("manual@example.com", "correct horse", backend::Json::object()));
    account->sessionChanged();
    // The terms are accepted beforehand (their dialog is the first-sync test's): the runner
    // goes on to the password.
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return account->state().legalGate() != cloud_sync::CloudSyncLegalGate::checking; },
        10000));
    runUntilComplete(account->acceptLegalDocuments("manual_sync"));
    auto first = std::make_shared<Outcome>();
    spawn(run(first), "manual sync");
    cloud_account::EncryptionPasswordDialog* password = nullptr;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            return (password = shownDialog<cloud_account::EncryptionPasswordDialog>()) != nullptr;
        },
        10000));
    password->passwordEntry().set_text("Lantern-river-77");
    password->confirmEntry().set_text("Lantern-river-77");
    password->submit();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return first->has_value(); }, 20000));
    ASSERT_TRUE(first->value());
    EXPECT_TRUE(std::holds_alternative<cloud_sync::SyncSuccess>(*first->value()));

    // The password is stored now: the next sync asks nothing.
    // A pass that went through asks for the notifications to be planned again.
    int replans = 0;
    app.account().setNotificationReplanner([&replans] { ++replans; });
    auto second = std::make_shared<Outcome>();
    spawn(run(second), "manual sync");
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return second->has_value(); }, 20000));
    ASSERT_TRUE(second->value());
    EXPECT_TRUE(std::holds_alternative<cloud_sync::SyncSuccess>(*second->value()));
    EXPECT_EQ(replans, 1);
    EXPECT_EQ(shownDialog<cloud_account::EncryptionPasswordDialog>(), nullptr);
    window->remove();
    forgetStoredSecrets();
}

}  // namespace
}  // namespace kestrova::app
