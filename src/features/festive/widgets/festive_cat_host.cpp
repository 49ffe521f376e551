/*
 * Hosts a cat's visit on a layer over the window: it feeds a CatHostState with sizes, spots,
 * obstacles and input, and turns what that state reports into redraws and an input shape. Input
 * takes two paths: watchers on the toplevel report pointer, presses and keys wherever they fall,
 * while the layer's own handlers treat strokes, taps and treat drags inside its shape. A frame
 * tick started by ensureTicking advances the state, then derives touch areas, shape and dirty
 * boxes from it in that order, and stops itself once nothing is left to show.
 */
#include "features/festive/widgets/festive_cat_host.h"

#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>

#include "features/festive/widgets/cat_call.h"
#include "features/festive/widgets/cat_obstacles.h"
#include "features/festive/widgets/festive_bat_host.h"

namespace kestrova::festive {

namespace {

// Where the event being handled now happened, in `host`'s coordinates: mice only.
std::optional<CatPoint> currentMousePoint(const FestiveCatHost& host,
                                          std::optional<CatPoint> (FestiveCatHost::*toLayer)(double,
                                                                                             double)
                                              const) {
    // GTK hands back a copy of the event that the caller owns, so the path past this null check
    // must reach gdk_event_free below.
    GdkEvent* event = gtk_get_current_event();
    if (event == nullptr) {
        return std::nullopt;
    }
    std::optional<CatPoint> p;
    GdkDevice* device = gdk_event_get_source_device(event);
    double rx = 0, ry = 0;
    // Touchscreen sources are dropped because a finger does not hover; an event without a source
    // device still counts. Root coordinates are used since the controllers report positions
    // relative to the toplevel, not to this layer.
    if ((device == nullptr || gdk_device_get_source(device) != GDK_SOURCE_TOUCHSCREEN) &&
        gdk_event_get_root_coords(event, &rx, &ry)) {
        p = (host.*toLayer)(rx, ry);
    }
    gdk_event_free(event);
    return p;
}

}  // namespace

void catHostMotion(GtkEventControllerMotion*, double, double, gpointer self) {
    auto* host = static_cast<FestiveCatHost*>(self);
    if (const auto p = currentMousePoint(*host, &FestiveCatHost::toLayer)) {
        host->state_->pointerHover(*p);
    }
}

// Sees presses anywhere in the window, including those the layer's input shape lets through;
// strokes and treat drags are handled separately in on_button_press_event.
void catHostPressed(GtkGestureMultiPress*, int, double, double, gpointer self) {
    auto* host = static_cast<FestiveCatHost*>(self);
    if (const auto p = currentMousePoint(*host, &FestiveCatHost::toLayer)) {
        host->state_->pointerDown(*p);
    }
}

gboolean catHostKey(GtkWidget*, GdkEventKey*, gpointer self) {
    static_cast<FestiveCatHost*>(self)->state_->keyDown();
    return FALSE;  // the key always reaches the focused view
}

gboolean catHostLeave(GtkWidget*, GdkEventCrossing* event, gpointer self) {
    // An INFERIOR crossing means the pointer went into a child window of the toplevel, so it is
    // still inside and must not be reported as gone.
    if (event->detail != GDK_NOTIFY_INFERIOR) {
        static_cast<FestiveCatHost*>(self)->state_->pointerRemoved();
    }
    return FALSE;
}

// Window state events also arrive for changes such as maximizing or focus. Comparing with paused_
// lets through just the real transitions, so paused() and resumed() alternate strictly.
gboolean catHostWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    auto* host = static_cast<FestiveCatHost*>(self);
    const bool hidden = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    if (hidden && !host->paused_) {
        host->paused_ = true;
        host->state_->paused();
    } else if (!hidden && host->paused_) {
        host->paused_ = false;
        host->state_->resumed();
    }
    return FALSE;
}

