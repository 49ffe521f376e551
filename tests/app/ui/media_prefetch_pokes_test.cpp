// Files that other devices put in the cloud download in the background when the user allows it
// on the account's card, when the window comes back to the front, and after a sync pass: each of
// these sets off a sweep, which asks the cloud for a file that is not on this device yet.
#include <gtest/gtest.h>

#include <gtkmm/radiobutton.h>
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
#include "core/prefs/preferences_provider.h"
#include "core/prefs/preferences_store.h"
#include "db/app_database.h"
#include "db/database_provider.h"
#include "features/cloud_sync/account/widgets/cloud_sync_card.h"
#include "features/cloud_sync/account/widgets/encryption_password_dialog.h"
#include "features/settings_screen/data_hub/ui/data_management_screen.h"
#include "services/backend/supabase_startup.h"
#include "services/secure_storage/libsecret_store.h"
#include "standin_app_support.h"
#include "standin_backend.h"
#include "support/gtk_pump.h"
#include "support/xtest_input.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::app {
namespace {

using testing::privateDataHome;
using testing::pump;
using testing::shownPasswordDialog;

// Depth-first search in child order. An unmapped widget ends the search of its whole branch, so a
// match on a page that is not showing is passed over. `W` has to be named at the call, because it
// cannot be deduced from a lambda.
template <typename W>
W* findMappedOf(Gtk::Widget& root, const std::function<bool(W&)>& matches) {
    if (!root.get_mapped()) {
        return nullptr;
    }
    if (auto* found = dynamic_cast<W*>(&root); found != nullptr && matches(*found)) {
        return found;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (W* found = findMappedOf<W>(*child, matches)) {
                return found;
            }
        }
    }
    return nullptr;
}

using Outcome = std::optional<std::optional<cloud_sync::SyncResult>>;

// The outer optional stays empty while the pass runs; the inner one is empty when the pass ended
// without a result. So `has_value()` means "finished", and `value()` must be tested before the
// result is read. The coroutine holds its own share of `out`, but takes `app` by reference, so the
// app must outlive it.
Task<void> runSync(MainApp& app, std::shared_ptr<Outcome> out) {
    auto running = app.account().runManualSync(true, false);
    *out = co_await std::move(running);
}

