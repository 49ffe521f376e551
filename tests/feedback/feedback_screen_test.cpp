/*
 * Exercises the feedback form model, the section for error report consent and the full screen,
 * over an error log kept in a temporary directory. The fixture owns the log and a fake mail
 * launcher; models and reporters built from it share them, so an entry recorded in the log shows
 * up in both. The model tests need no display, while those that build widgets start with initGtk
 * and skip when it fails. Screenshots are written as PNG files to the artifact directory, and the
 * checks on them are coarse.
 */
#include <gtest/gtest.h>
#include "support/test_paths.h"

#include <glibmm/main.h>
#include <gtkmm/main.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/settings.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/async/main_loop.h"
#include "design/widgets/theme_runtime.h"
#include "features/feedback/models/feedback_form_model.h"
#include "features/feedback/widgets/error_report_consent.h"
#include "features/feedback/widgets/feedback_screen.h"

namespace kestrova::feedback {
namespace {

namespace fs = std::filesystem;

bool initGtk() {
    // The static makes the setup run once per process; later calls return the first result,
    // including a failure.
    static const bool ok = [] {
        if (std::getenv("DISPLAY") == nullptr || !gtk_init_check(nullptr, nullptr)) {
            return false;
        }
        Gtk::Main::init_gtkmm_internals();
        // With animations off, widgets reach their final look at once, which keeps the saved
        // images steady.
        Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
        // Screens are shown in the app's theme, as the running app installs it.
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
        return true;
    }();
    return ok;
}

// Lays the widget out in an offscreen window, lets it draw a few frames and saves the result.
void screenshot(Gtk::Widget& widget, int width, int height, const std::string& name) {
    Gtk::OffscreenWindow window;
    window.set_default_size(width, height);
    window.set_size_request(width, height);
    window.add(widget);
    window.show_all();
    // Layout and drawing happen in main loop callbacks, so the loop is run by hand for 300 ms.
    // Each round handles what is pending without blocking, asks for another draw and sleeps 5 ms,
    // giving at most about 60 rounds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < until) {
        while (Glib::MainContext::get_default()->iteration(false)) {
        }
        window.queue_draw();
        g_usleep(5000);
    }
    auto pixbuf = window.get_pixbuf();
    // A fatal assertion returns from this helper only; the calling test carries on with its next
    // line.
    ASSERT_TRUE(pixbuf);
    fs::create_directories(KESTROVA_ARTIFACT_DIR);
    const auto path = fs::path(KESTROVA_ARTIFACT_DIR) / (name + ".png");
    pixbuf->save(path.string(), "png");
    EXPECT_GT(fs::file_size(path), 1000U);
    // Takes the widget out before the window is destroyed at the end of the scope, so the caller
    // can show the same widget again in another window.
    window.remove();
}

class FakeMail final : public FeedbackMailLauncher {
  public:
    // Answers before returning, so a test can check the model straight after writeEmail without
    // running the main loop.
    void openMailDraft(const std::string& uri, std::function<void(bool)> done) override {
        uris.push_back(uri);
        done(opens);
    }
    bool opens = false;
    std::vector<std::string> uris;
};

class FeedbackScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's files.
        // The directory is emptied first because an earlier run that was cut short may have left
        // one under the same id.
        dir_ = fs::temp_directory_path() / ("kestrova-feedback-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        log_ = std::make_shared<error_log::ErrorLog>(
            std::make_unique<error_log::FileErrorLogStore>(dir_),
            [] { return std::optional<std::string>("1.4.2+57"); });
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Builds a new model on each call over the same mail launcher and log, so a test can compare a
    // form made before an entry was recorded with one made after it.
    std::shared_ptr<FeedbackFormModel> model() {
        return std::make_shared<FeedbackFormModel>(mail_, log_, [] {
            return FeedbackDeviceDetails{AppBuildVersion{"1.4.2", "57"}, "Linux",
                                         "Debian GNU/Linux 12 (bookworm)", true, true};
        });
    }
    // Attaches the new reporter to the log, which is how recorded errors come to wait in it. Call
    // this before recording the error a test wants to see waiting.
    std::shared_ptr<error_report::ErrorReporter> reporter() {
        auto out =
            std::make_shared<error_report::ErrorReporter>(error_report::ErrorReporter::Inputs{
                std::make_unique<error_report::FileErrorReportStore>(dir_), nullptr, nullptr,
                [] { return std::optional<std::string>("1.4.2+57"); },
                [] { return std::optional<std::string>("Debian GNU/Linux 12 (bookworm)"); }});
        out->attach(*log_);
        return out;
    }

    fs::path dir_;
    std::shared_ptr<FakeMail> mail_ = std::make_shared<FakeMail>();
    std::shared_ptr<error_log::ErrorLog> log_;
};