// Walks the mapped spots from the back of the list, so the last one that qualifies wins.
std::optional<CatBox> findCatSpot(CatSpotKind kind, Gtk::Widget& layer) {
    const auto spots = mappedCatSpots(kind);
    const double lw = layer.get_width(), lh = layer.get_height();
    for (auto it = spots.rbegin(); it != spots.rend(); ++it) {
        Gtk::Widget* spot = *it;
        int x = 0, y = 0;
        // A spot in another window is skipped, and so is one whose position cannot be translated,
        // for instance because it is not realized yet.
        if (spot->get_toplevel() != layer.get_toplevel() ||
            !spot->translate_coordinates(layer, 0, 0, x, y)) {
            continue;
        }
        const double w = spot->get_allocated_width(), h = spot->get_allocated_height();
        if (w <= 0 || h <= 0) {
            continue;
        }
        // Width and height of the part inside the layer. A spot 100 px wide at x = -30 shows 70 px
        // and passes the 60 px limit; at x = -50 it shows 50 px and is passed over. The box
        // returned for the first still starts at -30 and is 100 wide.
        const double cw = std::min<double>(x + w, lw) - std::max<double>(x, 0);
        const double ch = std::min<double>(y + h, lh) - std::max<double>(y, 0);
        if (cw <= 0 || ch <= 0 || cw < 0.6 * w || ch < 0.6 * h) {
            continue;
        }
        return CatBox{static_cast<double>(x), static_cast<double>(y), w, h};
    }
    return std::nullopt;
}

// Needs deps.festive to be set, as it is called right here. The callbacks given to the state
// capture this, so the host has to outlive the state it owns.
FestiveCatHost::FestiveCatHost(FestiveCatHostDeps deps) : deps_(std::move(deps)) {
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
    set_hexpand(true);
    set_vexpand(true);
    // Remembered so that the first festiveChanged() has a previous value to hand to the state.
    lastFestive_ = deps_.festive();
    CatHostEnv env;
    env.width = [this] { return static_cast<double>(get_width()); };
    env.height = [this] { return static_cast<double>(get_height()); };
    env.napSpot = [this] { return findCatSpot(CatSpotKind::nap, *this); };
    env.scratchSpot = [this] { return findCatSpot(CatSpotKind::scratch, *this); };
    env.scanObstacles = [this] { return scan(); };
    env.festive = deps_.festive;
    env.festiveHour = deps_.festiveHour;
    env.reducedMotion = deps_.reducedMotion ? deps_.reducedMotion : festiveReducedMotion;
    env.addHeart = deps_.addHeart;
    env.catHearts = deps_.catHearts;
    env.batInView = deps_.batInView;
    env.timers = deps_.timers;
    env.seed = deps_.seed;
    // The state reports a change through this callback, which restarts the frame tick if it had
    // stopped while the cat was away.
    env.changed = [this] { ensureTicking(); };
    // Built before the listeners below are connected, because their callbacks dereference state_.
    state_ = std::make_unique<CatHostState>(std::move(env));
    signal_hierarchy_changed().connect([this](Gtk::Widget*) { hookToplevel(); });
    spotsListener_ = listenCatSpots([this] { state_->spotsChanged(); });
    callListener_ = CatCall::instance().listen([this](CatCallPoint p) {
        state_->call({p.x, p.y});
    });
}

// The listeners, the toplevel's handlers and the tick all hold a bare pointer to this host, so
// they are taken off before the members go.
FestiveCatHost::~FestiveCatHost() {
    unlistenCatSpots(spotsListener_);
    CatCall::instance().unlisten(callListener_);
    unhookToplevel();
    if (tick_ != 0) {
        remove_tick_callback(tick_);
    }
}

