// A sign-in in the running app leads through the terms and the encryption password to a first
// sync against the stand-in backend.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <memory>

#include "app/router/app_router.h"
#include "app/router/route_restoration.h"
#include "app/router/ui/router_view.h"
#include "app/ui/account_flow_support.h"
#include "app/ui/account_wiring.h"
#include "app/ui/main_app.h"
#include "app_ui_support.h"
#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "db/database_provider.h"
#include "db/tables/sync_metadata.h"
#include "db/tables/user_settings.h"
#include "features/cloud_sync/account/widgets/encryption_password_dialog.h"
#include "features/cloud_sync/account/widgets/legal_acceptance_dialog.h"
#include "features/cloud_sync/engine/sync_orchestrator.h"
#include "features/cloud_sync/engine/sync_state_notifiers.h"
#include "features/cloud_sync/engine/tombstone_cleaner.h"
#include "features/cloud_sync/export/sync_export_service.h"
#include "features/cloud_sync/services/device_identity_service.h"
#include "features/cloud_sync/services/sync_id_service.h"
#include "features/cloud_sync/services/sync_import_decryptor.h"
#include "features/cloud_sync/services/sync_import_service.h"
#include "features/home_screen/providers/sensitive_tab_guard_providers.h"
#include "features/home_screen/widgets/home_screen.h"
#include "features/home_screen/widgets/sync_now_dialog.h"
#include "notes/welcome/welcome_notes.h"
#include "services/backend/backend_client.h"
#include "services/backend/soup_http_client.h"
#include "services/backend/supabase_startup.h"
#include "services/backend/supabase_sync_service.h"
#include "services/encryption/encryption_password_service.h"
#include "services/secure_storage/libsecret_store.h"
#include "standin_app_support.h"
#include "standin_backend.h"
#include "support/gtk_pump.h"
#include "support/temp_dir.h"
#include "support/xtest_input.h"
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

template <typename D>
int shownDialogs() {
    int shown = 0;
    for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
        if (auto* dialog = dynamic_cast<D*>(top); dialog != nullptr && dialog->get_visible()) {
            ++shown;
        }
    }
    return shown;
}

// A shown widget of type W in `widget` (or itself) that `matches`.
template <typename W>
W* findShown(GtkWidget* widget, const std::function<bool(W&)>& matches) {
    if (!gtk_widget_get_mapped(widget)) {
        return nullptr;
    }
    if (auto* found = dynamic_cast<W*>(Glib::wrap(widget)); found != nullptr && matches(*found)) {
        return found;
    }
    if (!GTK_IS_CONTAINER(widget)) {
        return nullptr;
    }
    W* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* child = children; child != nullptr && found == nullptr; child = child->next) {
        found = findShown<W>(GTK_WIDGET(child->data), matches);
    }
    g_list_free(children);
    return found;
}

bool showsLabel(const std::string& text) {
    for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
        if (findShown<Gtk::Label>(GTK_WIDGET(top->gobj()), [&](Gtk::Label& label) {
                return label.get_text() == text;
            }) != nullptr) {
            return true;
        }
    }
    return false;
}

// Types `text` into `entry` through the X server, as a user's keyboard does.
void typeInto(Gtk::Entry& entry, const std::string& text) {
    gtk_test::clickCentre(GTK_WIDGET(entry.gobj()));
    for (const char c : text) {
        const KeySym sym = gdk_unicode_to_keyval(static_cast<guint32>(c));
        const KeyCode code = XKeysymToKeycode(gtk_test::xDisplay(), sym);
        if (XkbKeycodeToKeysym(gtk_test::xDisplay(), code, 0, 0) != sym) {
            gtk_test::keyChord({GDK_KEY_Shift_L, static_cast<unsigned int>(sym)});
        } else {
            gtk_test::keyChord({static_cast<unsigned int>(sym)});
        }
    }
}

