// The consent prompt as the user meets it: raised over the main window by the controller,
// answered with its buttons or closed, with a screenshot of the dialog.
#include <gtest/gtest.h>
#include "support/test_paths.h"

#include <gdkmm/pixbuf.h>
#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "app/frame/ui/app_frame.h"
#include "app/frame/ui/custom_snackbar.h"
#include "app/prompts/root_prompt_controller.h"
#include "app/prompts/ui/gtk_root_prompt_ui.h"

#include "support/gtk_pump.h"

namespace kestrova::app {
namespace {

// Searches depth first, the widget itself before its children, and returns the first button whose
// label matches exactly, or null. The button still belongs to its parent, so the pointer is good
// only while the dialog lives.
Gtk::Button* findButton(Gtk::Widget& root, const std::string& label) {
    if (auto* button = dynamic_cast<Gtk::Button*>(&root); button && button->get_label() == label) {
        return button;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (auto* child : container->get_children()) {
            if (auto* found = findButton(*child, label)) {
                return found;
            }
        }
    }
    return nullptr;
}

// Takes the place of the network: it keeps each body and reports success before send returns. An
// empty list therefore means that no report was handed over at all.
class SilentTransport final : public error_report::ErrorReportTransport {
  public:
    void send(const error_report::Json& body,
              std::function<void(error_report::ErrorReportSendResult)> done) override {
        bodies.push_back(body);
        done(error_report::ErrorReportSent{});
    }
    std::vector<error_report::Json> bodies;
};

class ConsentDialogUiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!gtk_test::initGtk()) {
            // Skipping here leaves the members below unset, yet TearDown still runs, which is why
            // it checks the window before using it.
            GTEST_SKIP() << "no display";
        }
        window_ = std::make_unique<Gtk::Window>();
        frame_ = std::make_unique<AppFrame>();
        window_->set_default_size(900, 700);
        window_->add(*frame_);
        window_->show_all();
        reporter_ =
            std::make_shared<error_report::ErrorReporter>(error_report::ErrorReporter::Inputs{
                nullptr, transport_, nullptr,
                [] { return std::optional<std::string>("1.6.0+212"); },
                [] { return std::optional<std::string>("Debian GNU/Linux 12"); }});
        reporter_->attach(log_);
        reporter_->setAccountSource([] { return error_report::ErrorReportAccount{false, false}; });
        // The hook looks the window up when it is called, so the window must stay alive for as
        // long as the prompts can ask for it.
        ui_ = std::make_shared<GtkRootPromptUi>(
            GtkRootPromptUi::Hooks{[this] { return window_.get(); }, {}, {}, {}, {}});
        // The controller gets the same slot, prompts and reporter that the tests look at, so its
        // effects can be read from them directly.
        controller_ = std::make_unique<RootPromptController>(RootPromptController::Inputs{
            slot_, nullptr, ui_, nullptr, reporter_, {[] { return true; }, {}, {}, {}}, nullptr});
    }
    void TearDown() override {
        // Users go before what they use: the controller holds the prompts, and the prompts ask for
        // the window. The frame is taken out of the window before either is destroyed.
        controller_.reset();
        ui_.reset();
        if (window_) {
            window_->remove();
        }
        frame_.reset();
        window_.reset();
    }
    void fault() {
        error_log::ErrorLogEntry e;
        // The system clock may tick finer than microseconds, and such a time does not convert
        // without an explicit cast.
        e.time = std::chrono::time_point_cast<std::chrono::microseconds>(
            std::chrono::system_clock::now());
        e.build = "1.6.0+212";
        e.source = "platform";
        e.summary = e.reportMessage = "out_of_range: vector index 7 of 3";
        // Goes straight to the reporter and not through the log, so a test decides exactly when a
        // fault arrives.
        reporter_->onEntry(e);
    }

    // Declared first and so destroyed last, after the reporter that was attached to it.
    error_log::ErrorLog log_{nullptr, [] { return std::nullopt; }};
    std::shared_ptr<SilentTransport> transport_ = std::make_shared<SilentTransport>();
    std::shared_ptr<error_report::ErrorReporter> reporter_;
    std::shared_ptr<RootPromptCoordinator> slot_ = std::make_shared<RootPromptCoordinator>();
    std::unique_ptr<Gtk::Window> window_;
    std::unique_ptr<AppFrame> frame_;
    std::shared_ptr<GtkRootPromptUi> ui_;
    std::unique_ptr<RootPromptController> controller_;
};