TEST(MediaPrefetchPokes, TheCardsPolicyTheReturnToTheFrontAndAPassEachFetchAMissingFile) {
    privateDataHome();
    if (!design::gallery::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    if (!gtk_test::hasXTest()) {
        GTEST_SKIP() << "no XTEST";
    }
    bindMainContext();
    // Cleared here as well as at the end, because an ASSERT that fails returns from the test
    // before the last lines run.
    runUntilComplete(services::LibsecretStore().removeAll());
    standin::StandinBackend server;
    backend::setBackendStartupOverrides(
        {nullptr, std::make_shared<services::MemorySecretStore>(),
         backend::BackendSettings{server.baseUrl(), server.publicKey()}});
    if (!hasAppRouter()) {
        configureAppRouter(AppRouteRestorePlan{});
    }
    appRouter().go("/");
    pump();
    auto window = std::make_unique<Gtk::Window>();
    window->set_default_size(1280, 720);
    MainApp app(design::ThemeStartupSnapshot{}, window->gobj(), nullptr);
    window->add(*Glib::wrap(app.rootWidget()));
    window->show_all();
    window->present();
    auto account = app.account().account();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return account->backend().available(); }, 10000));
    // Files download only when opened, until the user says otherwise.
    app.container()
        .read(preferencesStoreProvider)
        ->setString(cloud_account::kMediaDownloadPolicyKey, "onDemand");

    // The sign-up goes straight to the backend, past the account object, so `sessionChanged` then
    // tells the account to look at its session. The legal documents are accepted once the gate has
    // left `checking`.
    runUntilComplete(
        account->backend().signUp("files@example.com", "correct horse", backend::Json::object()));
    account->sessionChanged();
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return account->state().legalGate() != cloud_sync::CloudSyncLegalGate::checking; },
        10000));
    runUntilComplete(account->acceptLegalDocuments("manual_sync"));
    auto first = std::make_shared<Outcome>();
    // Spawned rather than run to completion: the pass brings up the password dialog, and the test
    // has to fill that in from the same thread before the pass can end.
    spawn(runSync(app, first), "manual sync");
    cloud_account::EncryptionPasswordDialog* password = nullptr;
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return (password = shownPasswordDialog()) != nullptr; }, 10000));
    password->passwordEntry().set_text("Lantern-river-77");
    password->confirmEntry().set_text("Lantern-river-77");
    password->submit();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return first->has_value(); }, 20000));
    ASSERT_TRUE(first->value());
    ASSERT_TRUE(std::holds_alternative<cloud_sync::SyncSuccess>(*first->value()));

    // A photo another device attached: its encrypted copy is named in the cloud, not here.
    auto database = app.container().read(databaseProvider);
    // The user's id is the folder of the object path: an id of `u1` gives `u1/garden-photo.enc`.
    const std::string userId = account->state().user->id;
    // The note goes in before its photo, because the second insert looks up the note's local id by
    // `sync_id`; without this row that lookup would give NULL. The TableUpdate names the table
    // that the raw SQL changes.
    runUntilComplete(database->customUpdate(
        "INSERT INTO thoughts (title, body, body_format, body_plaintext, created_at, updated_at, "
        "sync_id, last_writer_device_id) VALUES ('Garden', 'Beans.', 'markdown', 'Beans.', "
        "1767348000, 1767348000, '0c5d2a8e-7f41-4b6a-9e3d-2b8f6c1a4e77', 'another-device')",
        {}, {db::TableUpdate{"thoughts", db::UpdateKind::insert}}));
    runUntilComplete(database->customUpdate(
        "INSERT INTO media_assets (asset_id, thought_id, media_type, display_name, status, "
        "mime_type, file_extension, byte_size, created_at, updated_at, remote_object_path, "
        "last_writer_device_id) VALUES ('garden-photo', (SELECT id FROM thoughts WHERE sync_id = "
        "'0c5d2a8e-7f41-4b6a-9e3d-2b8f6c1a4e77'), 'image', 'Garden', 'missing', 'image/png', "
        "'png', 2048, 1767348000, 1767348000, ?, 'another-device')",
        {db::toSqlValue(userId + "/garden-photo.enc")},
        {db::TableUpdate{"media_assets", db::UpdateKind::insert}}));
    // Whether a sweep has asked the cloud for it (the stand-in holds no such object).
    auto asked = [&] {
        // The fetch is expected to fail, so its trace is the proof: a raised retry count or the
        // mark that the object is missing. The filter on one asset makes the count 0 or 1. With
        // retries 0 and no mark it is 0, so false; after one failed try, retries 1 gives 1, so
        // true.
        const auto rows = runUntilComplete(database->customSelect(
            "SELECT COUNT(*) FROM media_assets WHERE asset_id = 'garden-photo' AND "
            "(download_retry_count > 0 OR remote_object_missing = 1)"));
        return std::get<std::int64_t>(rows.front().value(0)) == 1;
    };
    // Wipes the traces that `asked` looks for, and the retry time with them. Without this the next
    // step's wait would succeed at once on the previous step's sweep.
    auto forget = [&] {
        runUntilComplete(database->customUpdate(
            "UPDATE media_assets SET status = 'missing', download_retry_count = 0, "
            "download_retry_after = NULL, remote_object_missing = 0 WHERE asset_id = "
            "'garden-photo'",
            {}, {db::TableUpdate{"media_assets", db::UpdateKind::update}}));
    };
    pump();
    // The baseline for the three steps below: neither the first pass nor the inserts have left a
    // trace on the photo.
    EXPECT_FALSE(asked());  // "When opened": no sweep

    // The account's card: "Always" lets files download in the background at once.
    appRouter().pushNamed("data-management");
    settings_data::DataManagementScreen* hub = nullptr;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            // The cast gives null while another kind of page is on top, so the wait covers both
            // the navigation and the mapping.
            hub = dynamic_cast<settings_data::DataManagementScreen*>(
                app.routerView().pageWidget(appRouter().top().pageKey));
            return hub != nullptr && hub->get_mapped();
        },
        5000));
    hub->row("Cloud account").clicked();
    Gtk::RadioButton* always = nullptr;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            always = findMappedOf<Gtk::RadioButton>(
                *hub, [](Gtk::RadioButton& b) { return b.get_label() == "Always"; });
            return always != nullptr;
        },
        5000));
    // The card sits in a scrolled page, possibly below its fold: the button's own click.
    always->clicked();
    // This choice stays in force for the rest of the test: the return to the front and the second
    // pass both run under "Always".
    ASSERT_TRUE(always->get_active());
    EXPECT_TRUE(gtk_test::pumpUntil(asked, 10000));
    appRouter().go("/");
    pump();

    // The window goes behind another one and comes back to the front.
    forget();
    Gtk::Window other;
    other.set_default_size(200, 200);
    other.show_all();
    other.present();
    // The loss of focus has to be seen first. Otherwise the wait after `present` could pass on the
    // focus the window never gave up, with no return to the front at all.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !window->has_toplevel_focus(); }, 5000));
    window->present();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return window->has_toplevel_focus(); }, 5000));
    EXPECT_TRUE(gtk_test::pumpUntil(asked, 10000));
    other.hide();

    // A pass that went through.
    forget();
    // A fresh outcome, since `first` already holds a value and would end the wait immediately. No
    // password is typed for this pass.
    auto second = std::make_shared<Outcome>();
    spawn(runSync(app, second), "manual sync");
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return second->has_value(); }, 20000));
    ASSERT_TRUE(second->value());
    EXPECT_TRUE(std::holds_alternative<cloud_sync::SyncSuccess>(*second->value()));
    EXPECT_TRUE(gtk_test::pumpUntil(asked, 10000));

    // The root widget leaves the window while both still exist. The tasks are drained before the
    // closing brace destroys the app, then the window.
    window->remove();
    runUntilComplete(services::LibsecretStore().removeAll());
    kestrova::testing::drainDetachedTasks();
}

}  // namespace
}  // namespace kestrova::app