// Answers the shown password dialog as a user does: the password typed, "Continue" clicked.
void answerPassword(cloud_account::EncryptionPasswordDialog& dialog, const std::string& password) {
    typeInto(dialog.passwordEntry(), password);
    ASSERT_EQ(dialog.passwordEntry().get_text(), password);
    auto* proceed = findShown<Gtk::Button>(GTK_WIDGET(dialog.gobj()), [](Gtk::Button& button) {
        return button.get_label() == "Continue";
    });
    ASSERT_NE(proceed, nullptr);
    gtk_test::clickCentre(GTK_WIDGET(proceed->gobj()));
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
    standin::StandinBackend server;
    testing::startOverStandin(server);
    MainApp app(design::ThemeStartupSnapshot{}, nullptr, nullptr);
    auto window = testing::showInWindow(app);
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
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return !activity->isSyncRunActive(); }, 60000));
}

// A second computer signs in to an account whose cloud copy is encrypted: a password that does
// not open it is asked for again, with why, instead of ending the setup; the right one is kept.
TEST(FirstSyncSetupTest, ASignInsWrongEncryptionPasswordIsAskedForAgain) {
    privateDataHome();
    if (!design::gallery::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    if (!gtk_test::hasXTest()) {
        GTEST_SKIP() << "no XTEST";
    }
    bindMainContext();
    forgetStoredSecrets();
    standin::StandinBackend server;
    if (!hasAppRouter()) {
        configureAppRouter(AppRouteRestorePlan{});
    }
    const std::string email = "second-device@example.com";
    const std::string right = "Lantern-river-77";
    auto compose = [&server](std::unique_ptr<MainApp>& app, std::unique_ptr<Gtk::Window>& window) {
        backend::setBackendStartupOverrides(
            {nullptr, std::make_shared<services::MemorySecretStore>(),
             backend::BackendSettings{server.baseUrl(), server.publicKey()}});
        appRouter().go("/");
        pump();
        app = std::make_unique<MainApp>(design::ThemeStartupSnapshot{}, nullptr, nullptr);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1280, 720);
        window->add(*Glib::wrap(app->rootWidget()));
        window->show_all();
        auto account = app->account().account();
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return account->backend().available(); }, 10000));
    };
    auto shownPassword = [] {
        cloud_account::EncryptionPasswordDialog* dialog = nullptr;
        gtk_test::pumpUntil(
            [&] {
                dialog = shownDialog<cloud_account::EncryptionPasswordDialog>();
                return dialog != nullptr && dialog->get_mapped();
            },
            20000);
        return dialog;
    };

    // The first computer: a note and a password, synced, so the cloud holds encrypted rows.
    {
        std::unique_ptr<MainApp> app;
        std::unique_ptr<Gtk::Window> window;
        compose(app, window);
        auto account = app->account().account();
        runUntilComplete(
            account->backend().signUp(email, "correct horse", backend::Json::object()));
        account->sessionChanged();
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] {
                return account->state().legalGate() != cloud_sync::CloudSyncLegalGate::checking;
            },
            10000));
        runUntilComplete(account->acceptLegalDocuments("manual_sync"));
        // Written as this computer's own (a note with no writer is not its to send): the cloud
        // then holds an encrypted note whether or not the start-up's own rows came before the
        // pass, so a wrong password has something to fail against.
        auto database = app->container().read(databaseProvider);
        const std::string deviceId =
            runUntilComplete(cloud_sync::DeviceIdentityService::deviceIdFor(database));
        runUntilComplete(database->customUpdate(
            "INSERT INTO thoughts (title, body, body_format, body_plaintext, created_at, "
            "updated_at, sync_id, last_writer_device_id) VALUES ('Seeds', 'Beans.', 'markdown', "
            "'Beans.', 1767348000, 1767348000, '7e0b3d55-3c2f-4d7a-9a41-5b7d2f0c6e11', ?)",
            {db::toSqlValue(deviceId)}, {db::TableUpdate{"thoughts", db::UpdateKind::insert}}));
        auto synced = std::make_shared<std::optional<std::optional<cloud_sync::SyncResult>>>();
        spawn(
            [](MainApp& a, auto out) -> Task<void> {
                auto running = a.account().runManualSync(false, false);
                *out = co_await std::move(running);
            }(*app, synced),
            "manual sync");
        auto* password = shownPassword();
        ASSERT_NE(password, nullptr);
        password->passwordEntry().set_text(right);
        password->confirmEntry().set_text(right);
        password->submit();
        // A whole pass, with the key's memory-hard derivation, takes most of 20 s beside a
        // loaded suite: the bound is for a pass that never ends.
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return synced->has_value(); }, 60000));
        ASSERT_TRUE(synced->value());
        ASSERT_TRUE(std::holds_alternative<cloud_sync::SyncSuccess>(*synced->value()));
        window->remove();
    }
    drainDetachedTasks();
    forgetStoredSecrets();  // the second computer has no password stored

    std::unique_ptr<MainApp> app;
    std::unique_ptr<Gtk::Window> window;
    compose(app, window);
    auto account = app->account().account();
    auto signIn = [&] {
        runUntilComplete(account->backend().signIn(email, "correct horse"));
        account->sessionChanged();
        account->raiseSyncSetupTrigger();
    };
    signIn();
    auto* asked = shownPassword();
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->get_title(), "Enter Encryption Password");
    answerPassword(*asked, "Wrong-password-11");
    // Asked again, saying why; the toast says so too.
    // The toast and the dialog come in either order, and the toast may go before the dialog is
    // back: each is looked for on every turn.
    cloud_account::EncryptionPasswordDialog* again = nullptr;
    bool toasted = false;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            toasted = toasted || showsLabel("Wrong encryption password. Try again.");
            again = shownDialog<cloud_account::EncryptionPasswordDialog>();
            return toasted && again != nullptr && again->get_mapped() &&
                   findShown<Gtk::Label>(GTK_WIDGET(again->gobj()), [](Gtk::Label& label) {
                       return label.get_text() == kWrongPasswordMessage;
                   }) != nullptr;
        },
        20000));
    asked = again;
    // The watcher uploads what waited for the password as soon as it is stored, and on a slow
    // machine that upload still runs when the offer is due: it is no first sync and must not
    // stand in for the offer. Held here for the whole answer, so every run meets it.
    auto activity = app->container().notifier(cloud_sync::syncActivityProvider);
    activity->begin(cloud_sync::SyncActivitySource::realTimeWatcher);
    answerPassword(*asked, right);
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            return runUntilComplete(services::LibsecretStore().read(
                       services::kEncryptionPasswordKey)) == std::optional(right);
        },
        20000));
    // The setup goes on to offer the first sync; answered as a user would, its sequence ends
    // before the app goes (left open, it would stay suspended past the app's end).
    home::SyncNowDialog* offer = nullptr;
    const bool offered = gtk_test::pumpUntil(
        [&] { return (offer = shownDialog<home::SyncNowDialog>()) != nullptr; }, 20000);
    activity->end(cloud_sync::SyncActivitySource::realTimeWatcher);
    ASSERT_TRUE(offered);
    offer->answer(false);
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return shownDialog<home::SyncNowDialog>() == nullptr; }, 5000));
    drainDetachedTasks();
    window->remove();
    forgetStoredSecrets();
}

