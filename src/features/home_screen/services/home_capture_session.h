// The state behind the home capture box: the typed text, the Task, Due date, Event and Reminder
// toggles, the reminder suggestion found in the text, and the save. Headless: the composer view
// feeds it text and picker results and draws from state(); pickers and sheets stay in the view.
//
// A failed save never loses what was typed: the draft comes back into the box when nothing new
// was started meanwhile, and otherwise it is handed back to the view to offer (failedDraft()).
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/task.h"
#include "core/time/date_time.h"
#include "features/home_screen/logic/reminder_detection.h"
#include "notes/repositories/thoughts_repository.h"

namespace kestrova::home {

using notes::NewThoughtFields;

inline constexpr const char* kStopRecordingBeforeSaving = "Stop recording before saving";
inline constexpr const char* kDraftRestored = "Could not save thought. Draft restored.";
inline constexpr const char* kDraftLeftUnchanged =
    "Could not save thought. Your current draft was left unchanged.";

enum class ReminderSuggestionSource { composer, voiceTranscript };

struct DetectedReminderSuggestion {
    ReminderDetectionSuggestion suggestion;
    ReminderSuggestionSource source = ReminderSuggestionSource::composer;
    bool operator==(const DetectedReminderSuggestion&) const = default;
};

struct ComposerLayout {
    bool hasHotbar = false;
    bool hasReminderContext = false;
    bool hasReminderSuggestion = false;
    bool hasText = false;
    bool operator==(const ComposerLayout&) const = default;
};

struct CaptureToggles {
    bool isTask = false;
    std::optional<DateTime> dueDate;
    std::optional<DateTime> reminderAt;
    std::optional<DateTime> startDate;
    std::optional<DateTime> endDate;
    bool empty() const { return !isTask && !dueDate && !reminderAt && !startDate && !endDate; }
};

// What the image and voice flows report back: the layout and submit follow them.
struct MediaCaptureState {
    bool recording = false;
    bool voiceBusy = false;
    bool voicePending = false;
    bool imagePending = false;
    bool imageBusy = false;
    bool operator==(const MediaCaptureState&) const = default;
};

struct CapturePorts {
    std::function<Task<std::int64_t>(std::string, NewThoughtFields)> quickCapture;
    std::function<std::optional<std::int64_t>()> selectedFolderId;
    std::function<void(const std::string& message, bool error)> showMessage;
    std::function<DetectionClock()> clock;
    std::function<Task<void>()> afterFirstReminder;  // the one-time notification prompt
    // Saves the pending voice note or image with the trimmed capture text.
    std::function<Task<void>(std::string)> saveMedia;
};

class HomeCaptureSession {
  public:
    explicit HomeCaptureSession(CapturePorts ports);
    ~HomeCaptureSession();
    HomeCaptureSession(const HomeCaptureSession&) = delete;
    HomeCaptureSession& operator=(const HomeCaptureSession&) = delete;

    const std::string& text() const { return text_; }
    const std::string& reminderContext() const { return reminderContext_; }
    const CaptureToggles& toggles() const { return toggles_; }
    const std::optional<DetectedReminderSuggestion>& reminderSuggestion() const {
        return suggestion_;
    }
    const ComposerLayout& layout() const { return layout_; }
    // A submitted draft that could not be saved nor put back into the box; the view offers it.
    const std::optional<std::string>& failedDraft() const { return failedDraft_; }
    void takeFailedDraft() { failedDraft_.reset(); }
    // Why the last text submit could not be saved; none after one that was.
    const std::exception_ptr& lastSaveFailure() const { return lastSaveFailure_; }

    void setListener(std::function<void()> listener) { listener_ = std::move(listener); }
    // The image and voice flows, once the composer that runs them exists.
    void setMediaSaver(std::function<Task<void>(std::string)> save) {
        ports_.saveMedia = std::move(save);
    }
    // The one-time notification question after a saved reminder, from the view that can ask it
    // (an empty one when that view goes).
    void setAfterFirstReminder(std::function<Task<void>()> prompt) {
        ports_.afterFirstReminder = std::move(prompt);
    }
    void showMessage(const std::string& message, bool error) const {
        if (ports_.showMessage)
            ports_.showMessage(message, error);
    }

    // From the view's widgets.
    void setText(std::string text);
    void setFocused(bool focused);
    void setRecording(bool recording);
    void setMediaState(MediaCaptureState state);
    const MediaCaptureState& mediaState() const { return media_; }
    void setReminderContext(std::string text) { reminderContext_ = std::move(text); }
    void toggleTask();
    void setDueDate(std::optional<DateTime> due);
    void setEvent(std::optional<DateTime> start, std::optional<DateTime> end);
    void setReminder(std::optional<DateTime> at, std::string context);

    // The detection the view runs one second after the text last changed.
    void applyReminderDetection(const std::string& transcript = {});
    void acceptReminderSuggestion();
    void discardReminderSuggestion();

    Task<void> submit(std::string text);

    // The note fields of the capture as it stands (the media save paths pass the same values).
    NewThoughtFields captureFields() const;
    // After a media note was saved: the box is emptied and the toggles reset; the one-time
    // notification prompt follows when the note had a reminder.
    Task<void> finishMediaCapture(bool hadReminder);

  private:
    void update();
    void resetToggles();
    std::optional<std::string> reminderContextText() const;

    CapturePorts ports_;
    std::string text_;
    std::string reminderContext_;
    CaptureToggles toggles_;
    bool focused_ = false;
    MediaCaptureState media_;
    std::optional<DetectedReminderSuggestion> suggestion_;
    std::optional<std::string> dismissedKey_;
    ComposerLayout layout_;
    std::optional<std::string> failedDraft_;
    std::exception_ptr lastSaveFailure_;
    std::uint64_t submitGeneration_ = 0;
    std::function<void()> listener_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrova::home
