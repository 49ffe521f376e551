// Sync that waits for the user says so, in the composed app over the backend stand-in: the first
// sync put off with "Not now" leaves the cloud icon and the account card saying sync waits, with
// a button, and runs when asked; a cleared device whose download met a server out of reach
// downloads again by itself once the server answers.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>

#include "app/root/main_app_state.h"
#include "app/router/ui/router_view.h"
#include "app/ui/account_wiring.h"
#include "db/app_database.h"
#include "db/database_provider.h"
#include "features/cloud_sync/account/sync_indicator_rules.h"
#include "features/cloud_sync/account/widgets/cloud_sync_card.h"
#include "features/cloud_sync/account/widgets/legal_acceptance_dialog.h"
#include "features/cloud_sync/engine/sync_state_notifiers.h"
#include "features/cloud_sync/services/device_identity_service.h"
#include "features/home_screen/providers/sensitive_tab_guard_providers.h"
#include "features/home_screen/widgets/home_screen.h"
#include "features/home_screen/widgets/sync_now_dialog.h"
#include "standin_app_support.h"
#include "support/xtest_input.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::app {
namespace {

template <typename W>
W* findShownWidget(Gtk::Widget& root, const std::function<bool(W&)>& matches) {
    if (!root.get_mapped()) {
        return nullptr;
    }
    if (auto* found = dynamic_cast<W*>(&root); found != nullptr && matches(*found)) {
        return found;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (W* found = findShownWidget<W>(*child, matches)) {
                return found;
            }
        }
    }
    return nullptr;
}

template <typename W>
W* findShownAnywhere(const std::function<bool(W&)>& matches) {
    for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
        if (W* found = findShownWidget<W>(*top, matches)) {
            return found;
        }
    }
    return nullptr;
}

class SyncWaitsForUserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::privateDataHome();
        if (!design::gallery::initGtk()) {
            GTEST_SKIP() << "no display";
        }
        if (!gtk_test::hasXTest()) {
            GTEST_SKIP() << "the display has no XTEST";
        }
        server = std::make_unique<standin::StandinBackend>();
        testing::startOverStandin(*server);
        app = std::make_unique<MainApp>(design::ThemeStartupSnapshot{}, nullptr, nullptr);
        window = testing::showInWindow(*app);
        window->move(0, 0);
        window->present();
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] {
                return app->account().account()->backend().available() &&
                       app->root().startupChoresDone();
            },
            15000));
    }
    void TearDown() override {
        if (window) {
            auto activity = app->container().notifier(cloud_sync::syncActivityProvider);
            gtk_test::pumpUntil([&] { return !activity->isSyncRunActive(); }, 20000);
            window->remove();
            window.reset();
        }
        app.reset();
        testing::drainDetachedTasks();
        runUntilComplete(services::LibsecretStore().removeAll());
    }

    // Signed up with the terms accepted; the setup's password dialog answered with a new one.
    void signUpWithPassword(const std::string& email) {
        auto account = app->account().account();
        runUntilComplete(
            account->backend().signUp(email, "correct horse", backend::Json::object()));
        account->sessionChanged();
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] {
                return account->state().legalGate() != cloud_sync::CloudSyncLegalGate::checking;
            },
            10000));
        account->raiseSyncSetupTrigger();
        // The setup asks for the terms first (accepted), then for a new password.
        cloud_account::EncryptionPasswordDialog* password = nullptr;
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] {
                for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
                    if (auto* terms = dynamic_cast<cloud_account::LegalAcceptanceDialog*>(top);
                        terms != nullptr && terms->get_visible()) {
                        terms->setAgreed(true);
                        terms->submit();
                    }
                }
                return (password = testing::shownPasswordDialog()) != nullptr;
            },
            15000));
        password->passwordEntry().set_text("Lantern-river-77");
        password->confirmEntry().set_text("Lantern-river-77");
        password->submit();
    }
    home::SyncNowDialog* waitForOffer() {
        home::SyncNowDialog* offer = nullptr;
        gtk_test::pumpUntil(
            [&] {
                for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
                    if (auto* d = dynamic_cast<home::SyncNowDialog*>(top); d && d->get_mapped()) {
                        offer = d;
                    }
                }
                return offer != nullptr;
            },
            15000);
        return offer;
    }
    std::string lastSyncStatus() {
        const auto rows =
            runUntilComplete(app->container()
                                 .read(databaseProvider)
                                 ->customSelect("SELECT last_sync_status FROM sync_metadata"));
        const auto* status =
            rows.empty() ? nullptr : std::get_if<std::string>(&rows.front().value(0));
        return status != nullptr ? *status : std::string();
    }
    std::int64_t count(const std::string& sql) {
        const auto rows =
            runUntilComplete(app->container().read(databaseProvider)->customSelect(sql));
        return rows.empty() ? -1 : std::get<std::int64_t>(rows.front().value(0));
    }
    Gtk::Button* cloudIcon() {
        return findShownAnywhere<Gtk::Button>(
            [](Gtk::Button& b) { return b.get_name() == "cloud-sync-indicator"; });
    }
    static void click(Gtk::Widget& widget) {
        ASSERT_TRUE(gtk_test::pointerOver(GTK_WIDGET(widget.gobj())));
        gtk_test::button(true);
        gtk_test::button(false);
    }

    std::unique_ptr<standin::StandinBackend> server;
    std::unique_ptr<MainApp> app;
    std::unique_ptr<Gtk::Window> window;
};