// A second computer's first download of a library large enough for the lists to wait for the
// pass: the home list shows the account's notes once, and never the welcome notes counted beside
// them (they are retired before the list reads the pass, and their rows' exit is no note).
TEST(FirstSyncSetupTest, AFirstDownloadNeverCountsTheWelcomeNotesBesideTheAccountsNotes) {
    privateDataHome();
    if (!design::gallery::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    bindMainContext();
    forgetStoredSecrets();
    standin::StandinBackend server;
    if (!hasAppRouter()) {
        configureAppRouter(AppRouteRestorePlan{});
    }
    const std::string email = "library@example.com";
    const std::string password = "Lantern-river-77";
    // Half a download page and more: the lists then read once the pass is done.
    constexpr int kNotes = 600;
    auto compose = [&server](std::unique_ptr<MainApp>& app, std::unique_ptr<Gtk::Window>& window) {
        backend::setBackendStartupOverrides(
            {nullptr, std::make_shared<services::MemorySecretStore>(),
             backend::BackendSettings{server.baseUrl(), server.publicKey()}});
        appRouter().go("/");
        pump();
        app = std::make_unique<MainApp>(design::ThemeStartupSnapshot{}, nullptr, nullptr);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1280, 720);
        window->add(*Glib::wrap(app->rootWidget()));
        window->show_all();
        auto account = app->account().account();
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return account->backend().available(); }, 10000));
    };
    auto syncAnswering = [&password](MainApp& app) {
        auto synced = std::make_shared<std::optional<std::optional<cloud_sync::SyncResult>>>();
        spawn(
            [](MainApp& a, auto out) -> Task<void> {
                auto running = a.account().runManualSync(false, false);
                *out = co_await std::move(running);
            }(app, synced),
            "manual sync");
        cloud_account::EncryptionPasswordDialog* asked = nullptr;
        EXPECT_TRUE(gtk_test::pumpUntil(
            [&] {
                return (asked = shownDialog<cloud_account::EncryptionPasswordDialog>()) != nullptr;
            },
            20000));
        if (asked != nullptr) {
            asked->passwordEntry().set_text(password);
            asked->submit();
        }
        EXPECT_TRUE(gtk_test::pumpUntil([&] { return synced->has_value(); }, 60000));
        return synced->has_value() && synced->value() &&
               std::holds_alternative<cloud_sync::SyncSuccess>(*synced->value());
    };
    auto acceptTerms = [](cloud_account::CloudAccount& account) {
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] { return account.state().legalGate() != cloud_sync::CloudSyncLegalGate::checking; },
            10000));
        runUntilComplete(account.acceptLegalDocuments("manual_sync"));
    };

    // The first computer uploads its library, none of it in a folder: the engine alone over a
    // database of its own, with the app's key settings.
    {
        kestrova::testing::TempDir dir;
        auto database =
            std::make_shared<db::AppDatabase>((dir.path() / "kestrova_db.sqlite").string());
        db::installSchemaCreation(*database);
        auto secrets = std::make_shared<services::MemorySecretStore>();
        backend::BackendClient client(
            backend::BackendSettings{server.baseUrl(), server.publicKey()},
            std::make_shared<backend::SoupHttpClient>(), secrets);
        runUntilComplete(client.auth().signUp(email, "correct horse"));
        const std::string device = runUntilComplete(db::getDeviceId(*database));
        runUntilComplete(database->run([&](db::Session& s) {
            s.transaction([&](db::Session& t) {
                for (int i = 0; i < kNotes; ++i) {
                    const std::string body = "Library note " + std::to_string(i);
                    t.runInsert(
                        "INSERT INTO thoughts (title, body, body_format, body_plaintext, "
                        "created_at, updated_at, sync_id, version, last_writer_device_id) VALUES "
                        "(?, ?, 'markdown', ?, 1767348000, 1767348000, ?, 1, ?)",
                        {body, body, body, "library-" + std::to_string(i), device});
                }
            });
        }));
        auto gateway = std::make_shared<backend::SupabaseSyncService>(client);
        auto deviceId = [database] { return db::getDeviceId(*database); };
        cloud_sync::SyncImportDependencies imports;
        imports.database = database;
        imports.decrypt = cloud_sync::syncImportDecryptor();
        imports.deviceId = deviceId;
        cloud_sync::SyncOrchestratorDependencies deps;
        deps.database = database;
        deps.gateway = gateway;
        deps.importer = std::make_shared<cloud_sync::SyncImportService>(imports);
        deps.exporter = std::make_shared<cloud_sync::SyncExportService>(database);
        deps.passwords = std::make_shared<services::EncryptionPasswordService>(
            secrets, std::make_shared<services::KeyDerivationService>());
        deps.tombstones = std::make_shared<cloud_sync::TombstoneCleaner>(database, gateway.get());
        deps.syncIds = std::make_shared<cloud_sync::SyncIdService>(database, deviceId);
        cloud_sync::SyncOrchestrator first(deps);
        const cloud_sync::SyncResult up =
            runUntilComplete(first.sync(password, cloud_sync::SyncActivitySource::manual));
        ASSERT_TRUE(std::holds_alternative<cloud_sync::SyncSuccess>(up));
        runUntilComplete(database->close());
    }

    // The second computer starts with the welcome notes, then signs in and downloads.
    forgetStoredSecrets();
    std::unique_ptr<MainApp> app;
    std::unique_ptr<Gtk::Window> window;
    compose(app, window);
    auto database = app->container().read(databaseProvider);
    const auto liveWelcome = [&] {
        return std::get<std::int64_t>(
            runUntilComplete(
                database->customSelect("SELECT COUNT(*) FROM thoughts WHERE deleted = 0 AND "
                                       "last_writer_device_id = ?",
                                       {db::SqlValue(std::string(notes::kWelcomeNotesWriter))}))
                .front()
                .value(0));
    };
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return liveWelcome() > 0; }, 10000));
    Gtk::Label* count = nullptr;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            count = findShown<Gtk::Label>(GTK_WIDGET(window->gobj()), [](Gtk::Label& label) {
                const std::string text = label.get_text();
                return label.get_style_context()->has_class("dim-label") &&
                       text.ends_with(" notes") &&
                       label.get_ancestor(home::HomeScreen::get_type()) != nullptr;
            });
            return count != nullptr;
        },
        10000));
    // The list's first read can come back from before the welcome notes were stored; what counts
    // is the welcome notes' own count, once the list shows it.
    const std::string before = std::to_string(liveWelcome()) + " notes";
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return count->get_text() == before; }, 10000))
        << "the home list shows " << count->get_text() << ", not the welcome notes' " << before;
    std::vector<std::string> shown;
    auto counting = count->property_label().signal_changed().connect(
        [&] { shown.push_back(count->get_text()); });
    auto account = app->account().account();
    runUntilComplete(account->backend().signIn(email, "correct horse"));
    account->sessionChanged();
    acceptTerms(*account);
    ASSERT_TRUE(syncAnswering(*app));
    const std::string final = std::to_string(kNotes) + " notes";
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return count->get_text() == final; }, 10000));
    pump();
    counting.disconnect();
    EXPECT_EQ(liveWelcome(), 0);
    // While the downloading card hides the welcome notes, the header counts none of them.
    for (const std::string& text : shown) {
        EXPECT_TRUE(text == before || text == "0 notes" || text == final)
            << "the home list showed " << text << " on the way from " << before << " to " << final;
    }
    window->remove();
    drainDetachedTasks();
    forgetStoredSecrets();
}