// Runs at each hierarchy change. Until the layer sits in a window, the topmost ancestor is some
// other widget and nothing is hooked; an unchanged toplevel is left alone so that handlers are not
// connected twice.
void FestiveCatHost::hookToplevel() {
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(gobj()));
    if (top == toplevel_ || !GTK_IS_WINDOW(top)) {
        return;
    }
    unhookToplevel();
    toplevel_ = top;
    // Watched weakly: a window destroyed before the cat is never touched again.
    g_object_add_weak_pointer(G_OBJECT(top), reinterpret_cast<gpointer*>(&toplevel_));
    // Watchers in the capture phase see the pointer over every view and never claim it.
    motion_ = gtk_event_controller_motion_new(top);
    gtk_event_controller_set_propagation_phase(motion_, GTK_PHASE_CAPTURE);
    g_signal_connect(motion_, "motion", G_CALLBACK(catHostMotion), this);
    press_ = gtk_gesture_multi_press_new(top);
    // Button 0 makes the gesture react to every mouse button, not just the primary one.
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(press_), 0);
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(press_), GTK_PHASE_CAPTURE);
    g_signal_connect(press_, "pressed", G_CALLBACK(catHostPressed), this);
    handlers_ = {
        g_signal_connect(top, "key-press-event", G_CALLBACK(catHostKey), this),
        g_signal_connect(top, "leave-notify-event", G_CALLBACK(catHostLeave), this),
        g_signal_connect(top, "window-state-event", G_CALLBACK(catHostWindowState), this),
    };
    gtk_widget_add_events(top, GDK_POINTER_MOTION_MASK | GDK_LEAVE_NOTIFY_MASK);
}

// Can be called with nothing hooked, or after the window has died. In the latter case the weak
// pointer has already set toplevel_ to null, and the handler ids, which went with the window, must
// not be used.
void FestiveCatHost::unhookToplevel() {
    if (toplevel_ != nullptr) {
        for (const gulong h : handlers_) {
            g_signal_handler_disconnect(toplevel_, h);
        }
        // The weak reference stores the address of toplevel_ itself. Left registered, it would
        // make GObject write into this host's memory when the window dies later.
        g_object_remove_weak_pointer(G_OBJECT(toplevel_), reinterpret_cast<gpointer*>(&toplevel_));
        toplevel_ = nullptr;
    }
    for (GObject* controller : {G_OBJECT(motion_), G_OBJECT(press_)}) {
        if (controller != nullptr) {
            // The controllers are owned here and may outlive this call if someone else holds a
            // reference, so the handlers carrying this are cut before the reference is dropped.
            g_signal_handlers_disconnect_by_data(controller, this);
            g_object_unref(controller);
        }
    }
    motion_ = nullptr;
    press_ = nullptr;
    handlers_.clear();
    toplevel_ = nullptr;
}

void FestiveCatHost::on_realize() {
    Gtk::DrawingArea::on_realize();
    // The GDK window exists only from here on. With no touch areas yet the region is empty, so the
    // layer starts out letting the whole pointer input through.
    updateInputShape();
    // A widget can be realized again after being unrealized; the flag keeps the state from being
    // started a second time.
    if (!started_) {
        started_ = true;
        // After the layer's first frame: the views that offer spots are laid out by then.
        startTimer_.start(deps_.timers->oneShot(std::chrono::milliseconds(0), [this] {
            startTimer_.clear();
            state_->start();
        }));
    }
}

// Passes the old and the new value together, so the state can tell what changed; lastFestive_ is
// replaced before the state runs.
void FestiveCatHost::festiveChanged() {
    const Festive next = deps_.festive();
    const Festive previous = lastFestive_;
    lastFestive_ = next;
    state_->festiveChanged(previous, next);
    ensureTicking();
}

// Gives the obstacles in the layer's coordinates. The offset is the toplevel's origin seen from
// the layer: with the layer 40 px below the window's top, oy is -40 and an obstacle at y = 100
// comes out at 60. The layer excludes itself from the scan, and without a usable toplevel the list
// is empty.
std::vector<CatBox> FestiveCatHost::scan() {
    std::vector<CatBox> out;
    int ox = 0, oy = 0;
    Gtk::Widget* top = get_toplevel();
    if (top == nullptr || !top->translate_coordinates(*this, 0, 0, ox, oy)) {
        return out;
    }
    for (const CatObstacle& o : scanCatObstacles(*this, {this})) {
        out.push_back({o.x + ox, o.y + oy, o.w, o.h});
    }
    return out;
}

// Subtracts the layer window's screen origin: root point (500, 300) with origin (120, 80) gives
// (380, 220). There is no answer before the layer is realized.
std::optional<CatPoint> FestiveCatHost::toLayer(double rootX, double rootY) const {
    auto window = const_cast<FestiveCatHost*>(this)->get_window();
    if (!window) {
        return std::nullopt;
    }
    int ox = 0, oy = 0;
    window->get_origin(ox, oy);
    return CatPoint{rootX - ox, rootY - oy};
}