// "Not now" puts the first sync off: nothing goes up, and the icon and the account card say sync
// waits for the user (not "Your notes are syncing."), the card with its "Sync now"; a click on
// the icon runs the pass.
TEST_F(SyncWaitsForUserTest, NotNowWaitsForTheUserAndAClickSyncs) {
    ASSERT_NO_FATAL_FAILURE(signUpWithPassword("later@example.com"));
    home::SyncNowDialog* offer = waitForOffer();
    ASSERT_NE(offer, nullptr);
    offer->answer(false);

    const std::string waiting = "Sync is waiting for you. Click the cloud icon to start syncing.";
    Gtk::Button* icon = nullptr;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return (icon = cloudIcon()) != nullptr && icon->get_tooltip_text() == waiting; },
        10000))
        << (icon ? std::string(icon->get_tooltip_text()) : "no cloud icon");
    EXPECT_NE(lastSyncStatus(), "success");

    // The account card (Data & backups › Cloud account) says the same, with the button its
    // words name.
    appRouter().goNamed("data-management");
    Gtk::Label* row = nullptr;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            row = findShownAnywhere<Gtk::Label>(
                [](Gtk::Label& l) { return l.get_text() == "Cloud account"; });
            return row != nullptr;
        },
        10000));
    Gtk::Widget* pressable = row;
    while (pressable != nullptr && dynamic_cast<Gtk::Button*>(pressable) == nullptr) {
        pressable = pressable->get_parent();
    }
    ASSERT_NO_FATAL_FAILURE(click(pressable != nullptr ? *pressable : *row));
    cloud_account::CloudSyncCard* card = nullptr;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            card = findShownAnywhere<cloud_account::CloudSyncCard>(
                [](cloud_account::CloudSyncCard&) { return true; });
            return card != nullptr && card->get_mapped();
        },
        10000));
    EXPECT_EQ(card->status().get_text(),
              "Sync is waiting for you. Click \u201cSync now\u201d to start syncing.");
    EXPECT_EQ(card->pill().get_text(), "Paused");
    EXPECT_TRUE(card->syncNowButton().get_mapped());
    appRouter().go("/");

    ASSERT_TRUE(gtk_test::pumpUntil([&] { return (icon = cloudIcon()) != nullptr; }, 10000));
    ASSERT_NO_FATAL_FAILURE(click(*icon));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return lastSyncStatus() == "success"; }, 20000))
        << "the pass did not run when asked";
    EXPECT_FALSE(app->container().read(cloud_sync::syncIndicatorProvider).waitingForUser);
    EXPECT_EQ(app->container().read(notes::firstSyncStateProvider).hold, std::nullopt);
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return cloudIcon() && cloudIcon()->get_tooltip_text() != waiting; }, 10000));
}

// Clear Local Data (here the recovery, which starts without asking) while the server is out of
// reach: the download fails, and once the server answers again the notes come back by themselves,
// with nobody pressing a button.
TEST_F(SyncWaitsForUserTest, AWipesDownloadTriesAgainWhenTheServerIsBack) {
    ASSERT_NO_FATAL_FAILURE(signUpWithPassword("wipe@example.com"));
    home::SyncNowDialog* offer = waitForOffer();
    ASSERT_NE(offer, nullptr);
    auto database = app->container().read(databaseProvider);
    const std::string deviceId =
        runUntilComplete(cloud_sync::DeviceIdentityService::deviceIdFor(database));
    runUntilComplete(database->customUpdate(
        "INSERT INTO thoughts (title, body, body_format, body_plaintext, created_at, updated_at, "
        "sync_id, last_writer_device_id) VALUES ('Heron', 'Nests by the weir.', 'markdown', "
        "'Nests by the weir.', 1767348000, 1767348000, '5f1c2a7e-8d4b-4c1e-9a3f-2b6d7e8f9a01', ?)",
        {db::toSqlValue(deviceId)}, {db::TableUpdate{"thoughts", db::UpdateKind::insert}}));
    offer->answer(true);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return lastSyncStatus() == "success"; }, 20000));
    const std::string heron =
        "SELECT COUNT(*) FROM thoughts WHERE sync_id = '5f1c2a7e-8d4b-4c1e-9a3f-2b6d7e8f9a01' "
        "AND deleted = 0";
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return count(heron) == 1; }, 5000));
    auto activity = app->container().notifier(cloud_sync::syncActivityProvider);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !activity->isSyncRunActive(); }, 20000));

    // The server refuses every REST request (503) until told otherwise.
    standin::Switches down = server->switches();
    down.scriptedFault = standin::Switches::ScriptedFault{"/rest/v1/", std::nullopt, 2, 1'000'000};
    server->setSwitches(down);
    auto wiped = std::make_shared<std::optional<bool>>();
    spawn(
        [](MainApp& a, std::shared_ptr<std::optional<bool>> out) -> Task<void> {
            auto wiping = a.account().recoverDatabase();
            *out = co_await std::move(wiping);
        }(*app, wiped),
        "recover");
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return wiped->has_value(); }, 20000));
    ASSERT_TRUE(**wiped);
    // The download meets the outage either in its pass (a failed status) or before it, when the
    // terms' status cannot be loaded: which comes first is a matter of timing, and both must be
    // retried once the server answers.
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            return lastSyncStatus() == "error" ||
                   !app->account().account()->state().legal.status.has_value();
        },
        20000))
        << "the first download did not meet the server out of reach";
    EXPECT_EQ(count(heron), 0);

    standin::Switches up = server->switches();
    up.scriptedFault.reset();
    server->setSwitches(up);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return count(heron) == 1; }, 45000))
        << "the cleared device stayed empty after the server came back";
}

}  // namespace
}  // namespace kestrova::app