// "Sync now" from the palette: signed out it stops with its message; signed in it asks for the
// terms and a password that opens the (empty) cloud copy, runs one pass, and next time runs at
// once.
TEST(ManualSyncTest, ChecksFirstThenRunsOnePass) {
    privateDataHome();
    if (!design::gallery::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    standin::StandinBackend server;
    testing::startOverStandin(server);
    MainApp app(design::ThemeStartupSnapshot{}, nullptr, nullptr);
    auto window = testing::showInWindow(app);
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
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return first->has_value(); }, 60000));
    ASSERT_TRUE(first->value());
    EXPECT_TRUE(std::holds_alternative<cloud_sync::SyncSuccess>(*first->value()));

    // The password is stored now: the next sync asks nothing.
    // A pass that went through asks for the notifications to be planned again.
    int replans = 0;
    app.account().setNotificationReplanner([&replans] { ++replans; });
    auto second = std::make_shared<Outcome>();
    spawn(run(second), "manual sync");
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return second->has_value(); }, 60000));
    ASSERT_TRUE(second->value());
    EXPECT_TRUE(std::holds_alternative<cloud_sync::SyncSuccess>(*second->value()));
    EXPECT_EQ(replans, 1);
    EXPECT_EQ(shownDialog<cloud_account::EncryptionPasswordDialog>(), nullptr);
    window->remove();
    forgetStoredSecrets();
}

