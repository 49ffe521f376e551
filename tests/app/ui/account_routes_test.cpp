// The running app reaches the account: the cloud icon in the home rail opens the sign-in page,
// the data page hosts the account card and the destructive actions, a browser link opens the
// reset page, and the terms prompt of the root shows the real dialog.
#include <gtest/gtest.h>

#include <gtkmm/dialog.h>
#include <gtkmm/window.h>

#include <memory>

#include "app/router/app_router.h"
#include "app/router/route_restoration.h"
#include "app/router/ui/router_view.h"
#include "app/ui/account_wiring.h"
#include "app/ui/main_app.h"
#include "app_start_support.h"
#include "app_ui_support.h"
#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "db/database_provider.h"
#include "features/cloud_sync/account/widgets/cloud_auth_screen.h"
#include "features/cloud_sync/account/widgets/reset_password_screen.h"
#include "features/cloud_sync/account/widgets/sync_indicator_button.h"
#include "features/home_screen/widgets/home_screen.h"
#include "features/settings_screen/data_hub/ui/cloud_usage_section.h"
#include "features/settings_screen/data_hub/ui/data_management_screen.h"
#include "support/gtk_pump.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::app {
namespace {

using testing::drainDetachedTasks;
using testing::pump;

// The cloud icon of the layout on screen (the rail's or the sidebar's).
cloud_account::SyncIndicatorButton* findMapped(Gtk::Widget& root) {
    if (auto* icon = dynamic_cast<cloud_account::SyncIndicatorButton*>(&root);
        icon != nullptr && icon->get_mapped()) {
        return icon;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (auto* found = findMapped(*child)) {
                return found;
            }
        }
    }
    return nullptr;
}

class AccountRoutesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* skip = testing::startAtHome(testing::NeedsXTest::no)) {
            GTEST_SKIP() << skip;
        }
        pump();
    }
    void TearDown() override { drainDetachedTasks(); }
    Gtk::Widget* topPage(MainApp& app) {
        return app.routerView().pageWidget(appRouter().top().pageKey);
    }
};

TEST_F(AccountRoutesTest, TheAppReachesEveryAccountPage) {
    MainApp app(design::ThemeStartupSnapshot{}, nullptr, nullptr);
    auto window = std::make_unique<Gtk::Window>();
    window->set_default_size(1280, 720);
    window->add(*Glib::wrap(app.rootWidget()));
    window->show_all();
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return dynamic_cast<home::HomeScreen*>(topPage(app)) != nullptr; }, 10000));

    // Nobody signed in: the icon leads to the sign-in page.
    cloud_account::SyncIndicatorButton* icon = nullptr;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            icon = findMapped(*topPage(app));
            return icon != nullptr;
        },
        5000));
    EXPECT_EQ(icon->look().state, cloud_account::CloudIconState::signedOut);
    EXPECT_EQ(icon->get_tooltip_text(), "Sync is off");
    icon->clicked();  // the invitation first
    Gtk::Dialog* invite = nullptr;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
                if (auto* d = dynamic_cast<Gtk::Dialog*>(top);
                    d != nullptr && d->get_visible() && d->get_title() == "Sync your notes") {
                    invite = d;
                }
            }
            return invite != nullptr;
        },
        3000));
    invite->response(Gtk::RESPONSE_ACCEPT);
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return dynamic_cast<cloud_account::CloudAuthScreen*>(topPage(app)) != nullptr; },
        3000));
    appRouter().pop();
    pump();

    // The route is the data hub; signed out, its cloud rows explain instead of opening.
    appRouter().pushNamed("data-management");
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return dynamic_cast<settings_data::DataManagementScreen*>(topPage(app)) != nullptr; },
        3000));
    auto* hub = dynamic_cast<settings_data::DataManagementScreen*>(topPage(app));
    EXPECT_EQ(hub->currentTitle(), "Data & backups");
    EXPECT_EQ(hub->usage().headline(), "Sign in required");
    hub->row("Cloud account").clicked();
    EXPECT_EQ(hub->currentTitle(), "Data & backups");
    appRouter().pop();
    pump();

    // The sign-out's "Export notes" leads to the hub with its export on top.
    appRouter().pushNamed("data-management", {}, {{"export", "1"}});
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            auto* shown = dynamic_cast<settings_data::DataManagementScreen*>(topPage(app));
            return shown != nullptr && shown->currentTitle() == "Export Notes";
        },
        3000));
    appRouter().pop();
    pump();

    // A recovery link from the browser without its token cannot change the password.
    app.account().openLink("kestrova://reset-password#/reset-password?type=recovery");
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            auto* reset = dynamic_cast<cloud_account::ResetPasswordScreen*>(topPage(app));
            return reset != nullptr && reset->heading().get_text() == "Open Your Reset Link";
        },
        3000));
    appRouter().go("/");
    pump();
    runUntilComplete(app.container().read(databaseProvider)->customSelect("SELECT 1"));
    window->remove();
}

}  // namespace
}  // namespace kestrova::app
