#include <gtest/gtest.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtkmm/overlay.h>
#include <gtkmm/window.h>

#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "design/widgets/theme_runtime.h"
#include "features/cloud_sync/account/encryption_password_rule.h"
#include "features/cloud_sync/account/sync_indicator_rules.h"
#include "features/cloud_sync/account/widgets/account_dialogs.h"
#include "features/cloud_sync/account/widgets/cloud_auth_screen.h"
#include "features/cloud_sync/account/widgets/cloud_sync_card.h"
#include "features/cloud_sync/account/widgets/encryption_password_dialog.h"
#include "features/cloud_sync/account/widgets/legal_acceptance_dialog.h"
#include "features/cloud_sync/account/widgets/sync_indicator_button.h"
#include "services/backend/backend_client.h"
#include "services/backend/soup_http_client.h"
#include "services/backend/stalled_request_guard.h"
#include "standin_backend.h"
#include "support/gtk_pump.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::cloud_account {
namespace {

// Lets plain test code use a coroutine's result: the task is moved into runUntilComplete, so it is
// used up and cannot be awaited again. It returns only when the task has ended, unlike spawn(),
// which leaves the work running while the test pumps.
template <typename T>
T wait(Task<T> task) {
    return runUntilComplete(std::move(task));
}

// GoogleTest makes a fresh fixture for each test, so the server, both stores and the account start
// anew and one test's sign-up is not seen by the next.
class AccountUiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Without a display the test is skipped here, before client, account or window_ exist.
        // TearDown still runs after a skip and must cope with those empty pointers.
        if (!gtk_test::initGtk()) {
            GTEST_SKIP() << "no display";
        }
        bindMainContext();
        // The theme runtime is one object for the whole process, so the light theme is set again
        // here: a test that stopped halfway through its pictures could have left the dark one on.
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
        client = std::make_unique<backend::BackendClient>(
            backend::BackendSettings{server.baseUrl(), server.publicKey()},
            std::make_shared<backend::StalledRequestGuard>(
                std::make_shared<backend::SoupHttpClient>(), std::chrono::seconds(20)),
            sessionStore);
        // The account reaches the client through a function returning this bare pointer, which
        // owns nothing. The client must therefore stay alive, and not be replaced, for as long as
        // the account is in use.
        auto* raw = client.get();
        account = std::make_shared<CloudAccount>(
            makeClientAccountBackend([raw] { return raw; }, {}), switchStore);
        // Start-up has finished before a test builds its first widget on the account, so the first
        // texts checked come from a started account.
        wait(account->start());
        window_ = std::make_unique<Gtk::Window>();
        window().set_default_size(720, 900);
    }
    void TearDown() override {
        // Empty when SetUp skipped the test. Otherwise the child is taken out first, then the
        // window goes, and a short pump lets GTK work off what the closing queued.
        if (window_) {
            window().remove();
            window_.reset();
            gtk_test::pump(20);
        }
    }

    void show(Gtk::Widget& widget) {
        // A Gtk::Window holds a single child, so the one shown before has to leave before another
        // is added.
        window().remove();
        window().add(widget);
        // show_all() reaches down into the widget and shows its children too. Parts that should
        // stay hidden in the present state have to withstand this, which several tests rely on.
        window().show_all();
        gtk_test::pump(100);
    }
    // Draws the window into an image in memory rather than copying the screen, so other windows
    // lying over it do not matter.
    void screenshot(Gtk::Window& target, const std::string& name) {
        target.queue_draw();
        // Layout and redraw happen in the main loop. The size is read only after this pump, so the
        // picture matches the settled window.
        gtk_test::pump(150);
        const int w = target.get_allocated_width();
        const int h = target.get_allocated_height();
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(GTK_WIDGET(target.gobj()), cr->cobj());
        surface->flush();
        // gdk_pixbuf_get_from_surface returns a new reference, which Glib::wrap takes over, so
        // nothing needs to be released by hand. The flush before it completes the pending drawing
        // before the pixels are read.
        auto shot = Glib::wrap(gdk_pixbuf_get_from_surface(surface->cobj(), 0, 0, w, h));
        // An ASSERT inside a helper leaves only the helper: the calling test is marked as failed
        // but carries on.
        ASSERT_TRUE(shot);
        design::gallery::saveArtifact(shot, name);
    }
    // Expects the light theme on entry, since the first picture is taken without setting it, and
    // puts it back at the end for the steps that follow.
    void bothThemes(Gtk::Window& target, const std::string& name) {
        screenshot(target, name + "-light");
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
        screenshot(target, name + "-dark");
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    }
    // Signs up through the client, not a screen, and returns once the check of the terms has
    // settled. The terms are then still unaccepted, so tests that need sync allowed call
    // acceptLegalDocuments() next. The wait matters: until the gate leaves "checking", the widgets
    // would show a passing state.
    void signUp(const std::string& email) {
        wait(client->auth().signUp(email, "correct horse"));
        account->sessionChanged();
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] {
                return account->state().legalGate() != cloud_sync::CloudSyncLegalGate::checking;
            },
            5000));
    }

    // Members are destroyed in reverse order, so the server, declared first, outlives the client
    // and the account that talk to it.
    standin::StandinBackend server;
    // Kept apart from switchStore: this one goes to the client, the other to the account. A write
    // failure set on switchStore thus hits the sync setting and leaves the session alone.
    std::shared_ptr<services::MemorySecretStore> sessionStore =
        std::make_shared<services::MemorySecretStore>();
    std::shared_ptr<services::MemorySecretStore> switchStore =
        std::make_shared<services::MemorySecretStore>();
    // Must stay declared before the account, whose backend holds a bare pointer to this object; in
    // reverse destruction the account then goes first.
    std::unique_ptr<backend::BackendClient> client;
    std::shared_ptr<CloudAccount> account;
    // Made once GTK is up.
    std::unique_ptr<Gtk::Window> window_;
    // Valid only once SetUp has got past the display check; before that window_ is null. TearDown
    // tests the pointer itself before it calls this.
    Gtk::Window& window() { return *window_; }
};

