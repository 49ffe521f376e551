/*
 * Turns the form's fields, device details and error log into a report and hands its link to the
 * launcher. The log's summary and attachment are read on first need and then kept, failed reads
 * included, until clearErrorLog forgets both. Each answer about the mail draft, early failures
 * included, passes through one callback that updates the two mail flags and then tells the caller.
 */
#include "features/feedback/models/feedback_form_model.h"

namespace kestrova::feedback {

FeedbackFormModel::FeedbackFormModel(std::shared_ptr<FeedbackMailLauncher> launcher,
                                     std::shared_ptr<error_log::ErrorLog> log,
                                     std::function<FeedbackDeviceDetails()> deviceDetails)
    : launcher_(std::move(launcher)),
      log_(std::move(log)),
      deviceDetails_(std::move(deviceDetails)) {}

const std::optional<error_log::ErrorLogSummary>& FeedbackFormModel::summary() {
    if (!summaryRead_ && log_) {
        // Set before the read, so a log that throws is not tried again on each call.
        summaryRead_ = true;
        try {
            summary_ = error_log::summarizeErrorLog(*log_);
        } catch (...) {
            summary_.reset();  // unreadable: behaves as not known
        }
    }
    return summary_;
}

bool FeedbackFormModel::errorLogControlsEnabled() {
    const auto& known = summary();
    return known && known->entries > 0;
}

std::string FeedbackFormModel::attachSwitchTitle() {
    const auto& known = summary();
    return "Attach error log (" + error_log::entryCountLabel(known ? known->entries : 0) + ")";
}

std::string FeedbackFormModel::clearRowSubtitle() {
    const auto& known = summary();
    return known ? error_log::errorLogSummaryLabel(*known) : std::string("Empty");
}

FeedbackReport FeedbackFormModel::report() {
    FeedbackReport out;
    out.kind = kind;
    out.whatHappened = whatHappened;
    out.expected = expected;
    out.steps = steps;
    out.frequency = frequency;
    out.idea = idea;
    if (includeDeviceDetails && deviceDetails_) {
        out.deviceDetails = deviceDetails_();
    }
    if (attachErrorLog && log_) {
        // Later reports reuse this excerpt, so entries logged after the first read stay out until
        // clearErrorLog.
        if (!attachmentRead_) {
            attachmentRead_ = true;
            try {
                attachment_ = error_log::errorLogAttachment(*log_);
            } catch (...) {
                attachment_.reset();
            }
        }
        out.errorLog = attachment_;
    }
    return out;
}

void FeedbackFormModel::writeEmail(std::function<void()> changed) {
    openingMail_ = true;
    // This weak reference expires with the model, so it has to be checked before anything is
    // reached through `this`.
    std::weak_ptr<bool> alive = alive_;
    auto done = [this, alive, changed = std::move(changed)](bool opened) {
        // The screen may have gone while the mail app was starting.
        if (alive.expired()) {
            return;
        }
        openingMail_ = false;
        showNoMailAppNotice_ = !opened;
        if (changed) {
            changed();
        }
    };
    if (!launcher_) {
        done(false);
        return;
    }
    try {
        // `done` is passed as a copy, which leaves it usable in the handler below if building the
        // report or launching throws.
        launcher_->openMailDraft(report().mailtoUri(), done);
    } catch (...) {
        done(false);
    }
}

void FeedbackFormModel::clearErrorLog() {
    if (log_) {
        try {
            log_->clear();
        } catch (...) {
            // The summary read below shows what is left.
        }
    }
    // These resets run even when clearing failed, so the next summary() reads the log afresh.
    attachErrorLog = false;
    summaryRead_ = false;
    summary_.reset();
    attachmentRead_ = false;
    attachment_.reset();
}

}  // namespace kestrova::feedback
