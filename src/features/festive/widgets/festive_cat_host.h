// The full-window layer the festive cat lives in. It draws nothing while the cat is away; when
// it visits, it rides in, rests on the floor line or a nap spot a view offers, lives its small
// life and rides away. The layer takes pointer input only over the settled cat and the treat: the
// input shape is set to those regions each frame, less every control under the cat (the cat
// yields to them), so a click there reaches the page below.
#pragma once

#include <gtkmm/drawingarea.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/async/timer_source.h"
#include "features/festive/festive_state.h"
#include "features/festive/widgets/cat_host_state.h"
#include "features/festive/widgets/festive_spots.h"

namespace kestrova::festive {

struct FestiveCatHostDeps {
    std::function<Festive()> festive;
    // The festive clock's hour (0..23).
    std::function<int()> festiveHour = [] { return 12; };
    std::shared_ptr<TimerSource> timers;
    std::function<int()> addHeart;
    std::function<int()> catHearts = [] { return 0; };
    // Unset: from the desktop's gtk-enable-animations.
    std::function<bool()> reducedMotion;
    std::function<bool()> dark = [] { return false; };
    // The bat now in view, in this layer's coordinates; its coming into view is a sighting.
    std::function<std::optional<CatPoint>()> batInView = [] { return std::nullopt; };
    std::uint64_t seed = 0;
};

class FestiveCatHost : public Gtk::DrawingArea {
  public:
    explicit FestiveCatHost(FestiveCatHostDeps deps);
    ~FestiveCatHost() override;

    // The festive state changed: the cat comes, stays or leaves.
    void festiveChanged();
    CatHostState& state() { return *state_; }
    const CatHostState& state() const { return *state_; }
    // In this layer's coordinates: the figure's box and the treat's touch area this frame.
    std::optional<CatBox> catArea() const { return catArea_; }
    std::optional<CatBox> treatArea() const { return treatArea_; }
    // Whether a pointer at (x, y) reaches this layer (its input shape this frame).
    bool takesPointerAt(double x, double y) const;

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_realize() override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;

  private:
    void ensureTicking();
    bool onTick();
    void refreshAreas();
    std::optional<CatBox> sceneBounds() const;
    void updateInputShape();
    void hookToplevel();
    void unhookToplevel();
    void drawScene(const Cairo::RefPtr<Cairo::Context>& cr);
    void drawBubbles(const Cairo::RefPtr<Cairo::Context>& cr, std::int64_t now, double facing);

  public:
    // A point on the screen in this layer's coordinates.
    std::optional<CatPoint> toLayer(double rootX, double rootY) const;

  private:
    std::vector<CatBox> scan();

    friend void catHostMotion(GtkEventControllerMotion*, double, double, gpointer);
    friend void catHostPressed(GtkGestureMultiPress*, int, double, double, gpointer);
    friend gboolean catHostKey(GtkWidget*, GdkEventKey*, gpointer);
    friend gboolean catHostLeave(GtkWidget*, GdkEventCrossing*, gpointer);
    friend gboolean catHostWindowState(GtkWidget*, GdkEventWindowState*, gpointer);

    FestiveCatHostDeps deps_;
    std::unique_ptr<CatHostState> state_;
    Festive lastFestive_;
    guint tick_ = 0;
    bool started_ = false;
    std::optional<CatBox> catArea_, treatArea_, lastBounds_;
    Cairo::RefPtr<Cairo::Region> inputShape_;
    bool pressOnCat_ = false, pressMoved_ = false, dragging_ = false;
    double pressX_ = 0, pressY_ = 0, lastX_ = 0, lastY_ = 0;
    GtkWidget* toplevel_ = nullptr;
    std::vector<gulong> handlers_;
    GtkEventController* motion_ = nullptr;
    GtkGesture* press_ = nullptr;
    bool paused_ = false;
    bool batSeen_ = false;
    int spotsListener_ = 0, callListener_ = 0;
    TimerSlot startTimer_;
};

// The most recently offered visible spot of `kind` in `layer`'s coordinates: mapped, and with at
// least 60 % of its width and height inside the layer (then the whole, unclipped area).
std::optional<CatBox> findCatSpot(CatSpotKind kind, Gtk::Widget& layer);

}  // namespace kestrova::festive