TEST_F(AccountUiTest, SignInScreenSignsInThroughItsFields) {
    // The address has to be known to the server before the screen can sign in with it. Signing out
    // again gives the screen its signed-out form to start from.
    wait(client->auth().signUp("ui@example.com", "correct horse"));
    wait(client->auth().signOut());
    account->sessionChanged();
    // Counts the calls instead of noting just one, so the wait for exactly 1 below would also run
    // out if the screen went home twice at once.
    int wentHome = 0;
    CloudAuthHooks hooks;
    hooks.goHome = [&] { ++wentHome; };
    CloudAuthScreen screen(account, hooks, "/cloud-auth", "https://app.invalid/#/reset-password",
                           {}, "https://legal.invalid/terms", "https://legal.invalid/privacy");
    show(screen);
    EXPECT_EQ(screen.heading().get_text(), "Sign In to Sync");
    EXPECT_EQ(screen.primaryButton().get_label(), "Sign In");
    bothThemes(window(), "sign-in");

    // Account creation waits for the terms box.
    screen.toggleButton().clicked();
    EXPECT_EQ(screen.primaryButton().get_label(), "Create Account");
    EXPECT_FALSE(screen.primaryButton().get_sensitive());
    EXPECT_TRUE(screen.confirmEntry().get_visible());
    screen.legalCheck().set_active(true);
    EXPECT_TRUE(screen.primaryButton().get_sensitive());
    screenshot(window(), "sign-up-light");
    // Back to the sign-in form, so that the main button signs in again rather than creating an
    // account.
    screen.toggleButton().clicked();
    EXPECT_FALSE(screen.confirmEntry().get_visible());

    // The spaces around the address are deliberate. The field is not filled in again, so the
    // successful sign-in further down also shows that they do no harm.
    screen.emailEntry().set_text(" ui@example.com ");
    screen.passwordEntry().set_text("wrong horse");
    screen.primaryButton().clicked();
    // The click only starts the request; the message appears when the server's refusal comes back
    // through the main loop.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !screen.errorText().empty(); }, 5000));
    EXPECT_EQ(screen.errorText(), "Incorrect email or password. (Code: 400)");
    // A refused password stays in its field, so the user can correct it instead of typing it anew.
    EXPECT_EQ(screen.passwordEntry().get_text(), "wrong horse");
    screenshot(window(), "sign-in-wrong-password");

    screen.passwordEntry().set_text("correct horse");
    // Activating the entry is what Enter does, so this attempt goes through the keyboard path
    // while the one before used the button.
    screen.passwordEntry().activate();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return wentHome == 1; }, 5000));
    // Signed in, the heading is the account card's pill (the terms still being checked here).
    EXPECT_EQ(screen.heading().get_text(), cloudSyncCardTexts(account->state()).pill);
    EXPECT_TRUE(screen.signOutButton().get_visible());
    EXPECT_TRUE(account->state().syncSetupTrigger);
    bothThemes(window(), "sign-in-connected");
}

