// The chat after the terms were put off, in the composed app signed in to the backend stand-in:
// the account's terms answered "Not now", then a message to the cloud model brings up the cloud
// AI notice, and "Not now" there sends nothing, keeps the typed text and says
// nothing; the chat then goes on working through a second try, a new chat, the column closed and
// opened again, and a theme switch.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>

#include "app/router/app_router.h"
#include "app/router/ui/router_view.h"
#include "app/ui/account_wiring.h"
#include "app/ui/finder_wiring.h"
#include "app/ui/main_app.h"
#include "app_ui_support.h"
#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/database_provider.h"
#include "design/widgets/theme_runtime.h"
#include "features/ai/chat/application/ai_chat_session_controller.h"
#include "features/ai/chat/coordination/ai_chat_run_coordinator.h"
#include "features/ai/chat/coordination/ai_chat_run_providers.h"
#include "features/ai/chat/models/ai_chat_model_settings.h"
#include "features/ai/chat/widgets/ai_chat_panel.h"
#include "features/ai/cloud/providers/cloud_ai_providers.h"
#include "features/ai/cloud/services/cloud_ai_account_state.h"
#include "features/ai/runtime/providers/local_ai_providers.h"
#include "features/cloud_sync/account/widgets/legal_acceptance_dialog.h"
#include "features/home_screen/widgets/home_screen.h"
#include "features/search/sheets/widgets/finder_sheets.h"
#include "features/search/sheets/widgets/palette_host.h"
#include "home_window_support.h"
#include "services/secure_storage/libsecret_store.h"
#include "standin_app_support.h"
#include "support/widget_lookup.h"
#include "support/xtest_input.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::app {
namespace {

using testing::drainDetachedTasks;
using testing::pump;

constexpr const char* kConsentSheet = "ai-cloud-consent";

void type(const std::string& text) {
    for (const char c : text) {
        gtk_test::keyChord({c == ' ' ? static_cast<unsigned>(GDK_KEY_space)
                                     : static_cast<unsigned>(static_cast<unsigned char>(c))});
    }
}

// The first shown button under `root` whose label or tooltip is `text`.
Gtk::Button* shownButton(Gtk::Widget& root, const std::string& text) {
    if (auto* button = dynamic_cast<Gtk::Button*>(&root);
        button != nullptr && button->get_mapped() &&
        (button->get_label() == text || button->get_tooltip_text() == text)) {
        return button;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (auto* found = shownButton(*child, text)) {
                return found;
            }
        }
    }
    return nullptr;
}

// The first shown widget named `name` under `root`.
Gtk::Widget* shownNamed(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name && root.get_mapped()) {
        return &root;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (auto* found = shownNamed(*child, name)) {
                return found;
            }
        }
    }
    return nullptr;
}

// Whether some shown label under `root` holds `part`.
bool showsText(Gtk::Widget& root, const std::string& part) {
    if (auto* label = dynamic_cast<Gtk::Label*>(&root);
        label != nullptr && label->get_mapped() &&
        label->get_text().find(part) != Glib::ustring::npos) {
        return true;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (showsText(*child, part)) {
                return true;
            }
        }
    }
    return false;
}

std::string labelsUnder(Gtk::Widget& root) {
    std::string out;
    if (auto* label = dynamic_cast<Gtk::Label*>(&root); label != nullptr && label->get_mapped()) {
        out += " \"" + std::string(label->get_text()) + "\"";
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            out += labelsUnder(*child);
        }
    }
    return out;
}

// The windows on screen (a modal one with its texts), for failure messages.
std::string shownWindows() {
    std::string out;
    for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
        if (w->get_mapped()) {
            out += "[" + std::string(w->get_name()) + " \"" + std::string(w->get_title()) + "\"";
            if (w->get_modal()) {
                out += labelsUnder(*w);
            }
            out += "] ";
        }
    }
    return out;
}

class ChatConsentRefusalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::privateDataHome();
        if (!design::gallery::initGtk()) {
            GTEST_SKIP() << "no display";
        }
        if (!gtk_test::hasXTest()) {
            GTEST_SKIP() << "the display has no XTEST";
        }
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
        server = std::make_unique<standin::StandinBackend>();
        testing::startOverStandin(*server);
        app = std::make_unique<MainApp>(design::ThemeStartupSnapshot{}, nullptr, nullptr);
        window = testing::showAtHome(*app, 1400, 800);
        ASSERT_NE(window, nullptr) << "the home never showed its notes with the keyboard";
    }
    void TearDown() override {
        if (window) {
            runUntilComplete(app->container().read(databaseProvider)->customSelect("SELECT 1"));
            window->remove();
            window.reset();
        }
        app.reset();
        drainDetachedTasks();
        runUntilComplete(services::LibsecretStore().removeAll());
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    }

    home::HomeScreen* home() { return testing::homeOnTop(*app); }
    std::shared_ptr<ai::AiChatSessionController> session() {
        const auto coordinator = app->container().read(ai::aiChatRunCoordinatorProvider);
        return coordinator ? coordinator->current() : nullptr;
    }
    ai::AiChatPanel* panel() {
        auto* screen = home();
        auto* found = screen != nullptr ? gtk_test::findOfType<ai::AiChatPanel>(*screen) : nullptr;
        return found != nullptr && found->get_mapped() ? found : nullptr;
    }
    Gtk::TextView* field() {
        auto* p = panel();
        return p != nullptr ? gtk_test::findOfType<Gtk::TextView>(p->composerWidget()) : nullptr;
    }
    std::string fieldText() {
        auto* f = field();
        return f != nullptr ? std::string(f->get_buffer()->get_text()) : std::string("(no field)");
    }
    Gtk::Dialog* consentSheet() {
        auto* sheet = gtk_test::visibleToplevelNamed<Gtk::Dialog>(kConsentSheet);
        return sheet != nullptr && sheet->get_mapped() ? sheet : nullptr;
    }
    Gtk::Window* shownTerms() {
        for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
            if (w->get_mapped() && showsText(*w, "Terms for cloud sync")) {
                return w;
            }
        }
        return nullptr;
    }
    // "Not now" on the terms dialog shown.
    void putOffTerms() {
        Gtk::Window* terms = shownTerms();
        ASSERT_NE(terms, nullptr) << shownWindows();
        Gtk::Button* later = shownButton(*terms, "Not now");
        ASSERT_NE(later, nullptr);
        ASSERT_TRUE(gtk_test::pointerOver(GTK_WIDGET(later->gobj())));
        gtk_test::button(true);
        gtk_test::button(false);
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] { return shownTerms() == nullptr && window->has_toplevel_focus(); }, 10000))
            << shownWindows();
    }
    void click(Gtk::Widget& widget) {
        // A text view shows no hover state: the pointer goes to its middle.
        if (dynamic_cast<Gtk::TextView*>(&widget) != nullptr) {
            gtk_test::clickCentre(GTK_WIDGET(widget.gobj()));
            return;
        }
        if (gtk_test::pointerOver(GTK_WIDGET(widget.gobj()))) {
            gtk_test::button(true);
            gtk_test::button(false);
            return;
        }
        int x = 0, y = 0;
        widget.translate_coordinates(*widget.get_toplevel(), 0, 0, x, y);
        FAIL() << "could not point at " << widget.get_name() << " at " << x << "," << y << " in "
               << widget.get_toplevel()->get_allocated_height() << " under " << shownWindows();
    }
    // The home's "AI chat" entry: the sidebar's, or the rail's where the sidebar is folded.
    void clickChatEntry() {
        Gtk::Widget* entry = shownNamed(*home(), "desktop-sidebar-ai");
        if (entry == nullptr) {
            entry = shownNamed(*home(), "desktop-rail-ai");
        }
        ASSERT_NE(entry, nullptr);
        ASSERT_NO_FATAL_FAILURE(click(*entry));
    }
    // The chat column shown with its composer, the cloud model chosen for the chat on screen.
    void openChat() {
        ASSERT_NO_FATAL_FAILURE(clickChatEntry());
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return field() != nullptr; }, 10000));
        ASSERT_TRUE(session());
        runUntilComplete(session()->setChatModel(ai::kDefaultCloudChatModelId));
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] { return panel() != nullptr && panel()->bodyName() == "chat" && field(); }, 10000));
    }
    // Types `text` into the empty composer and presses its send button: the notice comes up.
    void sendToTheNotice(const std::string& text) {
        Gtk::TextView* f = field();
        ASSERT_NE(f, nullptr);
        ASSERT_NO_FATAL_FAILURE(click(*f));
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return f->has_focus(); }, 3000)) << shownWindows();
        gtk_test::keyChord({GDK_KEY_Control_L, GDK_KEY_a});
        gtk_test::keyChord({GDK_KEY_BackSpace});
        type(text);
        gtk_test::pumpUntil([&] { return fieldText() == text; }, 3000);
        ASSERT_EQ(fieldText(), text) << shownWindows();
        Gtk::Button* send = shownButton(panel()->composerWidget(), "Send");
        ASSERT_NE(send, nullptr);
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return send->get_sensitive(); }, 3000));
        ASSERT_NO_FATAL_FAILURE(click(*send));
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return consentSheet() != nullptr; }, 15000))
            << "no cloud AI notice";
    }
    // "Not now" on the notice, then what a refusal leaves: nothing sent or stored, the text
    // still in the composer, no message, the account still without consent.
    void refuseAndCheck(const std::string& text) {
        Gtk::Dialog* sheet = consentSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(showsText(*sheet, "GPT-6 Sarvo runs in the cloud"));
        Gtk::Button* notNow = shownButton(*sheet, "Not now");
        ASSERT_NE(notNow, nullptr);
        ASSERT_NO_FATAL_FAILURE(click(*notNow));
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return consentSheet() == nullptr; }, 5000));
        EXPECT_EQ(shownTerms(), nullptr) << "the put-off terms came back";
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] { return session() && !session()->isSending() && window->has_toplevel_focus(); },
            5000));
        pump();
        EXPECT_TRUE(window->get_mapped());
        ASSERT_NE(panel(), nullptr) << "the chat column is gone";
        EXPECT_EQ(fieldText(), text) << "the composer keeps the refused message";
        EXPECT_TRUE(session()->messages().empty());
        EXPECT_TRUE(server->receivedAiRequests().empty()) << "nothing reached the cloud";
        for (const char* message : {"Sign in to use", "Cloud AI is not set up",
                                    "Cloud AI is being updated", "Could not save your approval"}) {
            EXPECT_FALSE(showsText(*window, message)) << message;
        }
        auto account = app->container().read(ai::cloudAiAccountStateProvider);
        runUntilComplete(account->refreshConsent());
        ASSERT_TRUE(account->consent().has_value());
        EXPECT_FALSE(account->consent()->accepted) << "a refusal records nothing";
    }
    void clearField() {
        Gtk::TextView* f = field();
        ASSERT_NE(f, nullptr);
        ASSERT_NO_FATAL_FAILURE(click(*f));
        gtk_test::keyChord({GDK_KEY_Control_L, GDK_KEY_a});
        gtk_test::keyChord({GDK_KEY_BackSpace});
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return fieldText().empty(); }, 3000));
    }
    // The palette's theme command, by keyboard.
    void switchThemeFromThePalette() {
        gtk_test::keyChord({GDK_KEY_Control_L, GDK_KEY_k});
        search::CommandPaletteSheet* palette = nullptr;
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] {
                palette = dynamic_cast<search::CommandPaletteSheet*>(app->finder().host().sheet());
                return palette != nullptr && palette->get_mapped() &&
                       palette->scaffold().field().has_focus();
            },
            5000));
        type("dark theme");
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] {
                const auto titles = palette->scaffold().shownTitles();
                return !titles.empty() && titles.front() == "Switch to dark theme";
            },
            3000));
        gtk_test::keyChord({GDK_KEY_Return});
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return !app->finder().host().sheetOpen(); }, 3000));
        ASSERT_TRUE(gtk_test::pumpUntil(
            [] {
                return design::brightnessOf(design::ThemeRuntime::instance().mode()) ==
                       design::Brightness::dark;
            },
            5000));
    }

    std::unique_ptr<standin::StandinBackend> server;
    std::unique_ptr<MainApp> app;
    std::unique_ptr<Gtk::Window> window;
};

