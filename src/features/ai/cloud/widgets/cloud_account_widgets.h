// The cloud AI settings row, the verification badge, the consent notice and the warning before
// sensitive notes go to a cloud model.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <optional>

#include "features/ai/cloud/widgets/cloud_usage_widgets.h"

namespace kestrova::ai {

// Cloud icon, "Cloud AI" with its status line, the usage circle and the consent switch; hidden
// without a snapshot or when cloud AI is not part of the build.
class CloudAiSettingsRow : public Gtk::Box {
  public:
    CloudAiSettingsRow(design::ColorScheme scheme, std::function<void(bool)> onSwitch);
    void update(bool cloudInBuild, bool cloudAvailable, const CloudAiServiceStatus& service,
                const std::optional<AiCreditSnapshot>& snapshot);
    std::string statusText() const { return status_.get_text(); }
    CloudUsageCircle& usageCircle() { return circle_; }
    Gtk::Switch& consentSwitch() { return switch_; }

  private:
    std::function<void(bool)> onSwitch_;
    Gtk::Label status_;
    CloudUsageCircle circle_;
    Gtk::Switch switch_;
    bool updating_ = false;
    bool reported_ = false;
};

// A 14-point check mark: green when verified, muted otherwise; its tooltip is the status text.
class CloudVerificationBadge : public Gtk::DrawingArea {
  public:
    CloudVerificationBadge(CloudResponseVerification verification, bool dark,
                           design::Argb mutedText);

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    design::Argb color_;
};

// "<name> runs in the cloud" with its sections and the two links, then "Not now" / "Agree".
// The text scrolls and the answer row stays under it, so the notice can be answered at any
// height without scrolling to its end first.
class CloudConsentNotice : public Gtk::Box {
  public:
    CloudConsentNotice(const CloudChatModel& model, std::function<void(bool)> onAnswer,
                       std::function<void(std::string)> openLink);
    // At most `width` wide (the text wraps to it) and `height` high, the answer row included;
    // -1 leaves that side to the text.
    void fitWithin(int width, int height);
    Gtk::Button& notNowButton() { return *notNow_; }

  protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;

  private:
    int maxWidth_ = -1;
    int maxTextHeight_ = -1;
    Gtk::ScrolledWindow scroller_;
    Gtk::Box* answers_ = nullptr;
    Gtk::Button* notNow_ = nullptr;
};

// A titled question with a "no" and a "yes" button; `onAnswer(true)` for yes.
class CloudQuestion : public Gtk::Box {
  public:
    CloudQuestion(const std::string& title, const std::string& body, const std::string& no,
                  const std::string& yes, std::function<void(bool)> onAnswer);
};

// "Sensitive notes will leave your device" with "Cancel" and "Send".
class SensitiveNotesWarning : public CloudQuestion {
  public:
    SensitiveNotesWarning(const CloudChatModel& model, std::function<void(bool)> onAnswer);
};

// "Turn off cloud AI?" with "Cancel" and "Turn off".
class TurnOffCloudAiQuestion : public CloudQuestion {
  public:
    explicit TurnOffCloudAiQuestion(std::function<void(bool)> onAnswer)
        : CloudQuestion("Turn off cloud AI?", "Chats will run on this device only.", "Cancel",
                        "Turn off", std::move(onAnswer)) {}
};

}  // namespace kestrova::ai