// A sync started while the sign-in's setup still waits on its terms asks for the password; the
// setup, let go on while that question is open, asks for none of its own: it takes the password
// the sync was given.
TEST(ManualSyncTest, TheSetupGoingOnWhileASyncAsksForThePasswordAsksNothingMore) {
    privateDataHome();
    if (!design::gallery::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    standin::StandinBackend server;
    testing::startOverStandin(server);
    MainApp app(design::ThemeStartupSnapshot{}, nullptr, nullptr);
    auto window = testing::showInWindow(app);
    auto account = app.account().account();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return account->backend().available(); }, 10000));

    runUntilComplete(
        account->backend().signUp("once@example.com", "correct horse", backend::Json::object()));
    account->sessionChanged();
    cloud_account::LegalAcceptanceDialog* terms = nullptr;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return (terms = shownDialog<cloud_account::LegalAcceptanceDialog>()) != nullptr; },
        10000));
    // Accepted elsewhere meanwhile: the sync goes straight on to the password.
    runUntilComplete(account->acceptLegalDocuments("manual_sync"));
    auto synced = std::make_shared<std::optional<std::optional<cloud_sync::SyncResult>>>();
    spawn(
        [](MainApp* app, decltype(synced) out) -> Task<void> {
            auto running = app->account().runManualSync(true, false);
            *out = co_await std::move(running);
        }(&app, synced),
        "manual sync");
    cloud_account::EncryptionPasswordDialog* password = nullptr;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            return (password = shownDialog<cloud_account::EncryptionPasswordDialog>()) != nullptr;
        },
        10000));

    terms->setAgreed(true);
    terms->submit();
    // An effect that must not come: the setup's own password question beside the sync's.
    EXPECT_FALSE(gtk_test::pumpUntil(
        [] { return shownDialogs<cloud_account::EncryptionPasswordDialog>() > 1; }, 3000))
        << "the password was asked for twice at once";
    password->passwordEntry().set_text("Lantern-river-77");
    password->confirmEntry().set_text("Lantern-river-77");
    password->submit();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return synced->has_value(); }, 60000));
    ASSERT_TRUE(synced->value());
    EXPECT_TRUE(std::holds_alternative<cloud_sync::SyncSuccess>(*synced->value()));

    // The setup goes on to its one-time offer (or, with the pass still running, records it as
    // seen) without asking again.
    auto database = app.container().read(databaseProvider);
    const std::string userId = account->state().user->id;
    const auto offerSettled = [&] {
        return shownDialog<home::SyncNowDialog>() != nullptr ||
               runUntilComplete(database->run(
                   [userId](db::Session& s) { return db::hasSeenSyncPrompt(s, userId); }));
    };
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            return offerSettled() ||
                   shownDialog<cloud_account::EncryptionPasswordDialog>() != nullptr;
        },
        20000));
    EXPECT_EQ(shownDialog<cloud_account::EncryptionPasswordDialog>(), nullptr)
        << "the setup asked for the password the sync had stored";
    if (auto* offer = shownDialog<home::SyncNowDialog>()) {
        offer->answer(false);
    }
    window->remove();
    forgetStoredSecrets();
    auto activity = app.container().notifier(cloud_sync::syncActivityProvider);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return !activity->isSyncRunActive(); }, 60000));
}

}  // namespace
}  // namespace kestrova::app
