// The passive star map glowing behind the home screen's empty start pane: only in a dark theme
// with both star map switches on, faded in when notes arrive, leaning in while the start pane
// opens the star map.
#pragma once

#include <gtkmm/eventbox.h>

#include <memory>

#include "core/state/provider_container.h"
#include "core/state/provider_subscription.h"
#include "features/constellation_graph/widgets/constellation_map.h"

namespace kestrova::constellation {

// The fading, masked passive map over one snapshot.
class ConstellationBackdropView : public Gtk::EventBox {
  public:
    ConstellationBackdropView();
    void setSnapshot(SnapshotPtr snapshot);
    void setLaunching(bool launching);
    // The festive sky for the map once it is made (passive: it never takes taps).
    void setSkyLayerFactory(ConstellationSkyLayerFactory factory) { sky_ = std::move(factory); }
    bool mapShown() const { return map_ != nullptr; }
    double opacityValue() const { return opacity_; }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    bool onTick(const Glib::RefPtr<Gdk::FrameClock>& clock);
    void ensureTicking();

    std::unique_ptr<ConstellationMap> map_;
    ConstellationSkyLayerFactory sky_;
    SnapshotPtr snapshot_;
    bool built_ = false;
    double opacity_ = 0, opacityTarget_ = 0;
    double lean_ = 0, leanTarget_ = 0;
    guint tick_ = 0;
    gint64 last_ = 0;
};

// Reads the theme, the two switches and the backdrop's own snapshot holder.
class ConstellationBackdrop : public Gtk::EventBox {
  public:
    explicit ConstellationBackdrop(ProviderContainer& container);
    ~ConstellationBackdrop() override;
    void setLaunching(bool launching);
    ConstellationBackdropView* view() { return view_.get(); }
    void refresh();

  private:
    ProviderContainer& container_;
    std::unique_ptr<ConstellationBackdropView> view_;
    std::vector<ProviderSubscription> subscriptions_;
    sigc::connection themeConnection_;
    bool launching_ = false;
};

}  // namespace kestrova::constellation
