// The account's terms put off after a sign-up, in the composed app over the backend stand-in:
// asked once, "Not now", and not asked again in that run, although the shell's check on the
// window's return and the first-sync setup both look at the account afterwards; the next start
// asks once more, and again only once.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>

#include "app/prompts/root_prompt_coordinator.h"
#include "app/root/main_app_state.h"
#include "app/router/ui/router_view.h"
#include "app/ui/account_wiring.h"
#include "db/app_database.h"
#include "db/database_provider.h"
#include "features/cloud_sync/account/widgets/cloud_auth_screen.h"
#include "features/cloud_sync/account/widgets/legal_acceptance_dialog.h"
#include "features/home_screen/providers/sensitive_tab_guard_providers.h"
#include "features/home_screen/widgets/home_screen.h"
#include "standin_app_support.h"
#include "support/xtest_input.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::app {
namespace {

class TermsPutOffTest : public ::testing::Test {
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
        // A backend that does not take the sign-up form's box as the acceptance: the app asks.
        standin::Switches switches = server->switches();
        switches.signupAcceptanceIgnored = true;
        server->setSwitches(switches);
        testing::startOverStandin(*server);
    }
    void TearDown() override {
        closeApp();
        runUntilComplete(services::LibsecretStore().removeAll());
    }

    // A start of the app on this profile; `session` keeps the backend's session between starts.
    void start() {
        bindMainContext();
        backend::setBackendStartupOverrides(
            {nullptr, session, backend::BackendSettings{server->baseUrl(), server->publicKey()}});
        appRouter().go("/");
        testing::pump();
        app = std::make_unique<MainApp>(design::ThemeStartupSnapshot{}, nullptr, nullptr);
        window = testing::showInWindow(*app);
        window->move(0, 0);
        window->present();
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] {
                auto* screen = dynamic_cast<home::HomeScreen*>(page());
                return screen != nullptr && screen->get_mapped();
            },
            15000));
    }
    void closeApp() {
        if (window) {
            runUntilComplete(app->container().read(databaseProvider)->customSelect("SELECT 1"));
            window->remove();
            window.reset();
        }
        app.reset();
        testing::drainDetachedTasks();
    }

    Gtk::Widget* page() { return app->routerView().pageWidget(appRouter().top().pageKey); }
    static cloud_account::LegalAcceptanceDialog* shownTerms() {
        for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
            if (auto* terms = dynamic_cast<cloud_account::LegalAcceptanceDialog*>(top);
                terms != nullptr && terms->get_mapped()) {
                return terms;
            }
        }
        return nullptr;
    }
    static Gtk::Widget* shownWith(Gtk::Widget& root, const std::string& text) {
        if (!root.get_mapped()) {
            return nullptr;
        }
        if (auto* label = dynamic_cast<Gtk::Label*>(&root); label && label->get_text() == text) {
            return label;
        }
        if (auto* button = dynamic_cast<Gtk::Button*>(&root);
            button && button->get_label() == text) {
            return button;
        }
        if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
            for (Gtk::Widget* child : container->get_children()) {
                if (Gtk::Widget* found = shownWith(*child, text)) {
                    return found;
                }
            }
        }
        return nullptr;
    }
    static void click(Gtk::Widget& widget) {
        ASSERT_TRUE(gtk_test::pointerOver(GTK_WIDGET(widget.gobj())));
        gtk_test::button(true);
        gtk_test::button(false);
    }
    // Typed through the X server, as a keyboard does (shifted where the layout needs it).
    static void typeInto(Gtk::Entry& entry, const std::string& text) {
        gtk_test::clickCentre(GTK_WIDGET(entry.gobj()));
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return entry.has_focus(); }, 3000));
        for (const char c : text) {
            const KeySym sym = gdk_unicode_to_keyval(static_cast<guint32>(c));
            const KeyCode code = XKeysymToKeycode(gtk_test::xDisplay(), sym);
            if (XkbKeycodeToKeysym(gtk_test::xDisplay(), code, 0, 0) != sym) {
                gtk_test::keyChord({GDK_KEY_Shift_L, static_cast<unsigned int>(sym)});
            } else {
                gtk_test::keyChord({static_cast<unsigned int>(sym)});
            }
        }
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return entry.get_text() == text; }, 3000));
    }
    // The terms on screen, answered "Not now".
    void putOffTheTerms() {
        cloud_account::LegalAcceptanceDialog* terms = nullptr;
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return (terms = shownTerms()) != nullptr; }, 15000))
            << "the terms were not asked";
        EXPECT_NE(shownWith(*terms, "Terms for cloud sync"), nullptr);
        Gtk::Widget* later = shownWith(*terms, "Not now");
        ASSERT_NE(later, nullptr);
        // Gone once answered (another dialog may take its place: that is for the caller).
        auto answered = std::make_shared<bool>(false);
        terms->signal_unmap().connect([answered] { *answered = true; });
        ASSERT_NO_FATAL_FAILURE(click(*later));
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return *answered; }, 10000));
    }
    // Until everything that looks at the terms after a refusal has looked: the first-sync setup
    // has gone past them (holding the first sync for them), the shell has seen the window come
    // back, and no root prompt is asking or about to. Terms shown meanwhile end the wait.
    void expectTheTermsStayPutOff() {
        bool askedAgain = false;
        const bool settled = gtk_test::pumpUntil(
            [&] {
                askedAgain = askedAgain || shownTerms() != nullptr;
                return askedAgain || (app->container().read(notes::firstSyncStateProvider).hold ==
                                          notes::FirstSyncHold::needsTerms &&
                                      !app->account().account()->state().syncSetupTrigger &&
                                      window->has_toplevel_focus() && !app->promptSlot().owner());
            },
            20000);
        EXPECT_FALSE(askedAgain) << "the put-off terms were asked again";
        EXPECT_TRUE(settled);
        EXPECT_EQ(app->account().account()->state().legalGate(),
                  cloud_sync::CloudSyncLegalGate::acceptanceRequired);
    }

    // Through the sign-in page's form: "Create Account", the fields typed, the terms box ticked.
    void signUpThroughTheForm(const std::string& email) {
        appRouter().goNamed("cloud-auth");
        cloud_account::CloudAuthScreen* screen = nullptr;
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] {
                screen = dynamic_cast<cloud_account::CloudAuthScreen*>(page());
                return screen != nullptr && screen->get_mapped();
            },
            10000));
        if (screen->primaryButton().get_label() != "Create Account") {
            ASSERT_NO_FATAL_FAILURE(click(screen->toggleButton()));
            ASSERT_TRUE(gtk_test::pumpUntil(
                [&] { return screen->primaryButton().get_label() == "Create Account"; }, 5000));
        }
        ASSERT_NO_FATAL_FAILURE(typeInto(screen->emailEntry(), email));
        ASSERT_NO_FATAL_FAILURE(typeInto(screen->passwordEntry(), "correct horse"));
        ASSERT_NO_FATAL_FAILURE(typeInto(screen->confirmEntry(), "correct horse"));
        ASSERT_NO_FATAL_FAILURE(click(screen->legalCheck()));
        ASSERT_TRUE(
            gtk_test::pumpUntil([&] { return screen->primaryButton().get_sensitive(); }, 3000));
        ASSERT_NO_FATAL_FAILURE(click(screen->primaryButton()));
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] { return app->account().account()->state().signedIn(); }, 15000))
            << screen->errorText();
    }

    std::unique_ptr<standin::StandinBackend> server;
    std::shared_ptr<services::MemorySecretStore> session =
        std::make_shared<services::MemorySecretStore>();
    std::unique_ptr<MainApp> app;
    std::unique_ptr<Gtk::Window> window;
};

