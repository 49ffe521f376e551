// Why the reminder was set: a note field under the toggles, one line at first and growing to
// two (then it scrolls); Enter is done and hands the keyboard back to the capture field.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include <functional>
#include <memory>
#include <string>

#include "features/composer/widgets/growing_text_height.h"

namespace kestrova::composer {

class ReminderContextField : public Gtk::Box {
  public:
    // 360 wide where there is room; a narrow note list (a small window keeps the editor beside
    // it at its minimum) may give it as little as kMinWidth.
    static constexpr int kWidth = 360;
    static constexpr int kMinWidth = 240;
    // `changed` gets the text as typed; `done` runs on Enter.
    ReminderContextField(std::function<void(std::string)> changed, std::function<void()> done);

    std::string text() const;
    // Replaces the text without announcing it as typed.
    void setText(const std::string& text);
    Gtk::TextView& view() { return view_; }
    // Whether the hint shows (only over an empty field).
    bool hintShown() const { return hint_.get_visible(); }
    int fieldHeight() const { return height_->shown(); }
    int fieldTargetHeight() const { return height_->target(); }

  protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;

  private:
    std::function<void(std::string)> changed_;
    std::function<void()> done_;
    Gtk::Image icon_;
    Gtk::Overlay overlay_;
    Gtk::ScrolledWindow scroller_;
    Gtk::TextView view_;
    Gtk::Label hint_;
    bool setting_ = false;
    std::unique_ptr<GrowingTextHeight> height_;
};

}  // namespace kestrova::composer
