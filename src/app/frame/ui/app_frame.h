// The frame every routed page is shown in: it holds the page under the transient overlay layer
// (snackbars, the "Copied" chip), lays the app-wide layers over it in their fixed order (sync
// glow, festive companions, first-sync banner, sync debug, performance overlay, privacy cover)
// and keeps the desktop's text scale within 0.85..2.0 for every page.
#pragma once

#include <gtkmm/overlay.h>

#include <array>
#include <functional>
#include <memory>

#include "app/frame/frame_media.h"
#include "app/frame/ui/global_overlay.h"
#include "app/frame/ui/text_scale_clamp.h"

namespace kestrova::app {

class AppFrame : public Gtk::Overlay {
  public:
    AppFrame();
    ~AppFrame() override;

    // The routed page (owned by the router); null shows an empty box under the layers.
    void setPage(Gtk::Widget* page);
    GlobalOverlay& overlay() { return overlay_; }

    // Puts a view into its layer (owned by the caller; null empties the layer). Every layer but
    // the privacy cover lets pointer input through to the page; the cover takes it. A view marked
    // no-show-all shows and hides itself; the others are shown.
    void setLayer(FrameLayer layer, Gtk::Widget* view);
    Gtk::Widget* layer(FrameLayer layer) const { return layers_[static_cast<int>(layer)]; }

    // The performance overlay shows only while the switch is on (off while unknown).
    void setPerformanceEnabled(bool enabled);
    bool performanceEnabled() const { return performanceEnabled_; }

    FrameMediaInfo mediaInfo() const { return textScale_.mediaInfo(); }
    TextScaleClamp& textScale() { return textScale_; }

  private:
    bool onChildPosition(Gtk::Widget* child, Gdk::Rectangle& allocation);
    void restack();

    GlobalOverlay overlay_;
    std::array<Gtk::Widget*, kFrameLayerCount> layers_{};
    bool performanceEnabled_ = false;
    TextScaleClamp textScale_;
};

}  // namespace kestrova::app
