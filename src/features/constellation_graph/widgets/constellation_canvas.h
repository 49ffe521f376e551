// The drawn star map: one drawing area painting the field (through a cached raster), the slot's
// sky layer, the light signals and focus mode with Cairo and Pango, and turning drags, pinches,
// wheel, clicks and keys into the map model's operations.
#pragma once

#include <gtkmm/gesturedrag.h>
#include <gtkmm/gesturezoom.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "design/widgets/drawn_view.h"
#include "features/constellation_graph/logic/map_model.h"
#include "features/constellation_graph/widgets/constellation_sky_layer.h"
#include "features/constellation_graph/widgets/field_raster.h"
#include "features/constellation_graph/widgets/map_painters.h"
#include "features/constellation_graph/widgets/star_sprites.h"

namespace kestrova::constellation {

class ConstellationCanvas : public design::DrawnView {
  public:
    ConstellationCanvas(ConstellationMapModel& model, bool passive);
    ~ConstellationCanvas() override;

    void setFolderNames(std::map<std::int64_t, std::string> names);
    void setSkyLayer(std::unique_ptr<ConstellationSkyLayer> layer) { sky_ = std::move(layer); }
    // Runs the focus transition over `seconds`.
    void startTransition(double seconds);
    // Re-evaluates whether the clock may run (window focus, find sheet, settings).
    void updateClock();
    void modelChanged();
    // How often the field was painted afresh (for tests of the raster's reuse).
    int fieldPaints() const { return raster_.fullPaints() + raster_.shiftedPaints(); }
    FieldRaster& raster() { return raster_; }
    StarSprites& sprites() { return sprites_; }
    bool clockRunning() const { return clockRunning_; }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    bool on_scroll_event(GdkEventScroll* event) override;
    bool on_key_press_event(GdkEventKey* event) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    void on_map() override;
    void on_unmap() override;

  private:
    bool onTick(const Glib::RefPtr<Gdk::FrameClock>& clock);
    void ensureTicking();
    void restUntil(double until);
    // Queues the clock's frame: where what the light signals paint changed, or all of it.
    void queueMovingArea();
    // Queues `dirty` a compact group at a time (see waiting_).
    void queueInGroups(const Cairo::RefPtr<Cairo::Region>& dirty);
    // Queues what still waits for its frame (the clock stops, or the whole view draws).
    void flushWaiting();
    void paintRaster(const Cairo::RefPtr<Cairo::Context>& cr, Size view);
    void feedModality(GdkEvent* event);

    ConstellationMapModel& model_;
    bool passive_;
    StarSprites sprites_{96};
    StarSprites focusSprites_{192};
    std::map<std::int64_t, std::string> folderNames_;
    std::unique_ptr<ConstellationSkyLayer> sky_;
    Glib::RefPtr<Gtk::GestureDrag> drag_;
    Glib::RefPtr<Gtk::GestureZoom> zoom_;
    MapCamera dragStart_;
    MapCamera zoomStart_;
    bool dragging_ = false;
    FieldRaster raster_;
    int revision_ = 0;
    guint tickId_ = 0;
    gint64 lastFrame_ = 0;
    bool transitionRunning_ = false;
    double transitionSeconds_ = 0;
    double transitionElapsed_ = 0;
    bool clockRunning_ = false;
    bool windowActive_ = true;
    sigc::connection restTimer_;
    // What the light signals paint at the clock's present value, as the view shows it; none
    // until a whole draw shows them.
    std::optional<std::vector<SignalPiece>> shownSignals_;
    // Changed areas left for the next frame: a frame draws one compact group of them. The X
    // server is handed each frame's bounding box, so two signals at the two ends of the pane made
    // every frame a band as wide as the pane; apart, each group is drawn every other frame.
    std::vector<Cairo::RectangleInt> waiting_;
    sigc::connection activeConnection_;
    sigc::connection stateConnection_;
};

}  // namespace kestrova::constellation
