// FadeSlot: holds one widget that fades in and out but stays laid out either way, so showing or
// hiding it repaints only its own area. A revealer gives its room back once hidden: the saving
// badge did so after every save, and the header around it was laid out and drawn again (with
// the window around it) on every key.
#pragma once

#include <gtkmm/box.h>

#include <chrono>

namespace kestrova::thought_editor::view {

class FadeSlot : public Gtk::Box {
  public:
    explicit FadeSlot(std::chrono::milliseconds duration);
    ~FadeSlot() override;

    // Fades towards fully shown or hidden (at once without animations or before it is shown).
    void setShown(bool shown);
    bool isShown() const { return shown_; }

  private:
    bool step(gint64 frameTime);

    static constexpr double kSteps = 4;

    std::chrono::milliseconds duration_;
    bool shown_ = false;
    double progress_ = 0;  // where the fade is, 0 to 1
    guint tick_ = 0;
    gint64 lastFrame_ = 0;
};

}  // namespace kestrova::thought_editor::view
