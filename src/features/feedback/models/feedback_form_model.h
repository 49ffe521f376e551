// The feedback screen's state without any widget: what was typed and chosen, the switches,
// whether a mail draft is being opened, and the actions behind the buttons.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/error_log/error_log.h"
#include "core/error_log/error_log_excerpt.h"
#include "features/feedback/models/feedback_report.h"
#include "features/feedback/services/feedback_mail.h"

namespace kestrova::feedback {

class FeedbackFormModel {
  public:
    FeedbackFormModel(std::shared_ptr<FeedbackMailLauncher> launcher,
                      std::shared_ptr<error_log::ErrorLog> log,
                      std::function<FeedbackDeviceDetails()> deviceDetails);

    FeedbackKind kind = FeedbackKind::Problem;
    std::optional<ProblemFrequency> frequency;
    bool includeDeviceDetails = true;
    bool attachErrorLog = false;
    std::string whatHappened, expected, steps, idea;

    bool openingMail() const { return openingMail_; }
    bool showNoMailAppNotice() const { return showNoMailAppNotice_; }
    bool hasErrorLog() const { return log_ != nullptr; }
    // None while not read (or unreadable); read once, again after clearErrorLog.
    const std::optional<error_log::ErrorLogSummary>& summary();
    // Both error-log controls work only with a known, non-empty summary.
    bool errorLogControlsEnabled();
    std::string attachSwitchTitle();
    std::string clearRowSubtitle();

    FeedbackReport report();
    // Opens the draft; `changed` runs when the answer has been taken in.
    void writeEmail(std::function<void()> changed = {});
    void clearErrorLog();

  private:
    std::shared_ptr<FeedbackMailLauncher> launcher_;
    std::shared_ptr<error_log::ErrorLog> log_;
    std::function<FeedbackDeviceDetails()> deviceDetails_;
    bool openingMail_ = false;
    bool showNoMailAppNotice_ = false;
    bool summaryRead_ = false;
    std::optional<error_log::ErrorLogSummary> summary_;
    bool attachmentRead_ = false;
    std::optional<error_log::ErrorLogAttachment> attachment_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrova::feedback