// Covers both forms of the dialog: built with true it has a confirmation and applies the full rule
// to a new password; with false it asks for an existing one and checks its length.
TEST_F(AccountUiTest, EncryptionPasswordDialogAppliesTheRuleBeforeItCloses) {
    window().show_all();
    EncryptionPasswordDialog set(&window(), true, "Create a password to encrypt your data.");
    set.show();
    gtk_test::pump(50);
    // The two entries differ in the last character only, 12 against 13, so the mismatch is what
    // gets reported.
    set.passwordEntry().set_text("Abcdefghij12");
    set.confirmEntry().set_text("Abcdefghij13");
    set.submit();
    EXPECT_EQ(set.errorText(), "Passwords do not match.");
    // Now both entries agree, but without the capital letter the password is refused by the rule
    // itself.
    set.passwordEntry().set_text("abcdefghij12");
    set.confirmEntry().set_text("abcdefghij12");
    set.submit();
    EXPECT_EQ(set.errorText(), std::string(kEncryptionPasswordRule));
    screenshot(set, "encryption-password-set-light");
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
    screenshot(set, "encryption-password-set-dark");
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    set.passwordEntry().activate();  // Enter moves on to the confirmation
    EXPECT_TRUE(set.confirmEntry().is_focus());
    // Spaces at both ends are part of the password. Trimming them would yield another password
    // than the one the user typed twice.
    set.passwordEntry().set_text(" Abcdefghij1 ");
    set.confirmEntry().set_text(" Abcdefghij1 ");
    set.submit();
    EXPECT_EQ(set.result(), " Abcdefghij1 ");  // exactly as typed
    // This dialog object lives on to the end of the test and stays among the toplevels. Hidden, it
    // is passed over by the search for the second dialog, which takes visible ones only.
    set.hide();

    // The outer optional tells whether the callback has run, the inner one whether it brought a
    // password. A cancel is thus a set outer value holding nullopt, distinct from no answer yet.
    std::optional<std::optional<std::string>> answer;
    showEncryptionPasswordDialog(&window(), false, "Enter it.",
                                 [&](std::optional<std::string> value) { answer = value; });
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            for (auto* top : Gtk::Window::list_toplevels())
                if (dynamic_cast<EncryptionPasswordDialog*>(top) != nullptr && top->get_visible())
                    return true;
            return false;
        },
        5000));
    Gtk::Window* shown = nullptr;
    for (auto* top : Gtk::Window::list_toplevels()) {
        if (dynamic_cast<EncryptionPasswordDialog*>(top) != nullptr && top->get_visible()) {
            shown = top;
        }
    }
    ASSERT_NE(shown, nullptr);
    auto* enter = dynamic_cast<EncryptionPasswordDialog*>(shown);
    // Seven characters, one short of the eight required. With no confirmation to move on to, Enter
    // submits at once and the message appears.
    enter->passwordEntry().set_text("seven77");
    enter->passwordEntry().activate();
    EXPECT_EQ(enter->errorText(), "Password must be at least 8 characters.");
    enter->response(Gtk::RESPONSE_CANCEL);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return answer.has_value(); }, 1000));
    EXPECT_EQ(*answer, std::nullopt);  // "Cancel" answers nothing, whatever was typed
}

// Under 50 MiB a file passes at once; from 50 MiB the user is told, and answered false, only
// while the asking screen is shown.
TEST_F(AccountUiTest, LargeFilesAreToldNotToSync) {
    // This label sits in the shown window and stands for a screen still open, unlike the second
    // label below, which is put in no window.
    Gtk::Label field("attachment");
    show(field);
    std::optional<bool> answer;
    // The coroutine reaches answer through the lambda object, so ask has to outlive the tasks it
    // starts; as a local of the test it does. The context and size are parameters and are kept in
    // the coroutine's own frame.
    auto ask = [&answer](Gtk::Widget* context, std::int64_t size) -> Task<void> {
        auto asking = confirmSyncableFileSize(context, size);
        answer = co_await std::move(asking);
    };
    // 50 MiB is 50 × 1024 × 1024 = 52,428,800 bytes, so this size is one byte below the limit and
    // the next ones are exactly on it.
    spawn(ask(&field, 52'428'799), "file size");
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return answer.has_value(); }, 1000));
    EXPECT_TRUE(*answer);

    Gtk::Label gone("not shown");
    // Without the reset the earlier answer would satisfy the next wait at once, and the new call
    // would go unchecked.
    answer.reset();
    spawn(ask(&gone, 52'428'800), "file size");
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return answer.has_value(); }, 1000));
    // The answer came though nobody pressed a button: with no screen to show a dialog over, the
    // file is refused straight away.
    EXPECT_FALSE(*answer);

    answer.reset();
    spawn(ask(&field, 52'428'800), "file size");
    Gtk::Dialog* shown = nullptr;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            for (auto* top : Gtk::Window::list_toplevels()) {
                auto* dialog = dynamic_cast<Gtk::Dialog*>(top);
                if (dialog != nullptr && dialog->get_visible() &&
                    dialog->get_title() == "File Too Large") {
                    shown = dialog;
                }
            }
            return shown != nullptr;
        },
        3000));
    // The question stays open while the dialog does; only the response below settles it.
    EXPECT_FALSE(answer.has_value());
    shown->response(Gtk::RESPONSE_OK);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return answer.has_value(); }, 1000));
    // OK merely confirms the message: the file is refused all the same.
    EXPECT_FALSE(*answer);
}