void FestiveCatHost::ensureTicking() {
    // Zero means no tick is installed, so repeated calls keep a single callback; onTick sets it
    // back to zero when it ends.
    if (tick_ == 0) {
        tick_ =
            add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) { return onTick(); });
    }
}

// The area that may have been painted for the current state. It must cover whatever drawScene
// paints, or remains of an earlier frame stay on screen. Rides and the celebration reach far from
// the cat, so they take the whole layer.
std::optional<CatBox> FestiveCatHost::sceneBounds() const {
    const CatHostState& s = *state_;
    const std::int64_t now = s.nowMs();
    if (s.ride.running(now) || s.rideOff.running(now) || s.unlocked.running(now)) {
        return CatBox{0, 0, static_cast<double>(get_width()), static_cast<double>(get_height())};
    }
    if (!s.present()) {
        return std::nullopt;
    }
    // The figure with its hat, the "z", the purr's hearts, the bubbles and the yarn ball.
    const CatPoint p = s.pos();
    // With the feet at (200, 300) this spans x 120 to 280 and y 200 to 312.
    CatBox box{p.x - 80, p.y - 100, 160, 112};
    if (const auto& treat = s.treat()) {
        // Grows the box to hold 30 px around a point. From the box above, a treat at (320, 290)
        // moves the right edge to 350 and the bottom to 320. Both the treat's position and its
        // start are added, since an eaten treat travels from the start to the mouth.
        const auto add = [&box](CatPoint c) {
            const double x0 = std::min(box.x, c.x - 30), y0 = std::min(box.y, c.y - 30);
            box = {x0, y0, std::max(box.right(), c.x + 30) - x0,
                   std::max(box.bottom(), c.y + 30) - y0};
        };
        add(treat->position);
        add(treat->start);
    }
    return box;
}

bool FestiveCatHost::onTick() {
    // A bat coming into view (it was not in view last frame) is a sighting for the cat.
    const bool batSeen = deps_.batInView().has_value();
    if (batSeen && !batSeen_) {
        state_->batArrived();
    }
    batSeen_ = batSeen;
    // The state advances first because the touch areas are read from it, and the input shape is in
    // turn built from those areas.
    state_->frame();
    refreshAreas();
    updateInputShape();
    // Only what the cat covered last frame and covers now is drawn again: the pages below need
    // not repaint every frame while it stays.
    const std::optional<CatBox> bounds = sceneBounds();
    for (const auto& b : {lastBounds_, bounds}) {
        if (b) {
            // Rounds outward so that partly covered edge pixels are redrawn too: 10.4 to 20.2
            // becomes x = 10 with width 11.
            const int x0 = static_cast<int>(std::floor(b->x)),
                      y0 = static_cast<int>(std::floor(b->y));
            queue_draw_area(x0, y0, static_cast<int>(std::ceil(b->right())) - x0,
                            static_cast<int>(std::ceil(b->bottom())) - y0);
        }
    }
    lastBounds_ = bounds;
    const std::int64_t now = state_->nowMs();
    const CatHostState& s = *state_;
    // The last box was queued above before stopping, so a cat that has just left is still erased.
    // The id is cleared because returning false removes the callback, and removing it again by the
    // old id would be wrong.
    if (!s.present() && !s.unlocked.running(now) && !s.ride.running(now) &&
        !s.rideOff.running(now)) {
        tick_ = 0;
        return false;
    }
    return true;
}

void FestiveCatHost::refreshAreas() {
    const CatHostState& s = *state_;
    catArea_.reset();
    treatArea_.reset();
    if (!s.present()) {
        return;
    }
    // The 56 by 44 figure stands with its feet at the middle of the bottom edge. While it is
    // unsettled it has no area, and clicks pass through it.
    if (s.isSettled()) {
        const CatPoint p = s.pos();
        catArea_ = CatBox{p.x - 28, p.y - 44, 56, 44};
    }
    // A treat being eaten can no longer be grabbed. The area leaves 12 px around the drawn treat
    // on each side: 50 by 39 at rest, 53.9 by 41.25 while held at scale 1.15.
    if (const auto& treat = s.treat(); treat && !s.eat.started()) {
        const double scale = treat->held ? 1.15 : 1;
        const double w = 26 * scale + 24, h = 15 * scale + 24;
        treatArea_ = CatBox{treat->position.x - w / 2, treat->position.y - h / 2, w, h};
    }
}

