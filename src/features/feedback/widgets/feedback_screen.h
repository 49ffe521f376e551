// "Send feedback": a form that becomes a mail draft to support (nothing leaves the device from
// here), with optional device details and error-log excerpt, and the error-reports settings.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/switch.h>
#include <gtkmm/textview.h>
#include <gtkmm/togglebutton.h>

#include <array>
#include <functional>
#include <memory>

#include "core/error_report/error_reporter.h"
#include "design/widgets/max_width_box.h"
#include "design/widgets/page_back.h"
#include "features/feedback/models/feedback_form_model.h"

namespace kestrova::feedback {

class FeedbackScreen : public Gtk::ScrolledWindow, public design::LeavesOnItsOwn {
  public:
    // `back` (when given) is what the back arrow beside the title does.
    FeedbackScreen(std::shared_ptr<FeedbackFormModel> model,
                   std::shared_ptr<error_report::ErrorReporter> reporter,
                   std::function<void()> back = {});

    FeedbackFormModel& model() { return *model_; }
    // Re-reads the form's state into every control.
    void sync();
    std::string previewShown() const { return preview_.get_text(); }
    Gtk::Button& writeEmailButton() { return writeEmail_; }
    Gtk::Button& copyReportButton() { return copy_; }
    Gtk::Button& backButton() { return back_; }
    Gtk::Switch& attachErrorLogSwitch() { return attachSwitch_; }
    Gtk::Button& clearErrorLogButton() { return clear_; }
    int columnWidth() const { return column_.get_allocated_width(); }
    // Back (the arrow, Escape): a report typed and not yet taken to the mail app or the
    // clipboard is asked about first, so one key does not throw it away.
    void leavePage() override;
    bool holdsWork() const override { return holdsUnsentReport(); }
    bool holdsUnsentReport() const;

  private:
    Gtk::TextView& addField(Gtk::Box& into, const char* label, const char* hint, int lines,
                            std::string FeedbackFormModel::*member);
    void buildErrorLogRows(Gtk::Box& column);

    std::shared_ptr<FeedbackFormModel> model_;
    std::shared_ptr<error_report::ErrorReporter> reporter_;
    std::function<void()> back_fn_;
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
    bool syncing_ = false;
    bool asking_ = false;
    // Set by Write email and Copy report, cleared by typing on.
    bool reportTaken_ = false;
    // The form stays at most 720 wide, centred, on wide windows.
    design::MaxWidthBox column_{720, 12};
    Gtk::RadioButton problem_{"Problem"}, idea_{"Idea"};
    Gtk::Box problemFields_{Gtk::ORIENTATION_VERTICAL, 8},
        ideaFields_{Gtk::ORIENTATION_VERTICAL, 8};
    std::array<Gtk::ToggleButton, 3> chips_;
    Gtk::Switch deviceSwitch_, attachSwitch_;
    Gtk::Label attachTitle_, preview_, notice_;
    Gtk::Label* clearSubtitle_ = nullptr;  // owned by its row
    Gtk::Button clear_{"Clear"}, writeEmail_{"Write email"}, copy_{"Copy report"}, back_;
    Gtk::Box noticeBox_{Gtk::ORIENTATION_VERTICAL, 4};
};

}  // namespace kestrova::feedback