TEST_F(AccountUiTest, CloudIconFollowsTheAccountAndTheSyncState) {
    // Declared before the icon, which follows it, so the container is destroyed after the icon.
    ProviderContainer container;
    std::string opened;
    SyncIndicatorButton icon(account, container, [&](const std::string& route) { opened = route; });
    window().set_default_size(160, 48);
    window().resize(160, 48);
    show(icon);
    // The looks in this test are read right after a change, mostly without a pump, so the icon
    // must bring itself up to date during the notifier call, not at some later turn of the loop.
    EXPECT_EQ(icon.look().state, CloudIconState::signedOut);
    bothThemes(window(), "cloud-icon-signed-out");
    icon.clicked();
    EXPECT_EQ(opened, "cloud-auth");

    signUp("icon@example.com");
    EXPECT_EQ(icon.look().state, CloudIconState::paused);  // terms not accepted yet
    wait(account->acceptLegalDocuments("settings_screen"));
    EXPECT_EQ(icon.look().state, CloudIconState::notSyncedYet);  // no pass has gone through
    EXPECT_EQ(icon.look().iconName, "weather-overcast-symbolic");
    bothThemes(window(), "cloud-icon-not-synced-yet");
    container.notifier(cloud_sync::syncIndicatorProvider)->markSuccess();
    EXPECT_EQ(icon.look().state, CloudIconState::synced);
    bothThemes(window(), "cloud-icon-synced");
    icon.clicked();
    // The route was "cloud-auth" until now, so the changed value proves that this click was the
    // one that set it. The same holds for the click in the reauth state further down.
    EXPECT_EQ(opened, "data-management");

    container.notifier(cloud_sync::syncActivityProvider)
        ->begin(cloud_sync::SyncActivitySource::manual);
    EXPECT_EQ(icon.look().state, CloudIconState::syncing);
    // The counter is shortened, 1500 becoming "1.5k", while the tooltip gives the whole number.
    container.notifier(cloud_sync::syncIndicatorProvider)->showDownloadProgress(1500);
    EXPECT_EQ(icon.counterText(), "1.5k");
    EXPECT_EQ(icon.get_tooltip_text(), "Downloading your data, 1500 items so far");
    bothThemes(window(), "cloud-icon-downloading");
    container.notifier(cloud_sync::syncIndicatorProvider)->clearProgress();
    EXPECT_EQ(icon.counterText(), "");
    // Ends the activity begun above under the same source, so that sync is at rest when the issue
    // is reported.
    container.notifier(cloud_sync::syncActivityProvider)
        ->end(cloud_sync::SyncActivitySource::manual);
    container.notifier(cloud_sync::syncIndicatorProvider)
        ->reportIssue("Cloud sync failed. Please try again.", true);
    EXPECT_EQ(icon.look().state, CloudIconState::issue);
    EXPECT_EQ(icon.get_tooltip_text(), "Cloud sync failed. Please try again.");
    bothThemes(window(), "cloud-icon-issue");
    container.notifier(cloud_sync::syncIndicatorProvider)
        ->requireReauth("Session expired. Please sign in again.");
    EXPECT_EQ(icon.look().state, CloudIconState::reauth);
    icon.clicked();
    EXPECT_EQ(opened, "cloud-auth");
    // Takes the request for a new sign-in away first, so the last look depends on the switch
    // alone.
    container.notifier(cloud_sync::syncIndicatorProvider)->clearIssue();
    wait(account->setCloudSyncEnabled(false));
    EXPECT_EQ(icon.look().state, CloudIconState::disabled);
}