bool FestiveCatHost::takesPointerAt(double x, double y) const {
    return inputShape_ && inputShape_->contains_point(static_cast<int>(std::floor(x)),
                                                      static_cast<int>(std::floor(y)));
}

void FestiveCatHost::updateInputShape() {
    auto region = Cairo::Region::create();
    const auto box = [](const CatBox& r) {
        const int x0 = static_cast<int>(std::floor(r.x)), y0 = static_cast<int>(std::floor(r.y));
        return Cairo::RectangleInt{x0, y0, static_cast<int>(std::ceil(r.right())) - x0,
                                   static_cast<int>(std::ceil(r.bottom())) - y0};
    };
    if (catArea_) {
        region->do_union(box(*catArea_));
        // The cat yields to the controls under it: a click there reaches the control.
        for (const CatBox& o : state_->obstacles()) {
            region->subtract(box(o));
        }
    }
    // Added after the obstacles are cut out, so a treat lying over a control still takes the
    // pointer there.
    if (treatArea_) {
        region->do_union(box(*treatArea_));
    }
    // Kept even without a GDK window, because takesPointerAt answers from this copy.
    inputShape_ = region;
    if (auto window = get_window()) {
        window->input_shape_combine_region(region, 0, 0);
    }
}

bool FestiveCatHost::on_button_press_event(GdkEventButton* event) {
    // GDK sends extra double and triple press events besides the plain ones; ignoring them keeps
    // one click from starting two presses.
    if (event->type != GDK_BUTTON_PRESS || event->button != 1) {
        return true;
    }
    const CatPoint p{event->x, event->y};
    // The treat is tried first since it is drawn above the cat. If the state refuses the drag, the
    // press can still land on the cat.
    if (treatArea_ && treatArea_->contains(p) && state_->treatDragStart(p)) {
        dragging_ = true;
        return true;
    }
    // The shape dates from the last frame and was rounded to whole pixels, so the state is asked
    // again before a press counts.
    if (catArea_ && catArea_->contains(p) && state_->isSettled() && !state_->onObstacle(p)) {
        pressOnCat_ = true;
        pressMoved_ = false;
        pressX_ = lastX_ = event->x;
        pressY_ = lastY_ = event->y;
        state_->strokeStart();
    }
    return true;
}

// GDK's implicit grab keeps motion coming here while the button is down, even outside the input
// shape, so a drag can cross the whole window.
bool FestiveCatHost::on_motion_notify_event(GdkEventMotion* event) {
    if (dragging_) {
        state_->treatDragTo({event->x, event->y});
    } else if (pressOnCat_) {
        const double step = std::hypot(event->x - lastX_, event->y - lastY_);
        lastX_ = event->x;
        lastY_ = event->y;
        // The distance is measured from the press point, and the flag stays set: moving 8 px away
        // and back is a stroke, not a tap. The step passed on is measured from the previous event,
        // so strokes add up along the path.
        if (std::hypot(event->x - pressX_, event->y - pressY_) > 6) {
            pressMoved_ = true;
        }
        state_->strokeBy(step);
    }
    return true;
}

bool FestiveCatHost::on_button_release_event(GdkEventButton* event) {
    if (event->button != 1) {
        return true;
    }
    if (dragging_) {
        dragging_ = false;
        state_->treatLetGo();
    } else if (pressOnCat_ && !pressMoved_) {
        state_->tapped();
    }
    pressOnCat_ = false;
    return true;
}

bool FestiveCatHost::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // The celebration may still run when the cat is no longer present, so it opens the scene by
    // itself.
    if (state_->present() || state_->unlocked.running(state_->nowMs())) {
        drawScene(cr);
    }
    return true;
}

}  // namespace kestrova::festive
