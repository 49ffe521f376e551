// Shown in place of a view that failed to build: a short apology and, when the error reporter
// runs, a line that tells how the report is doing or offers to send it. Drawn with its own dark
// colours, laid out at most 560 wide and scaled down as a whole when the window is too short.
#pragma once

#include <gtkmm/drawingarea.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "app/startup/startup_screen_rules.h"
#include "core/async/timer.h"
#include "core/error_log/error_log_entry.h"
#include "core/platform/stack_trace.h"

namespace kestrova::error_report {
class ErrorReporter;
}

namespace kestrova::app {

// What failed: the error, where it was thrown and the library that reported it.
struct CrashDetails {
    std::exception_ptr error;
    StackTrace stackTrace;
    std::string library;
};

class CrashScreen : public Gtk::DrawingArea {
  public:
    // `reporter` may be null: the screen then shows no report line.
    CrashScreen(CrashDetails details, std::shared_ptr<error_report::ErrorReporter> reporter);
    ~CrashScreen() override;

    // What the report line shows now, if anything.
    std::optional<CrashReportLine> reportLine() const;
    // The scale the content is drawn at in the current allocation.
    double scale() const noexcept { return scale_; }
    // For tests: a tap on the report button.
    void pressReportButton();

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_button_release_event(GdkEventButton* event) override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;

  private:
    struct Layout;
    Layout layoutAt(double width) const;
    void watchReporter();

    std::shared_ptr<error_report::ErrorReporter> reporter_;
    std::optional<error_log::ErrorLogEntry> entry_;
    std::string fingerprint_;
    long long seenChanges_ = -1;
    Timer watch_;
    double scale_ = 1.0;
    // The report button in widget coordinates, when one is shown.
    std::optional<Gdk::Rectangle> buttonArea_;
};

// The crash view for an error escaping a view's construction, with the app-wide reporter.
std::unique_ptr<CrashScreen> makeCrashScreen(std::exception_ptr error, std::string library);

}  // namespace kestrova::app