TEST_F(AccountUiTest, AccountCardShowsTheStateAndAsksForTheTerms) {
    // Holds each message with its error flag. The list is not cleared during the test, so the
    // later waits count up to 2 and 3.
    std::vector<std::pair<std::string, bool>> toasts;
    CloudSyncCardHooks hooks;
    hooks.openers.toast = [&](const std::string& m, bool e) { toasts.emplace_back(m, e); };
    CloudSyncCard card(account, hooks);
    show(card);
    EXPECT_EQ(card.pill().get_text(), "Offline");
    EXPECT_EQ(card.status().get_text(), "Sign in to back up your notes.");
    EXPECT_EQ(card.accountButton().get_label(), "Sign In to Cloud Sync");
    EXPECT_FALSE(card.termsNoticeShown());
    EXPECT_FALSE(card.badgeShown());
    bothThemes(window(), "account-card-signed-out");

    signUp("card@example.com");
    EXPECT_EQ(card.pill().get_text(), "Action required");
    EXPECT_EQ(card.status().get_text(), "Accept the terms to turn on sync.");
    EXPECT_TRUE(card.termsNoticeShown());
    EXPECT_EQ(card.accountButton().get_label(), "Manage Account");
    bothThemes(window(), "account-card-terms");

    // The terms dialog: "Accept" without the tick asks for it.
    LegalAcceptanceDialog dialog(&window(), *account->state().legal.status, hooks.openers);
    dialog.show();
    EXPECT_EQ(dialog.rowLabels(), (std::vector<std::string>{"Terms of Service", "Privacy Policy"}));
    // "Accept" is the prism button, active (sweeping) only while the box is ticked.
    EXPECT_TRUE(dialog.acceptButton().enabled());
    dialog.acceptButton().tap();
    EXPECT_TRUE(dialog.hintShown());
    EXPECT_TRUE(dialog.get_visible()) << "unticked, the dialog stays";
    dialog.setAgreed(true);
    EXPECT_FALSE(dialog.hintShown());
    // The sweep is an animation, so its value rises above zero only as the loop runs.
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return dialog.acceptButton().sweepValue() > 0; }, 3000));
    screenshot(dialog, "terms-dialog");
    dialog.hide();

    // The terms are accepted through the account, not the dialog, so the card changes because it
    // follows the account's state.
    wait(account->acceptLegalDocuments("settings_screen"));
    EXPECT_EQ(card.pill().get_text(), "Connected");
    EXPECT_EQ(card.status().get_text(), "Your notes are syncing.");
    // The signed-in box: the person avatar beside the address, in semi-bold.
    EXPECT_TRUE(card.badgeShown());
    EXPECT_TRUE(card.badgeAvatar().get_mapped());
    EXPECT_EQ(card.badgeAvatar().get_icon_name(), "avatar-default-symbolic");
    EXPECT_EQ(card.badgeEmail().get_text(), "card@example.com");
    // get_text() gives the bare address, while get_label() keeps the markup, and the font weight
    // can be found only there.
    EXPECT_NE(card.badgeEmail().get_label().raw().find("semibold"), std::string::npos);
    bothThemes(window(), "account-card-connected");

    // A switch that cannot be saved still stops sync, and says so.
    switchStore->failNextWrites(1, services::SecretStoreError("io", "keyring locked"));
    card.syncSwitch().set_active(false);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !toasts.empty(); }, 3000));
    EXPECT_EQ(toasts.back(),
              std::make_pair(std::string("Cloud sync stopped, but the setting could not be saved."),
                             true));
    EXPECT_EQ(card.pill().get_text(), "Disabled");
    EXPECT_FALSE(account->state().cloudSyncAllowed());
    card.syncSwitch().set_active(true);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return toasts.size() == 2; }, 3000));
    EXPECT_EQ(toasts.back().first, "Cloud sync turned on.");
    card.syncSwitch().set_active(false);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return toasts.size() == 3; }, 3000));
    EXPECT_EQ(toasts.back().first, "Cloud sync turned off.");
    EXPECT_EQ(card.status().get_text(), "Sync is off.");

    // Changed documents: the dialog leads with what changed.
    auto changed = *account->state().legal.status;
    changed.hasPriorAcceptance = true;
    LegalAcceptanceDialog update(&window(), changed, hooks.openers);
    EXPECT_EQ(update.rowLabels().front(), "What changed");
    EXPECT_EQ(update.rowLabels().size(), 3U);
}

