// KestrovaLoader, the one busy indicator: the application's mark with a wave running across its
// three strokes. It stands still at full strength when the desktop asks for no animations.
#pragma once

#include <cairomm/context.h>

#include <array>
#include <optional>

#include "design/color.h"
#include "design/widgets/drawn_view.h"

namespace kestrova::design {

// Paints the mark with the given levels into a w x h box (a box that is not square stretches it).
void paintKestrovaLoader(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                         design::Argb color, const std::array<double, 3>& levels);

class KestrovaLoader : public design::DrawnView {
  public:
    // `color` absent: the theme's on-surface colour. `startFull` is for the start-up splash.
    explicit KestrovaLoader(double size = 32, std::optional<design::Argb> color = std::nullopt,
                            bool startFull = false);
    ~KestrovaLoader() override;

    void setColor(std::optional<design::Argb> color);
    double size() const noexcept { return size_; }

    // What the next frame paints (also for tests).
    std::array<double, 3> currentLevels() const;
    bool running() const noexcept { return cycle_.isAnimating(); }
    bool motionReduced() const noexcept { return reducedMotion_; }
    // Advances the animation as the frame clock would (tests drive it directly).
    void advance(double seconds);

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_map() override;
    void onMotionSettingChanged() override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;

  private:
    void readMotionSetting();

    double size_;
    std::optional<design::Argb> color_;
    bool startFull_;
    bool reducedMotion_ = false;
    design::AnimationController cycle_;
    // Runs over the first 240 ms of each run of the cycle: the start-full blend.
    design::AnimationController blend_;
};

}  // namespace kestrova::design
