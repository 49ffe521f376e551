// SleekTaskCheckbox, the checkbox of tasks: it shows the value it is given, reports a tap as a
// request for the opposite value, draws the mark in two strokes on checking and plays a ring
// pulse and a light sweep; unchecking retracts the mark quickly.
#pragma once

#include <cairomm/context.h>

#include <functional>
#include <optional>
#include <string>

#include "design/color.h"
#include "design/widgets/drawn_view.h"

namespace kestrova::design {

struct SleekTaskCheckboxSettings {
    bool value = false;
    std::function<void(bool)> onChanged{};
    design::Argb color = 0xFF6C8CFF;
    double size = 18;
    double borderRadius = 5;
    double borderWidth = 1.5;
    std::optional<design::Argb> uncheckedBorderColor{};  // default: color at 0.58
    std::optional<design::Argb> checkedBorderColor{};    // default: color at 0.96
    std::optional<design::Argb> checkColor{};            // default: the most readable theme colour
    std::optional<std::string> tooltip{};
    bool enableHover = true;
    // Draw the mark on checking but hold back the pulse and sweep until this is cleared.
    bool deferCheckEffects = false;
    // Room on every side for the glow and the pulse rings, which GTK would otherwise clip at
    // the widget's edge; only the inner square takes taps. 0 keeps the widget exactly `size`.
    double overflow = 8;
};

// One frame of the box's animations: the raw controller values (0..1) it is drawn at.
struct SleekCheckboxFrame {
    double check = 0;               // the mark's progress, retraction included
    std::optional<double> pulse{};  // while the pulse runs
    std::optional<double> sweep{};  // while the sweep runs
    double press = 0;
    bool hovered = false;
};

// The box drawn at (x, y) (its inner square's top left), as the widget draws it: drawn views that
// paint many boxes (the note list) run the same animations without a widget per box.
void paintSleekTaskCheckbox(const Cairo::RefPtr<Cairo::Context>& cr,
                            const SleekTaskCheckboxSettings& settings, double x, double y,
                            const SleekCheckboxFrame& frame);
// The mark colour of these settings: the given one, else the most readable of the theme's.
Argb sleekCheckboxMarkColor(const SleekTaskCheckboxSettings& settings);

class SleekTaskCheckbox : public design::DrawnView {
  public:
    static constexpr double kCheckSeconds = 0.36;
    static constexpr double kPulseSeconds = 0.56;
    static constexpr double kSweepSeconds = 0.62;
    static constexpr double kRetractSeconds = 0.18;
    static constexpr double kPressSeconds = 0.12;

    explicit SleekTaskCheckbox(SleekTaskCheckboxSettings settings);
    ~SleekTaskCheckbox() override;

    // New settings from the creator; a changed value or deferCheckEffects starts the animations.
    void update(SleekTaskCheckboxSettings settings);
    const SleekTaskCheckboxSettings& settings() const noexcept { return settings_; }

    // What a tap does: asks for the opposite value (nothing changes on screen by itself).
    void tap();

    // The check controller's value (0..1), retraction included.
    double checkProgress() const;
    bool pulseRunning() const noexcept { return pulse_.isAnimating(); }
    bool sweepRunning() const noexcept { return sweep_.isAnimating(); }
    bool pressed() const noexcept { return pressed_; }
    bool hovered() const noexcept { return hovered_; }
    // The mark colour in force (given, or the most readable of the theme's).
    design::Argb markColor() const;
    // Advances every controller as the frame clock would (tests drive it directly).
    void advance(double seconds);

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_enter_notify_event(GdkEventCrossing* event) override;
    bool on_leave_notify_event(GdkEventCrossing* event) override;
    void on_realize() override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;

  private:
    void startFlourishes();
    void setPressed(bool pressed);
    void setHovered(bool hovered);
    void applyTooltip();

    SleekTaskCheckboxSettings settings_;
    design::AnimationController check_;
    design::AnimationController pulse_;
    design::AnimationController sweep_;
    design::AnimationController press_;
    design::AnimationController retract_;
    double retractFrom_ = 0;  // check value when the retraction began; 0: not retracting
    bool pressed_ = false;
    bool hovered_ = false;
};

}  // namespace kestrova::design