// A document address the server sent: only an https page is handed to a browser. One that is no
// URI is told as a document that cannot be opened; any other that did not open names its host,
// or "that page" when it has none (an empty one, a script, a local file).
TEST(LegalDocumentLinks, OnlyHttpsPagesAreOpenedAndEachFailureIsTold) {
    // opens is what the pretend browser answers; opened and toasts are the calls expected in
    // return. An empty opened list means the address must not reach the browser at all.
    struct Case {
        std::string url;
        bool opens;
        std::vector<std::string> opened;
        std::vector<std::string> toasts;
    };
    // The refused addresses have opens set to true, so a toast there cannot stem from a browser
    // that failed. In the third case the browser gets the address whole, while the message names
    // the host without the user part and the port 8443.
    const std::vector<Case> cases = {
        {"https://kestrova.app/terms", true, {"https://kestrova.app/terms"}, {}},
        {"https://kestrova.app/terms",
         false,
         {"https://kestrova.app/terms"},
         {"Unable to open kestrova.app."}},
        {"https://legal@kestrova.app:8443/privacy",
         false,
         {"https://legal@kestrova.app:8443/privacy"},
         {"Unable to open kestrova.app."}},
        {"https://[kestrova.app/terms", true, {}, {"Unable to open that legal document."}},
        {"https://%zz/terms", true, {}, {"Unable to open that legal document."}},
        {"", true, {}, {"Unable to open that page."}},
        {"not an address", true, {}, {"Unable to open that page."}},
        {"https://", true, {}, {"Unable to open that page."}},
        {"file:///etc/passwd", true, {}, {"Unable to open that page."}},
        {"javascript:alert(1)", true, {}, {"Unable to open that page."}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> opened;
        std::vector<std::string> toasts;
        // Openers and both lists are made anew for each case, so calls from one address cannot
        // count towards another.
        LegalLinkOpeners openers;
        openers.openUrl = [&](const std::string& url) {
            opened.push_back(url);
            return c.opens;
        };
        openers.toast = [&](const std::string& message, bool isError) {
            EXPECT_TRUE(isError) << message;
            toasts.push_back(message);
        };
        openLegalDocument(openers, c.url);
        EXPECT_EQ(opened, c.opened) << c.url;
        EXPECT_EQ(toasts, c.toasts) << c.url;
    }
}

}  // namespace
}  // namespace kestrova::cloud_account

#include "features/cloud_sync/account/widgets/first_sync_progress_banner.h"
#include "features/cloud_sync/account/widgets/sync_aurora_glow.h"

namespace kestrova::cloud_account {
namespace {

// Two views, two signals: the glow follows whether a sync is running, the banner how many items
// have been downloaded.
TEST_F(AccountUiTest, ProgressViewsFollowTheSyncWork) {
    ProviderContainer container;
    Gtk::Overlay overlay;
    overlay.set_size_request(720, 400);
    SyncAuroraGlow glow(container);
    glow.set_size_request(168, 104);
    glow.set_halign(Gtk::ALIGN_END);
    glow.set_valign(Gtk::ALIGN_START);
    FirstSyncProgressBanner banner(container);
    overlay.add_overlay(glow);
    overlay.add_overlay(banner);
    show(overlay);
    // show() has just called show_all() on the window, so the glow must hold itself hidden against
    // that.
    EXPECT_FALSE(glow.get_visible());  // nothing built while sync rests

    auto activity = container.notifier(cloud_sync::syncActivityProvider);
    activity->begin(cloud_sync::SyncActivitySource::auto_);
    // The glow fades in over time, so the test waits until it is almost at full strength instead
    // of checking at once.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return glow.strength() > 0.95; }, 3000));
    EXPECT_TRUE(glow.get_visible());

    auto indicator = container.notifier(cloud_sync::syncIndicatorProvider);
    // The banner starts at 1000 items: 999 leaves it closed, and one more opens it with the count
    // written as "1.0k".
    indicator->showDownloadProgress(999);
    EXPECT_FALSE(banner.get_reveal_child());
    indicator->showDownloadProgress(1000);
    EXPECT_TRUE(banner.get_reveal_child());
    EXPECT_EQ(banner.firstLine(), "Downloading your library \u2014 1.0k items");
    gtk_test::pump(400);
    screenshot(window(), "sync-progress");

    // Clearing the count closes the banner while the sync is still running; the glow goes only
    // after end(), and has to fade out first.
    indicator->clearProgress();
    EXPECT_FALSE(banner.get_reveal_child());
    activity->end(cloud_sync::SyncActivitySource::auto_);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !glow.get_visible(); }, 3000));
    EXPECT_EQ(glow.strength(), 0);
    // Takes the overlay out of the window while it and its children still exist, since these
    // locals are destroyed before TearDown runs.
    window().remove();
}

}  // namespace
}  // namespace kestrova::cloud_account

#include "features/cloud_sync/account/widgets/data_management_page.h"

