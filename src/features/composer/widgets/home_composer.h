// The home capture box: the capture field with its talk button and, above it as the capture
// session asks, the reminder suggestion card, the toggle row (Attach image, Task, Reminder, Due
// date, Event), the reminder-context field and the pending image and voice panels. It shows the
// session and calls it; the image and voice flows run in its media controller.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>
#include <gtkmm/spinner.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "core/async/timer.h"
#include "design/widgets/chrome_widgets.h"
#include "design/widgets/sliding_slot.h"
#include "features/composer/services/composer_media_controller.h"
#include "features/composer/widgets/composer_panels.h"
#include "features/composer/widgets/new_thought_bar.h"
#include "features/composer/widgets/reminder_context_field.h"
#include "features/home_screen/services/home_capture_session.h"
#include "features/home_screen/widgets/capture_composer_view.h"
#include "features/notifications/logic/reminder_presets.h"

namespace kestrova::notifications {
class NotificationPermissionPromptService;
}

namespace kestrova::composer {

struct HomeComposerOptions {
    bool embedded = true;
    // The New folder button (embedded placement only).
    std::function<void()> newFolder;
    std::function<void(double)> onSearchWidthChanged;
    // Deps, recorder and transcription; the picker, decoder and focus are the view's own.
    ComposerMediaPorts media;
    std::chrono::milliseconds detectionDelay = std::chrono::seconds(1);
    // The one-time notification question after a first reminder; without it nothing is asked.
    std::shared_ptr<notifications::NotificationPermissionPromptService> notificationPrompt;
};

class HomeComposer : public home::CaptureComposerView {
  public:
    HomeComposer(home::HomeCaptureSession& session, HomeComposerOptions options);
    ~HomeComposer() override;

    void setEmbedded(bool embedded) override;
    void focusCapture() override { bar_.focusField(); }
    void submitCurrent();

    NewThoughtBar& bar() { return bar_; }
    ComposerMediaController& media() { return *media_; }
    Gtk::Button& attachButton() { return attach_; }
    Gtk::Button& taskButton() { return task_; }
    Gtk::Button& reminderButton() { return reminder_; }
    Gtk::Button& dueButton() { return due_; }
    Gtk::Button& eventButton() { return event_; }
    ReminderContextField& reminderContextField() { return reminderContext_.get(); }
    // The cards below the bar are made the first time they show (or a test asks).
    ReminderSuggestionCard& suggestionCard() { return suggestion_.get(); }
    VoicePanel& voicePanel() { return voicePanel_.get(); }
    PendingImageCard& imageCard() { return imageCard_.get(); }
    bool hotbarShown() const { return hotbarSlot_.get_reveal_child(); }
    bool suggestionShown() const { return suggestionSlot_.get_reveal_child(); }
    bool voicePanelShown() const { return voiceSlot_.get_reveal_child(); }
    bool imageCardShown() const { return imageSlot_.get_reveal_child(); }

  private:
    void build();
    void render();
    void onTextChanged(std::string text);
    void scheduleDetection();
    void toggleDue();
    void toggleEvent();
    void toggleReminder();
    void editSuggestion();
    // The reminder sheet over the window, the one reminder editor.
    Task<std::optional<notifications::ReminderEditResult>> askReminder(const std::string& note,
                                                                       std::optional<DateTime> at);
    void restoreFailedDraft();
    Task<std::optional<PickedImageFile>> chooseImage();
    void applyPointerSize(bool touch);
    void showToggleIcon(Gtk::Button& button, bool rowShown, const std::string& icon);
    void reportSearchWidth(int width);

    home::HomeCaptureSession& session_;
    HomeComposerOptions options_;
    std::unique_ptr<ComposerMediaController> media_;
    Glib::RefPtr<Gtk::CssProvider> css_;

    design::SlidingSlot suggestionSlot_;
    design::SlotChild<ReminderSuggestionCard> suggestion_;
    design::SlidingSlot hotbarSlot_;
    Gtk::Box hotbar_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Button attach_;
    Gtk::Spinner attachSpinner_;
    Gtk::Button task_;
    Gtk::Button reminder_;
    Gtk::Button due_;
    Gtk::Button event_;
    design::SlidingSlot contextSlot_;
    design::SlotChild<ReminderContextField> reminderContext_;
    design::SlidingSlot imageSlot_;
    design::SlotChild<PendingImageCard> imageCard_;
    design::SlidingSlot voiceSlot_;
    design::SlotChild<VoicePanel> voicePanel_;
    design::SlidingSlot draftSlot_;
    Gtk::Box draftCard_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Label draftLabel_;
    Gtk::Button draftRestore_;
    Gtk::Box barRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
    design::AppTransparentIconButton newFolder_{design::AppIcon::newFolder, "New folder",
                                                "New folder"};
    NewThoughtBar bar_;

    Timer detection_;
    std::optional<double> lastSearchWidth_;
    bool rendering_ = false;
    int toggleIconSize_ = 16;
    std::map<Gtk::Button*, std::pair<std::string, int>> shownIcons_;
    int modalityListener_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrova::composer