TEST_F(FeedbackScreenTest, ErrorLogControlsFollowTheSummary) {
    auto form = model();
    EXPECT_FALSE(form->errorLogControlsEnabled());
    EXPECT_EQ(form->attachSwitchTitle(), "Attach error log (0 entries)");
    EXPECT_EQ(form->clearRowSubtitle(), "Empty");

    log_->record(std::make_exception_ptr(std::runtime_error("x")), StackTrace(), "platform");
    // A second form is built after the entry is recorded, and the checks on the new count read
    // from that one.
    auto fresh = model();
    EXPECT_TRUE(fresh->errorLogControlsEnabled());
    EXPECT_EQ(fresh->clearRowSubtitle(), "1 entry, under 1 KB");
    fresh->attachErrorLog = true;
    EXPECT_NE(fresh->report().body().find("Error log (1 entry)\n"), std::string::npos);
    fresh->clearErrorLog();
    // Clearing the log also switches the attachment off, since there is nothing left to attach.
    EXPECT_FALSE(fresh->attachErrorLog);
    EXPECT_EQ(fresh->clearRowSubtitle(), "Empty");
}

TEST_F(FeedbackScreenTest, WriteEmailShowsNoticeWhenNoMailAppOpens) {
    auto form = model();
    form->whatHappened = "Sync stalls";
    form->writeEmail();
    ASSERT_EQ(mail_->uris.size(), 1U);
    EXPECT_TRUE(mail_->uris[0].starts_with(std::string("mailto:") + kSupportEmail +
                                           "?subject=Kestrova%20problem%3A%20Sync%20stalls&body="));
    EXPECT_TRUE(form->showNoMailAppNotice());
    // The launcher has already answered, so the form is no longer busy even though no mail app
    // opened.
    EXPECT_FALSE(form->openingMail());
    mail_->opens = true;
    // A later attempt that succeeds takes the earlier notice away.
    form->writeEmail();
    EXPECT_FALSE(form->showNoMailAppNotice());
}

// The consent prompt can be answered while the feedback screen is open beneath it: the section's
// switch and its open preview follow the reporter, not the state they were built with.
TEST_F(FeedbackScreenTest, ErrorReportsSectionFollowsConsentGivenElsewhere) {
    if (!initGtk()) {
        GTEST_SKIP() << "no display";
    }
    bindMainContext();
    auto rep = reporter();
    log_->record(std::make_exception_ptr(std::out_of_range("index 7")), StackTrace(), "platform");
    ASSERT_EQ(rep->waiting().size(), 1U);
    auto section = std::make_unique<ErrorReportsSection>(rep);
    EXPECT_FALSE(section->consentSwitch().get_active());
    section->preview().toggle();
    EXPECT_NE(section->preview().shownText().find("\"reports\""), std::string::npos);

    rep->setConsent(error_report::ErrorReportConsent::Granted);  // the prompt's answer
    EXPECT_TRUE(section->consentSwitch().get_active());
    // The switch was just moved by code rather than by the user; that must not write a different
    // answer back to the reporter.
    EXPECT_EQ(rep->consent(), error_report::ErrorReportConsent::Granted);

    rep->setConsent(error_report::ErrorReportConsent::Declined);  // drops what waits
    EXPECT_FALSE(section->consentSwitch().get_active());
    EXPECT_EQ(section->preview().shownText(), kNothingToPreview);

    // The reporter outlives the section. If the section were still registered as a listener, the
    // next consent change would call into a destroyed object.
    section.reset();  // a view gone is no longer told
    rep->setConsent(error_report::ErrorReportConsent::Granted);
    EXPECT_EQ(rep->consent(), error_report::ErrorReportConsent::Granted);
}

TEST_F(FeedbackScreenTest, Screenshots) {
    if (!initGtk()) {
        GTEST_SKIP() << "no display";
    }
    bindMainContext();
    auto rep = reporter();
    log_->record(std::make_exception_ptr(std::out_of_range("index 7")), StackTrace(), "platform");
    auto form = model();
    form->whatHappened = "The editor froze after pasting a table\nIt came back after a minute";
    form->frequency = ProblemFrequency::Sometimes;
    auto* screen = Gtk::make_managed<FeedbackScreen>(form, rep);
    EXPECT_NE(screen->previewShown().find("Subject: Kestrova problem: The editor froze"),
              std::string::npos);
    screenshot(*screen, 760, 1400, "feedback-screen");

    form->writeEmail();  // the fake mail app does not open: the notice shows
    // writeEmail was called on the model directly, not through the screen, so the screen is
    // brought up to date before the picture is taken.
    screen->sync();
    screenshot(*screen, 760, 1400, "feedback-screen-no-mail-app");

    auto* consent =
        Gtk::make_managed<ErrorReportConsentView>(rep, [](error_report::ErrorReportConsent) {});
    consent->set_border_width(24);  // the dialog's margins, which the view leaves to it
    consent->preview().toggle();
    EXPECT_NE(consent->preview().shownText().find("\"app_version\": \"1.4.2\""), std::string::npos);
    screenshot(*consent, 528, 900, "error-report-consent-preview");
    // The same two widgets are pictured again after the theme change, which also shows that
    // widgets already built take on the new theme.
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
    screenshot(*screen, 760, 1400, "feedback-screen-dark");
    screenshot(*consent, 528, 900, "error-report-consent-dark");
    // The theme runtime is shared by the whole process and initGtk applies the light theme just
    // once, so it is put back here for tests that run later.
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
}

}  // namespace
}  // namespace kestrova::feedback