TEST_F(ChatConsentRefusalTest, AfterNotNowTheChatKeepsTheMessageAndGoesOnWorking) {
    auto account = app->account().account();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return account->backend().available(); }, 10000));
    runUntilComplete(
        account->backend().signUp("terms@example.com", "correct horse", backend::Json::object()));
    account->sessionChanged();
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return app->container().read(ai::cloudAiAvailableProvider); }, 10000));
    // The new account has not accepted the documents yet: the terms come up over the window,
    // once, and "Not now" puts them off for the rest of the run.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return shownTerms() != nullptr; }, 10000))
        << shownWindows();
    ASSERT_NO_FATAL_FAILURE(putOffTerms());
    ASSERT_NO_FATAL_FAILURE(openChat());

    // The first message to the cloud model: the notice, "Not now".
    ASSERT_NO_FATAL_FAILURE(sendToTheNotice("plan my week"));
    ASSERT_NO_FATAL_FAILURE(refuseAndCheck("plan my week"));

    // The same text sent again brings the notice back.
    Gtk::Button* send = shownButton(panel()->composerWidget(), "Send");
    ASSERT_NE(send, nullptr);
    ASSERT_NO_FATAL_FAILURE(click(*send));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return consentSheet() != nullptr; }, 15000));
    ASSERT_NO_FATAL_FAILURE(refuseAndCheck("plan my week"));

    // A new chat, then the column closed and opened again: still the same answer.
    Gtk::Button* newChat = shownButton(*panel(), "New chat");
    ASSERT_NE(newChat, nullptr);
    ASSERT_NO_FATAL_FAILURE(click(*newChat));
    ASSERT_NO_FATAL_FAILURE(clearField());
    ASSERT_NO_FATAL_FAILURE(sendToTheNotice("what did i write"));
    ASSERT_NO_FATAL_FAILURE(refuseAndCheck("what did i write"));
    ASSERT_NO_FATAL_FAILURE(clickChatEntry());
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return panel() == nullptr; }, 5000));
    ASSERT_NO_FATAL_FAILURE(clickChatEntry());
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return field() != nullptr; }, 5000));
    ASSERT_NO_FATAL_FAILURE(clearField());
    ASSERT_NO_FATAL_FAILURE(sendToTheNotice("and now"));
    ASSERT_NO_FATAL_FAILURE(refuseAndCheck("and now"));

    // A theme switch redraws the chat; the notice still comes and goes.
    ASSERT_NO_FATAL_FAILURE(switchThemeFromThePalette());
    ASSERT_NE(panel(), nullptr);
    ASSERT_NO_FATAL_FAILURE(clearField());
    ASSERT_NO_FATAL_FAILURE(sendToTheNotice("in the dark"));
    ASSERT_NO_FATAL_FAILURE(refuseAndCheck("in the dark"));
}

}  // namespace
}  // namespace kestrova::app