namespace kestrova::cloud_account {
namespace {

// Follows one page object from signed out through signed in to sync turned off, so the page has to
// update itself rather than be built again.
TEST_F(AccountUiTest, DataPageOffersTheWaysOutOnlyWhileSignedIn) {
    std::vector<std::pair<std::string, bool>> toasts;
    DataManagementActions actions;
    actions.toast = [&](const std::string& m, bool e) { toasts.emplace_back(m, e); };
    int destructiveOpened = 0;
    actions.openDestructiveActions = [&] { ++destructiveOpened; };
    DataManagementPage page(account, {}, actions);
    show(page);
    // Nobody has signed in yet, so there is no account to leave and the buttons stay away.
    EXPECT_FALSE(page.leaveButtonsShown());

    signUp("leave@example.com");
    EXPECT_TRUE(page.leaveButtonsShown());
    page.leavePermanentlyButton().clicked();
    EXPECT_EQ(destructiveOpened, 1);
    EXPECT_EQ(page.disableSyncButton().get_label(), "Disable sync on this device");
    bothThemes(window(), "data-page");
    page.disableSyncButton().clicked();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !toasts.empty(); }, 3000));
    EXPECT_EQ(toasts.back().first, "Cloud sync disabled on this device.");
    EXPECT_EQ(page.disableSyncButton().get_label(), "Sync already disabled on this device");
    EXPECT_TRUE(account->state().signedIn());  // turning sync off signs nobody out
    window().remove();
}

}  // namespace
}  // namespace kestrova::cloud_account

#include <gtkmm/radiobutton.h>
#include <unistd.h>

#include <filesystem>

#include "core/prefs/preferences_store.h"

namespace kestrova::cloud_account {
namespace {

// Visits the root first, then its children from top to bottom; a widget that is no container ends
// its branch. The walk cannot be stopped early, so a visitor that stores a match ends up with the
// last one.
void eachWidget(Gtk::Widget& root, const std::function<void(Gtk::Widget&)>& visit) {
    visit(root);
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            eachWidget(*child, visit);
        }
    }
}

// Settings › Account › "Manage Account" while signed in: only the signed-in state shows (the
// account and "Sign Out"), even after the page around it was shown as a whole; none of the
// sign-in form, its buttons or its empty banners.
TEST_F(AccountUiTest, ManageAccountShowsOnlyTheStateItIsIn) {
    signUp("manage@example.com");
    CloudAuthScreen screen(account, {}, "/cloud-auth", "https://app.invalid/#/reset-password", {},
                           "https://legal.invalid/terms", "https://legal.invalid/privacy");
    show(screen);
    window().show_all();  // as a drawer pushing the page does
    gtk_test::pump(50);
    EXPECT_EQ(screen.heading().get_text(), cloudSyncCardTexts(account->state()).pill);
    // Mapped is stricter than visible: the widget and its parents must all be shown. A field
    // inside a hidden box therefore counts as hidden here, even if its own flag is still set.
    EXPECT_TRUE(screen.syncStatus().get_mapped());
    EXPECT_TRUE(screen.signOutButton().get_mapped());
    EXPECT_FALSE(screen.primaryButton().get_mapped()) << "Sign In beside Sign Out";
    EXPECT_FALSE(screen.passwordEntry().get_mapped());
    EXPECT_FALSE(screen.emailEntry().get_mapped());
    EXPECT_FALSE(screen.toggleButton().get_mapped());
    EXPECT_TRUE(screen.errorText().empty());
    EXPECT_TRUE(screen.successText().empty());
    bothThemes(window(), "manage-account");
}

// Manage Account tells the sync state in the Account card's words: a server out of reach and
// changes waiting are not "Connected"; the state followed as it changes.
TEST_F(AccountUiTest, ManageAccountTellsTheSyncStateInTheCardsWords) {
    signUp("manage-words@example.com");
    // Declared before the screen, which listens to it through the hooks, and so destroyed after
    // it.
    ProviderContainer container;
    auto indicator = container.notifier(cloud_sync::syncIndicatorProvider);
    CloudAuthHooks hooks;
    hooks.indicator = [&container] { return container.read(cloud_sync::syncIndicatorProvider); };
    // Passes on only the fact that something changed. The screen then reads the new state through
    // hooks.indicator, and listen()'s result goes back to the screen.
    hooks.watchIndicator = [&container](std::function<void()> changed) {
        return container.listen(
            cloud_sync::syncIndicatorProvider,
            [changed = std::move(changed)](const cloud_sync::SyncIndicatorState&) { changed(); });
    };
    CloudAuthScreen screen(account, hooks, "/cloud-auth", "https://app.invalid/#/reset-password",
                           {}, "https://legal.invalid/terms", "https://legal.invalid/privacy");
    show(screen);
    // Whatever the state, the page says what the card says, and follows it as it changes.
    auto saysWhatTheCardSays = [&] {
        gtk_test::pump(20);
        const CloudSyncCardTexts card = cloudSyncCardTexts(account->state(), indicator->state());
        EXPECT_EQ(screen.heading().get_text(), card.pill);
        EXPECT_EQ(screen.syncStatus().get_text(), card.status);
        EXPECT_TRUE(screen.syncStatus().get_mapped());
    };
    saysWhatTheCardSays();
    indicator->reportIssue(cloud_sync::kServerUnreachableText, false);
    saysWhatTheCardSays();
    indicator->markSuccess();
    indicator->setPendingLocalChanges(1);
    saysWhatTheCardSays();
    // Allowed to sync, the failure is told, not "Connected".
    CloudAccountState allowed = account->state();
    allowed.cloudSyncEnabled = true;
    allowed.legal.status = LegalAcceptanceStatus{};
    allowed.legal.status->acceptedCurrentDocuments = true;
    cloud_sync::SyncIndicatorState down;
    down.issueMessage = cloud_sync::kServerUnreachableText;
    EXPECT_EQ(cloudSyncCardTexts(allowed, down).pill, "Not synced");
    EXPECT_EQ(cloudSyncCardTexts(allowed, down).status, cloud_sync::kServerUnreachableText);
}

