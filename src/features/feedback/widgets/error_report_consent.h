// The views through which the user grants, refuses or changes consent to error reports and sees
// exactly what would be sent: the preview, the consent dialog's content and the error-reports
// section at the end of the feedback screen.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>
#include <gtkmm/window.h>

#include <memory>
#include <optional>

#include "core/error_report/error_reporter.h"

namespace kestrova::feedback {

inline constexpr const char* kNothingToPreview =
    "Nothing waits to be sent, and nothing has been sent yet.";
inline constexpr const char* kReportContents =
    "A report holds the kind of error and where in the app\u2019s code it happened, on which day "
    "and how often, with the app version, system version, device model, and whether you are "
    "signed in and syncing. It never holds your notes, titles, file names, account, e-mail or "
    "device name.";
inline constexpr const char* kReportRetention =
    "We don\u2019t link reports to you, and keep them for 90 days. Our server sees your IP "
    "address when a report arrives, as with any connection, but doesn\u2019t store it with the "
    "report.";

// The consent dialog's opening line: an error of this run is "just" now; one from before this start
// is told as such, so the question does not read as if something had just broken.
const char* consentLeadText(error_report::ErrorReportOrigin origin);

// "See what's sent": the request bodies the reporter would post now, or the last accepted one.
class ErrorReportPreview : public Gtk::Box {
  public:
    explicit ErrorReportPreview(std::shared_ptr<error_report::ErrorReporter> reporter);
    ~ErrorReportPreview() override;
    ErrorReportPreview(const ErrorReportPreview&) = delete;
    ErrorReportPreview& operator=(const ErrorReportPreview&) = delete;
    void toggle();
    void refresh();
    bool expanded() const { return expanded_; }
    std::string shownText() const;

  private:
    std::shared_ptr<error_report::ErrorReporter> reporter_;
    int listener_ = 0;
    bool expanded_ = false;
    Gtk::Button button_;
    Gtk::Box frame_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Label text_;
};

// The dialog's content, 480 wide, with no margin of its own (the dialog gives it its margins);
// `onChoice` hears the button the user pressed. The buttons' row ends it, or, given
// `actionsHost`, goes into that row instead: a dialog that scrolls the content keeps its buttons
// in sight below.
class ErrorReportConsentView : public Gtk::Box {
  public:
    static constexpr int kWidth = 480;

    ErrorReportConsentView(std::shared_ptr<error_report::ErrorReporter> reporter,
                           std::function<void(error_report::ErrorReportConsent)> onChoice,
                           Gtk::Box* actionsHost = nullptr);
    ErrorReportPreview& preview() { return preview_; }
    Gtk::Box& actions() { return *actions_; }

  private:
    ErrorReportPreview preview_;
    Gtk::Box* actions_ = nullptr;
};

// Shows the dialog modally over `parent`; none when it was closed without a choice. Passes the
// answer on to the reporter (setConsent, or dismissConsentPrompt for none).
std::optional<error_report::ErrorReportConsent> showErrorReportConsentDialog(
    Gtk::Window& parent, const std::shared_ptr<error_report::ErrorReporter>& reporter);

// "Error reports" at the end of the feedback screen: the consent switch and the preview.
class ErrorReportsSection : public Gtk::Box {
  public:
    explicit ErrorReportsSection(std::shared_ptr<error_report::ErrorReporter> reporter);
    ~ErrorReportsSection() override;
    ErrorReportsSection(const ErrorReportsSection&) = delete;
    ErrorReportsSection& operator=(const ErrorReportsSection&) = delete;
    ErrorReportPreview& preview() { return preview_; }
    Gtk::Switch& consentSwitch() { return switch_; }

  private:
    std::shared_ptr<error_report::ErrorReporter> reporter_;
    int listener_ = 0;
    bool following_ = false;  // the switch is being set to the reporter's consent
    Gtk::Switch switch_;
    ErrorReportPreview preview_;
};

}  // namespace kestrova::feedback
