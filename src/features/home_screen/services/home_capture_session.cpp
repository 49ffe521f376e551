/*
 * Holds the draft of the capture box and turns each change into a fresh layout plus a call to the
 * listener. Setters write their part of the state and end in update(), which derives what the view
 * shows. Detection offers a reminder that can be accepted into the toggles or dismissed. submit
 * empties the box before it waits for the save, then puts the draft back or sets it aside if the
 * save fails. Pending media takes another path, through the saveMedia port, and finishMediaCapture
 * does the emptying there.
 */
#include "features/home_screen/services/home_capture_session.h"

#include <stdexcept>

#include "core/text/whitespace.h"

namespace kestrova::home {

namespace {

bool blank(std::string_view s) {
    return text::trim(s).empty();
}

DateTime toDateTime(const ReminderDetectionSuggestion& s) {
    return DateTime::fromMicros(s.reminderAtEpochMicros);
}

}  // namespace

HomeCaptureSession::HomeCaptureSession(CapturePorts ports) : ports_(std::move(ports)) {}

HomeCaptureSession::~HomeCaptureSession() {
    *alive_ = false;
}

// Rebuilds the layout from scratch and calls the listener even when the layout came out the same,
// since text or toggles may have changed without it.
void HomeCaptureSession::update() {
    ComposerLayout next;
    next.hasText = !blank(text_);
    // A pending image with no text hides the toggle row even while the field has focus.
    next.hasHotbar = next.hasText || media_.voicePending || media_.recording || media_.imageBusy ||
                     (focused_ && !media_.voicePending && !media_.imagePending);
    next.hasReminderContext = next.hasHotbar && toggles_.reminderAt.has_value();
    // A chosen reminder outranks a suggestion, so the two are not shown together.
    next.hasReminderSuggestion = suggestion_.has_value() && !toggles_.reminderAt;
    layout_ = next;
    if (listener_)
        listener_();
}

void HomeCaptureSession::setText(std::string text) {
    // Setting the same text again is ignored, so a view that echoes the text back from the
    // listener does not start a loop.
    if (text == text_)
        return;
    text_ = std::move(text);
    if (blank(text_))
        suggestion_.reset();
    update();
}

void HomeCaptureSession::setFocused(bool focused) {
    focused_ = focused;
    update();
}

void HomeCaptureSession::setRecording(bool recording) {
    media_.recording = recording;
    update();
}

void HomeCaptureSession::setMediaState(MediaCaptureState state) {
    if (state == media_)
        return;
    // This replaces the whole media state, including the recording flag that setRecording writes.
    media_ = state;
    update();
}

void HomeCaptureSession::toggleTask() {
    toggles_.isTask = !toggles_.isTask;
    update();
}

void HomeCaptureSession::setDueDate(std::optional<DateTime> due) {
    toggles_.dueDate = due;
    update();
}

void HomeCaptureSession::setEvent(std::optional<DateTime> start, std::optional<DateTime> end) {
    // Both or neither: a cancelled end picker keeps no start either.
    if (!start || !end)
        start = end = std::nullopt;
    toggles_.startDate = start;
    toggles_.endDate = end;
    update();
}

void HomeCaptureSession::setReminder(std::optional<DateTime> at, std::string context) {
    toggles_.reminderAt = at;
    reminderContext_ = at ? std::move(context) : std::string();
    suggestion_.reset();
    update();
}

std::optional<std::string> HomeCaptureSession::reminderContextText() const {
    if (!toggles_.reminderAt)
        return std::nullopt;
    const auto trimmed = text::trim(reminderContext_);
    return trimmed.empty() ? std::nullopt : std::optional<std::string>(std::string(trimmed));
}

// Typed text is searched first, and the transcript only when the text gives nothing. With a
// reminder already set, nothing is detected and a leftover suggestion is removed.
void HomeCaptureSession::applyReminderDetection(const std::string& transcript) {
    if (toggles_.reminderAt) {
        if (suggestion_) {
            suggestion_.reset();
            update();
        }
        return;
    }
    const DetectionClock clock =
        ports_.clock ? ports_.clock() : DetectionClock{DateTime::nowUtc().epochMicros, ""};
    std::optional<DetectedReminderSuggestion> found;
    if (auto s = detectReminder(text::trim(text_), clock)) {
        found = DetectedReminderSuggestion{std::move(*s), ReminderSuggestionSource::composer};
    } else if (auto t = detectReminder(text::trim(transcript), clock)) {
        found =
            DetectedReminderSuggestion{std::move(*t), ReminderSuggestionSource::voiceTranscript};
    }
    const auto key =
        found ? std::optional<std::string>(reminderSuggestionKey(found->suggestion)) : std::nullopt;
    // Two empty keys also compare equal, so finding nothing with nothing dismissed clears an old
    // suggestion here. If a key was dismissed and nothing is found now, the keys differ and the
    // assignment at the end clears it instead.
    if (key == dismissedKey_) {
        if (suggestion_) {
            suggestion_.reset();
            update();
        }
        return;
    }
    // The same find from the same source leaves the state alone and spares the view a redraw.
    // Testing found first is what makes reading the key valid.
    if (suggestion_ && found && reminderSuggestionKey(suggestion_->suggestion) == *key &&
        suggestion_->source == found->source) {
        return;
    }
    suggestion_ = std::move(found);
    update();
}

void HomeCaptureSession::acceptReminderSuggestion() {
    if (!suggestion_)
        return;
    toggles_.reminderAt = toDateTime(suggestion_->suggestion);
    // Context the user has already written is kept; the detected one only fills a blank.
    if (blank(reminderContext_))
        reminderContext_ = suggestion_->suggestion.reminderContext;
    suggestion_.reset();
    update();
}

void HomeCaptureSession::discardReminderSuggestion() {
    if (!suggestion_)
        return;
    // The key outlives later edits of the text, so the same find stays hidden until resetToggles
    // forgets it.
    dismissedKey_ = reminderSuggestionKey(suggestion_->suggestion);
    suggestion_.reset();
    update();
}

// Does not notify and leaves the text alone; callers clear the text first and call update() once
// afterwards.
void HomeCaptureSession::resetToggles() {
    toggles_ = {};
    suggestion_.reset();
    dismissedKey_.reset();
    reminderContext_.clear();
}

Task<void> HomeCaptureSession::submit(std::string raw) {
    lastSaveFailure_ = nullptr;
    if (media_.recording) {
        if (ports_.showMessage)
            ports_.showMessage(kStopRecordingBeforeSaving, false);
        co_return;
    }
    if (media_.imageBusy)
        co_return;
    const std::string trimmed(text::trim(raw));
    if ((media_.voicePending || media_.imagePending) && ports_.saveMedia) {
        co_await ports_.saveMedia(trimmed);
        co_return;
    }
    if (trimmed.empty())
        co_return;

    // Toggles, context and fields must be copied before resetToggles wipes them: the fields go to
    // the save, the other two bring the draft back if it fails.
    const CaptureToggles toggles = toggles_;
    const auto context = reminderContextText();
    const NewThoughtFields fields = captureFields();

    // Each text save takes a new number, so after the wait a changed number shows that another one
    // was submitted meanwhile.
    const std::uint64_t generation = ++submitGeneration_;
    text_.clear();
    resetToggles();
    update();

    // The session may be destroyed while the save is pending. This weak pointer lives in the
    // coroutine frame and expires with the session's alive_ member, so it must be checked after
    // the wait before a member is touched.
    const std::weak_ptr<bool> alive = alive_;
    std::exception_ptr failure;
    try {
        // Thrown inside the try so that a missing port counts as a failed save and the draft is
        // kept.
        if (!ports_.quickCapture)
            throw std::runtime_error("no notes repository");
        (void)co_await ports_.quickCapture(trimmed, fields);
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive.expired())
        co_return;
    lastSaveFailure_ = failure;
    const bool failed = failure != nullptr;
    if (!failed) {
        // Asks the copied toggles, because the member was reset before the save and may now belong
        // to a new draft.
        if (toggles.reminderAt && ports_.afterFirstReminder)
            co_await ports_.afterFirstReminder();
        co_return;
    }
    // For example, "milk" is submitted and "eggs" typed before the save fails: the text is no
    // longer empty, so "eggs" stays and "milk" becomes the failed draft.
    const bool untouched = generation == submitGeneration_ && text_.empty() && toggles_.empty();
    if (untouched) {
        text_ = trimmed;
        reminderContext_ = context.value_or("");
        toggles_ = toggles;
        update();
    } else {
        // Something new was started: keep it, and hand the failed draft back instead of dropping
        // it.
        failedDraft_ = trimmed;
        update();
    }
    if (ports_.showMessage)
        ports_.showMessage(untouched ? kDraftRestored : kDraftLeftUnchanged, true);
}

NewThoughtFields HomeCaptureSession::captureFields() const {
    NewThoughtFields fields;
    fields.riverId = ports_.selectedFolderId ? ports_.selectedFolderId() : std::nullopt;
    fields.isTask = toggles_.isTask;
    fields.dueDate = toggles_.dueDate;
    fields.reminderAt = toggles_.reminderAt;
    fields.reminderContext = reminderContextText();
    fields.startDate = toggles_.startDate;
    fields.endDate = toggles_.endDate;
    return fields;
}

// The caller has to say whether there was a reminder, since the toggles that knew are reset before
// the prompt.
Task<void> HomeCaptureSession::finishMediaCapture(bool hadReminder) {
    text_.clear();
    resetToggles();
    update();
    if (hadReminder && ports_.afterFirstReminder)
        co_await ports_.afterFirstReminder();
}

}  // namespace kestrova::home