TEST_F(ConsentDialogUiTest, RaisedOverTheMainWindowAndGrantedByItsButton) {
    fault();
    // The prompt is not expected within the call that reports the fault, so the main loop has to
    // run until it is up.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return ui_->consentDialog() != nullptr; }, 2000));
    Gtk::Dialog& dialog = *ui_->consentDialog();
    EXPECT_EQ(dialog.get_transient_for(), window_.get());
    EXPECT_EQ(slot_->owner(), RootPromptOwner::errorReports);
    // Gives a report time to leave; without this wait the empty list below would prove little.
    gtk_test::pumpUntil({}, 400);
    EXPECT_TRUE(transport_->bodies.empty());  // nothing leaves before an answer

    const int w = dialog.get_allocated_width();
    const int h = dialog.get_allocated_height();
    auto shot = Gdk::Pixbuf::create(dialog.get_window(), 0, 0, w, h);
    ASSERT_TRUE(shot);
    std::filesystem::create_directories(KESTROVA_ARTIFACT_DIR);
    const auto path = std::filesystem::path(KESTROVA_ARTIFACT_DIR) / "error-report-consent.png";
    shot->save(path.string(), "png");
    EXPECT_GT(std::filesystem::file_size(path), 1000U);

    // The label has a typographic apostrophe, and the search compares exactly, so a plain one
    // would find nothing.
    auto* see = findButton(dialog, "See what\u2019s sent");
    ASSERT_NE(see, nullptr);
    see->clicked();  // the preview shows the waiting report's body

    auto* grant = findButton(dialog, "Send automatically");
    ASSERT_NE(grant, nullptr);
    grant->clicked();
    // The click is handled before it returns, so the prompt is already gone here and the slot is
    // free for the next one. The dialog reference above must not be used from this point on.
    EXPECT_EQ(ui_->consentDialog(), nullptr);
    EXPECT_FALSE(slot_->owner());
    EXPECT_EQ(reporter_->consent(), error_report::ErrorReportConsent::Granted);
}

TEST_F(ConsentDialogUiTest, ClosingWithoutAChoiceLeavesConsentUnsetAndAsksNoMore) {
    fault();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return ui_->consentDialog() != nullptr; }, 2000));
    // The response GTK gives when a dialog is closed by its title bar and not by one of its
    // buttons.
    ui_->consentDialog()->response(Gtk::RESPONSE_DELETE_EVENT);
    EXPECT_EQ(ui_->consentDialog(), nullptr);
    EXPECT_EQ(reporter_->consent(), error_report::ErrorReportConsent::Unset);
    fault();
    // Asks by both routes, a new fault and a direct call. The wait is expected to run its full 300
    // ms without a dialog, and consent that is still unset must not have let a report out.
    controller_->onErrorReportConsentNeeded();
    EXPECT_FALSE(gtk_test::pumpUntil([&] { return ui_->consentDialog() != nullptr; }, 300));
    EXPECT_TRUE(transport_->bodies.empty());
}

TEST_F(ConsentDialogUiTest, TheOpenPromptNeverKeepsTheMainWindowFromClosing) {
    fault();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return ui_->consentDialog() != nullptr; }, 2000));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return ui_->consentDialog()->get_mapped(); }, 2000));
    bool closeAsked = false;
    window_->signal_delete_event().connect([&](GdkEventAny*) {
        closeAsked = true;
        // Returning true stops GTK's default handling, which would destroy the window while the
        // fixture still owns it.
        return true;  // the app decides what closing means
    });
    // What the window manager's close button sends.
    GdkEvent* close = gdk_event_new(GDK_DELETE);
    // The event owns a reference to its window and drops it when freed, so one is added here;
    // otherwise the free below would take a reference that belongs to the window itself.
    close->any.window = GDK_WINDOW(g_object_ref(window_->get_window()->gobj()));
    // Goes through GTK's own dispatch because that is where a modal dialog's grab holds back a
    // close meant for another window of its group. Emitting the signal directly would pass even
    // with such a grab.
    gtk_main_do_event(close);
    gdk_event_free(close);
    EXPECT_TRUE(closeAsked);
}

TEST_F(ConsentDialogUiTest, SnackbarsGoToTheMainWindowsOverlay) {
    ui_->showSnackbar(kTermsDeclinedMessage, true);
    EXPECT_EQ(frame_->overlay().floatingCount(), 1U);
    // The list is a copy, so a card may leave the overlay while the loop runs. The cast passes
    // over children that are not cards.
    for (auto* child : frame_->overlay().get_children()) {
        if (auto* card = dynamic_cast<CustomSnackbar*>(child)) {
            card->dismiss();
        }
    }
}

}  // namespace
}  // namespace kestrova::app
