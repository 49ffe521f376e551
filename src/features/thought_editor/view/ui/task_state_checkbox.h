// The three-state check box in front of a task line: open, done (an animated check mark) or
// cancelled (an animated cross over a muted box). A tap and a long press are reported; the
// box itself never changes its state, the document does.
#pragma once

#include <atkmm/object.h>
#include <glibmm/main.h>

#include <functional>

#include "design/widgets/drawn_view.h"
#include "features/thought_editor/view/task_check_state.h"

namespace kestrova::thought_editor::view {

class TaskStateCheckbox : public design::DrawnView {
  public:
    static constexpr double kBoxSize = 18;
    static constexpr double kTapWidth = 24;
    static constexpr int kLongPressMs = 500;

    TaskStateCheckbox(TaskCheckState state, std::function<void()> onTap,
                      std::function<void()> onLongPress);
    ~TaskStateCheckbox() override;

    TaskCheckState state() const { return state_; }
    void setActions(std::function<void()> onTap, std::function<void()> onLongPress) {
        onTap_ = std::move(onTap);
        onLongPress_ = std::move(onLongPress);
    }
    // A new state: animates towards it (at once under reduced motion).
    void setState(TaskCheckState state);
    double doneProgress() const { return done_.value(); }
    double cancelProgress() const { return cancel_.value(); }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    Glib::RefPtr<Atk::Object> get_accessible_vfunc() override;

  private:
    void updateAccessible();

    TaskCheckState state_;
    std::function<void()> onTap_;
    std::function<void()> onLongPress_;
    design::AnimationController done_{0.26};
    design::AnimationController cancel_{0.30};
    bool accessibleReady_ = false;
    bool pressed_ = false;
    bool longPressFired_ = false;
    sigc::connection longPress_;
};

}  // namespace kestrova::thought_editor::view
