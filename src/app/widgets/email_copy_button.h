// EmailCopyButton: the small button behind an e-mail address in the user's text that copies the
// address and confirms it with the copy feedback chip.
#pragma once

#include <gdkmm/rectangle.h>

#include <functional>
#include <optional>
#include <string>

#include "core/async/lifetime_guard.h"
#include "core/async/task.h"
#include "core/async/timer.h"
#include "design/widgets/drawn_view.h"

namespace kestrova::app {

inline constexpr const char* kEmailCopiedMessage = "Email address copied";

// How the button reaches the clipboard and the copy feedback. Defaults: the GTK clipboard and the
// frame's "Copied" chip beside the button.
struct EmailCopyPorts {
    std::function<Task<void>(std::string text)> copyText{};
    // Message and, when the button was laid out, its rectangle in window coordinates.
    std::function<void(const std::string& message, std::optional<Gdk::Rectangle> anchor)>
        showCopyFeedback{};
};
void setEmailCopyPorts(EmailCopyPorts ports);

class EmailCopyButton : public design::DrawnView {
  public:
    static constexpr int kResetMilliseconds = 1400;
    static constexpr double kBoxSize = 18;
    static constexpr double kIconSize = 13;

    explicit EmailCopyButton(std::string address);
    ~EmailCopyButton() override;

    const std::string& address() const { return address_; }
    bool copied() const { return copied_; }
    bool hovered() const { return hovered_; }
    // What a tap does: copy, then mark "copied" for 1400 ms and show the feedback.
    void tap();

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_enter_notify_event(GdkEventCrossing* event) override;
    bool on_leave_notify_event(GdkEventCrossing* event) override;
    void on_realize() override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;

  private:
    Task<void> copy(LifetimeToken alive);

    std::string address_;
    bool copied_ = false;
    bool hovered_ = false;
    Timer reset_;
    LifetimeGuard guard_;
};

}  // namespace kestrova::app
