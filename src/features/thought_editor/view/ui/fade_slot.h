// FadeSlot: holds one widget that fades in and out but stays laid out either way, so showing or
// hiding it repaints only its own area. A revealer gives its room back once hidden: the saving
// badge did so after every save, and the header around it was laid out and drawn again (with
// the window around it) on every key.
#pragma once

#include <glibmm/main.h>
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

    // The fade's steps: the first is taken at once, the last once the duration has passed.
    static constexpr int kSteps = 2;

  private:
    // One step towards the target; false once there.
    bool step();

    std::chrono::milliseconds duration_;
    bool shown_ = false;
    int level_ = 0;  // shown in steps, 0 to kSteps
    sigc::connection stepping_;
};

}  // namespace kestrova::thought_editor::view
