// The frame every routed page is shown in: it holds the page under the transient overlay layer
// (snackbars, the "Copied" chip), lays the app-wide layers over it in their fixed order (sync
// glow, festive companions, first-sync banner, sync debug, the finders' sheets, performance
// overlay, privacy cover) and keeps the desktop's text scale within 0.85..2.0 for every page.
// Views that lay a page of their own over the whole window add it as an overlay of the frame:
// it goes under the app-wide layers, whenever it was added.
#pragma once

#include <gtkmm/overlay.h>

#include <glibmm/main.h>

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "app/frame/frame_media.h"
#include "app/frame/ui/global_overlay.h"
#include "app/frame/ui/text_scale_clamp.h"
#include "design/widgets/layer_overlay.h"

namespace kestrova::app {

class AppFrame : public design::LayerOverlay {
  public:
    AppFrame();
    ~AppFrame() override;

    // The routed page (owned by the router); null shows an empty box under the layers.
    void setPage(Gtk::Widget* page);
    GlobalOverlay& overlay() { return overlay_; }

    // Puts a view into its layer (owned by the caller; null empties the layer). Every layer but
    // the privacy cover and the finders' lets pointer input through to the page; those two take
    // it. A view marked no-show-all shows and hides itself; the others are shown.
    void setLayer(FrameLayer layer, Gtk::Widget* view);
    Gtk::Widget* layer(FrameLayer layer) const { return layers_[static_cast<int>(layer)]; }

    // The performance overlay shows only while the switch is on (off while unknown).
    void setPerformanceEnabled(bool enabled);
    bool performanceEnabled() const { return performanceEnabled_; }

    FrameMediaInfo mediaInfo() const { return textScale_.mediaInfo(); }
    TextScaleClamp& textScale() { return textScale_; }

    // The pass-through layers stand aside (hidden) while a drag crosses the window.
    bool layersAside() const { return !aside_.empty(); }

  protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

  private:
    bool onChildPosition(Gtk::Widget* child, Gdk::Rectangle& allocation);
    void restack();
    // Moves the layers back above a page added over the frame after them; whether it had to.
    bool layersBackOnTop();
    // GTK finds a drop's target from the topmost widget under the pointer, by allocation, and
    // pass-through layers cover the whole window: every drop met a layer and landed nowhere. A
    // drag that reaches a layer (its motion is the first the window hears, from this app or
    // another) hides the layers until the pointer's buttons have been up a moment, so the drag's
    // next motion and its drop find the page under them.
    void watchDrags(Gtk::Widget& layer);
    bool onLayerDragMotion(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y, guint time);
    bool pointerButtonsDown();
    void bringLayersBack();

    GlobalOverlay overlay_;
    std::array<Gtk::Widget*, kFrameLayerCount> layers_{};
    bool performanceEnabled_ = false;
    TextScaleClamp textScale_;
    std::set<Gtk::Widget*> watched_;
    std::vector<Gtk::Widget*> aside_;
    sigc::connection asideCheck_;
    int buttonsUpChecks_ = 0;
};

}  // namespace kestrova::app
