// A soft animated glow in the window's top-right corner while any sync work runs: three blurred
// ribbons and a sweeping line, faded in over 520 ms and out over 1100 ms. It draws and ticks only
// while shown, holds still at mid-cycle when the desktop asks for no animations, and never takes
// pointer input.
#pragma once

#include <cairomm/surface.h>
#include <gtkmm/drawingarea.h>

#include <array>
#include <cstdint>

#include "core/state/provider_container.h"

namespace kestrova::cloud_account {

class SyncAuroraGlow : public Gtk::DrawingArea {
  public:
    explicit SyncAuroraGlow(ProviderContainer& container);
    ~SyncAuroraGlow() override;

    bool active() const { return active_; }
    // 0 (gone) to 1 (full strength).
    double strength() const { return strength_; }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    void setActive(bool active);
    bool tick(gint64 frameTimeUs);
    static gboolean onTick(GtkWidget* widget, GdkFrameClock* clock, gpointer self);
    const Cairo::RefPtr<Cairo::ImageSurface>& ribbonImage(int index);

    ProviderContainer& container_;
    ProviderSubscription activity_;
    bool active_ = false;
    double strength_ = 0;
    double fadeFrom_ = 0;
    std::int64_t fadeStartUs_ = -1;
    std::int64_t startUs_ = -1;
    double ribbonPhase_ = 0.5;  // 0..1 over 9 s
    double sweepPhase_ = 0.5;   // 0..1 over 3.4 s
    guint tickId_ = 0;
    std::array<Cairo::RefPtr<Cairo::ImageSurface>, 3> ribbonImages_;
};

}  // namespace kestrova::cloud_account