// The download choice is drawn in the app's segmented look, the chosen option checked.
TEST_F(AccountUiTest, TheAttachmentsChoiceShowsWhichOptionIsOn) {
    // No preferences hook is given, so the card shows the choice it falls back on, "Wi-Fi only".
    CloudSyncCard card(account, {});
    show(card);
    Gtk::Widget* segments = nullptr;
    eachWidget(card, [&](Gtk::Widget& w) {
        if (w.get_name() == "media-download-policy") {
            segments = &w;
        }
    });
    ASSERT_NE(segments, nullptr);
    EXPECT_TRUE(segments->get_style_context()->has_class("kv-segmented"));
    int checked = 0;
    eachWidget(*segments, [&](Gtk::Widget& w) {
        // The flags are a bit mask, so the checked bit is tested on its own, whatever other states
        // the button has.
        if (auto* r = dynamic_cast<Gtk::RadioButton*>(&w);
            r && (r->get_state_flags() & Gtk::STATE_FLAG_CHECKED)) {
            ++checked;
            EXPECT_EQ(r->get_label(), "Wi-Fi only");
        }
    });
    // Exactly one: zero would mean that no option looks chosen, two that the old one was not
    // cleared.
    EXPECT_EQ(checked, 1);
}

// The caption under "Download attachments" tells what the chosen option does.
TEST_F(AccountUiTest, TheAttachmentsCaptionFollowsTheChoice) {
    // The process number in the name keeps test runs going on at the same time out of each other's
    // folder.
    const auto folder =
        std::filesystem::temp_directory_path() / ("kestrova-caption-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // Declared before the card, which gets a bare pointer to the store through the hook, so the
    // store outlives the card.
    PreferencesStore prefs(folder);
    CloudSyncCardHooks hooks;
    hooks.preferences = [&prefs] { return &prefs; };
    CloudSyncCard card(account, hooks);
    show(card);
    auto captionAfter = [&](const std::string& choice) {
        Gtk::RadioButton* button = nullptr;
        eachWidget(card, [&](Gtk::Widget& w) {
            if (auto* r = dynamic_cast<Gtk::RadioButton*>(&w); r && r->get_label() == choice) {
                button = r;
            }
        });
        // An ASSERT would not compile here, since it returns without a value and this lambda
        // returns a string. Hence the check followed by the test for null.
        EXPECT_NE(button, nullptr) << choice;
        if (button != nullptr) {
            button->clicked();
        }
        gtk_test::pump(20);
        std::string caption;
        eachWidget(card, [&](Gtk::Widget& w) {
            // Finds the caption by its wording. The search minds case, so the heading "Download
            // attachments" with its capital D does not match, and unmapped labels are left out.
            if (auto* l = dynamic_cast<Gtk::Label*>(&w);
                l && l->get_mapped() && l->get_text().find("download") != Glib::ustring::npos) {
                caption = l->get_text();
            }
        });
        return caption;
    };
    // The three choices are clicked in an order where each differs from the one before, so every
    // click is a real change and the caption has to follow it.
    EXPECT_EQ(captionAfter("Always"),
              mediaDownloadPolicyDescription(cloud_sync::MediaDownloadPolicy::always));
    EXPECT_EQ(prefs.getString(kMediaDownloadPolicyKey), std::optional<std::string>("always"));
    EXPECT_EQ(captionAfter("When opened"),
              mediaDownloadPolicyDescription(cloud_sync::MediaDownloadPolicy::onDemand));
    EXPECT_EQ(captionAfter("Wi-Fi only"),
              mediaDownloadPolicyDescription(cloud_sync::MediaDownloadPolicy::wifiOnly));
    // The store saves in the background: a save still writing its file would leave the folder
    // not empty under remove_all.
    prefs.flush();
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kestrova::cloud_account
