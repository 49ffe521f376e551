// The master password a first PIN needs, against the stand-in backend through the app's own
// wiring: signed out or an empty cloud creates one; a cloud with rows asks for the existing one
// and refuses a password that does not open them; an error answer or a backend that is gone
// leaves the prompt offline, never inventing a new password.
#include <gtest/gtest.h>

#include <gtkmm/window.h>

#include <memory>
#include <optional>

#include "app/router/app_router.h"
#include "app/router/route_restoration.h"
#include "app/ui/account_wiring.h"
#include "app/ui/main_app.h"
#include "app_ui_support.h"
#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "features/cloud_sync/account/widgets/encryption_password_dialog.h"
#include "features/sensitive/providers/sensitive_pin_providers.h"
#include "notes/providers/repository_providers.h"
#include "services/backend/supabase_startup.h"
#include "services/secure_storage/libsecret_store.h"
#include "standin_app_support.h"
#include "standin_backend.h"
#include "support/gtk_pump.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::app {
namespace {

using sensitive::MasterPasswordMode;
using testing::privateDataHome;
using testing::pump;
using testing::showInWindow;
using testing::shownPasswordDialog;
using testing::startOverStandin;

TEST(SensitiveMasterPasswordTest, ModeFollowsTheCloudAndAWrongExistingPasswordIsRefused) {
    privateDataHome();
    if (!design::gallery::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    auto server = std::make_unique<standin::StandinBackend>();
    startOverStandin(*server);
    MainApp app(design::ThemeStartupSnapshot{}, nullptr, nullptr);
    auto window = showInWindow(app);
    auto account = app.account().account();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return account->backend().available(); }, 10000));
    const sensitive::MasterPasswordPorts ports =
        app.container().read(sensitive::sensitivePortsProvider)->masterPassword;
    auto mode = [&] { return runUntilComplete(sensitive::findMasterPasswordMode(ports)); };

    EXPECT_EQ(mode(), MasterPasswordMode::create);  // signed out
    runUntilComplete(
        account->backend().signUp("pin@example.com", "correct horse", backend::Json::object()));
    account->sessionChanged();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return ports.isSignedIn(); }, 10000));
    EXPECT_EQ(mode(), MasterPasswordMode::create);  // signed in, nothing in the cloud yet

    // A first pass puts this device's notes in the cloud under a password.
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return account->state().legalGate() != cloud_sync::CloudSyncLegalGate::checking; },
        10000));
    runUntilComplete(account->acceptLegalDocuments("manual_sync"));
    runUntilComplete(app.container().read(notes::thoughtsRepositoryProvider)->create("A note"));
    auto outcome = std::make_shared<std::optional<std::optional<cloud_sync::SyncResult>>>();
    spawn(
        [](AccountWiring* wiring, decltype(outcome) out) -> Task<void> {
            auto running = wiring->runManualSync(false, false);
            *out = co_await std::move(running);
        }(&app.account(), outcome),
        "manual sync");
    cloud_account::EncryptionPasswordDialog* dialog = nullptr;
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return (dialog = shownPasswordDialog()) != nullptr; }, 10000));
    dialog->passwordEntry().set_text("Lantern-river-77");
    dialog->confirmEntry().set_text("Lantern-river-77");
    dialog->submit();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return outcome->has_value(); }, 20000));
    ASSERT_TRUE(outcome->value());

    EXPECT_EQ(mode(), MasterPasswordMode::existing);
    EXPECT_FALSE(runUntilComplete(ports.opensCloudRows("Lantern-river-78")));
    EXPECT_TRUE(runUntilComplete(ports.opensCloudRows("Lantern-river-77")));

    // An error answer of the backend, then no backend at all: offline both times.
    standin::Switches switches;
    switches.expireAllTokens = true;
    server->setSwitches(switches);
    EXPECT_EQ(mode(), MasterPasswordMode::offline);
    server.reset();
    EXPECT_EQ(mode(), MasterPasswordMode::offline);

    window->remove();
    runUntilComplete(services::LibsecretStore().removeAll());
}

}  // namespace
}  // namespace kestrova::app
