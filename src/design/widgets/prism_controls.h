// The prism controls: the spinning ring (busy indicator), the translucent status pill and the
// dark action button whose face a spectral wash sweeps across while it is primed.
#pragma once

#include <functional>
#include <string>

#include "design/density.h"
#include "design/widgets/drawn_view.h"

namespace kestrova::design {

class PrismRing : public DrawnView {
  public:
    static constexpr double kSize = 11;
    PrismRing();
    double turn() const { return turn_.value(); }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void onMotionSettingChanged() override;

  private:
    AnimationController turn_{2.4};
};

class PrismStatusPill : public DrawnView {
  public:
    PrismStatusPill(std::string label, std::string detail);
    // The one pill in use: "Closing" with detail "…".
    static std::unique_ptr<PrismStatusPill> closing();

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void onMotionSettingChanged() override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;

  private:
    double contentWidth() const;
    std::string label_;
    std::string detail_;
    AnimationController dot_{2.4};
};

class PrismActionButton : public DrawnView {
  public:
    explicit PrismActionButton(std::string label);

    // An empty action disables the button.
    void setOnPressed(std::function<void()> onPressed);
    void setSweeping(bool sweeping);
    void setPadding(Insets padding);
    bool enabled() const { return static_cast<bool>(onPressed_); }
    double sweepValue() const { return sweep_.value(); }
    double fadeValue() const { return fade_.value(); }
    // What a tap does (also the keyboard's activate).
    void tap();

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_key_press_event(GdkEventKey* event) override;
    void onMotionSettingChanged() override { syncSweep(); }
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;

  private:
    void syncSweep();

    std::string label_;
    std::function<void()> onPressed_;
    bool sweeping_ = false;
    Insets padding_{18, 11, 18, 11};
    AnimationController sweep_{2.4};
    AnimationController fade_{0.12, 1.0};
};

}  // namespace kestrova::design