TEST_F(TermsPutOffTest, PutOffAfterASignUpTheyAreAskedOncePerStart) {
    ASSERT_NO_FATAL_FAILURE(start());
    // Up to the start-up chores, after which the shell checks the terms at every sign-in.
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            return window->has_toplevel_focus() && app->root().startupChoresDone() &&
                   app->account().account()->backend().available();
        },
        15000));
    ASSERT_NO_FATAL_FAILURE(signUpThroughTheForm("later@example.com"));
    ASSERT_NO_FATAL_FAILURE(putOffTheTerms());
    ASSERT_NO_FATAL_FAILURE(expectTheTermsStayPutOff());

    // The next start, still signed in: asked once more, and again only once.
    closeApp();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(putOffTheTerms());
    ASSERT_NO_FATAL_FAILURE(expectTheTermsStayPutOff());
}

// The terms box ticked on the sign-up form is the acceptance: the terms are not asked a second
// time ("Terms for cloud sync") once the account exists.
TEST_F(TermsPutOffTest, TheSignUpFormsBoxIsAskedOnce) {
    standin::Switches switches = server->switches();
    switches.signupAcceptanceIgnored = false;
    server->setSwitches(switches);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            return window->has_toplevel_focus() && app->root().startupChoresDone() &&
                   app->account().account()->backend().available();
        },
        15000));
    ASSERT_NO_FATAL_FAILURE(signUpThroughTheForm("once@example.com"));
    bool asked = false;
    const bool settled = gtk_test::pumpUntil(
        [&] {
            asked = asked || shownTerms() != nullptr;
            return asked || (app->account().account()->state().legalGate() ==
                                 cloud_sync::CloudSyncLegalGate::accepted &&
                             testing::shownPasswordDialog() != nullptr);
        },
        20000);
    EXPECT_FALSE(asked) << "the terms were asked again after the form's box";
    EXPECT_TRUE(settled);
    if (auto* password = testing::shownPasswordDialog()) {
        password->response(Gtk::RESPONSE_CANCEL);  // the setup's next step, answered
    }
}

}  // namespace
}  // namespace kestrova::app
