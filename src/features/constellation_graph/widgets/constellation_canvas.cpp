/*
 * Paints the star map and turns gestures, wheel and keys into calls on the model, whose camera,
 * clock and scene it reads back when drawing. One tick callback serves both the running clock and
 * the focus transition, and a one-shot timer replaces it while the signals stand still. Drawing
 * stacks the cached field, the sky, the signals and focus mode in that order. Between full draws
 * the canvas remembers what the signals last painted, so that a clock frame queues just the
 * changed areas, if need be spread over several frames.
 */
#include "features/constellation_graph/widgets/constellation_canvas.h"
#include "features/constellation_graph/widgets/field_plan.h"

#include <cairomm/region.h>
#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "design/chrome/pointer_modality.h"
#include "design/widgets/cairo_effects.h"
#include "features/constellation_graph/widgets/map_painters.h"

namespace kestrova::constellation {

ConstellationCanvas::ConstellationCanvas(ConstellationMapModel& model, bool passive)
    : model_(model), passive_(passive) {
    set_name("ConstellationMap");
    // A passive canvas leaves here with no gestures, so drag_ and zoom_ stay null.
    if (passive_) {
        return;
    }
    set_can_focus(true);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK |
               Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::KEY_PRESS_MASK | Gdk::TOUCH_MASK);
    drag_ = Gtk::GestureDrag::create(*this);
    drag_->set_button(GDK_BUTTON_PRIMARY);
    drag_->signal_drag_begin().connect([this](double, double) {
        // GTK reports drag offsets as totals since the press, so each update starts again from
        // this camera instead of adding to the last one.
        dragStart_ = model_.camera();
        dragging_ = false;
    });
    drag_->signal_drag_update().connect([this](double dx, double dy) {
        // An offset of (2, 3) is about 3.6 pixels and still a tap; (3, 3) is about 4.2 and a drag.
        // Once passed, the limit no longer applies, so dragging back to the start does not turn
        // into a tap.
        if (!dragging_ && std::hypot(dx, dy) < 4) {
            return;
        }
        dragging_ = true;
        MapCamera c = dragStart_;
        c.tx += dx;
        c.ty += dy;
        model_.userMovedCamera(c);
    });
    drag_->signal_drag_end().connect([this](double dx, double dy) {
        double x = 0;
        double y = 0;
        drag_->get_start_point(x, y);
        if (!dragging_ && std::hypot(dx, dy) < 4) {
            // A release without a drag is a tap; there is no double-click meaning.
            grab_focus();
            // The start point plus the offset is the release point in the widget, which the camera
            // turns into map coordinates.
            const Point world = model_.camera().toWorld({x + dx, y + dy});
            // The sky layer is asked first, but only with neither focus nor scene; a tap it
            // declines goes on to the model.
            const bool overview = !model_.focus() && !model_.scene();
            if (!(overview && sky_ && sky_->active() &&
                  sky_->handleTap(world, model_.camera().scale))) {
                model_.tap(world);
            }
        }
        dragging_ = false;
    });
    zoom_ = Gtk::GestureZoom::create(*this);
    zoom_->signal_begin().connect([this](GdkEventSequence*) { zoomStart_ = model_.camera(); });
    zoom_->signal_scale_changed().connect([this](double factor) {
        double x = 0;
        double y = 0;
        if (!zoom_->get_bounding_box_center(x, y)) {
            return;
        }
        // The factor is relative to the start of the pinch, so it multiplies the scale saved then,
        // not the present one.
        const double s = std::clamp(zoomStart_.scale * factor, kMinScale, kMaxScale);
        model_.userMovedCamera(cameraLookingAt(zoomStart_.toWorld({x, y}), {x, y}, s));
    });
}

ConstellationCanvas::~ConstellationCanvas() {
    // The timer and both window connections hold callbacks that capture this canvas, so they must
    // end with it.
    restTimer_.disconnect();
    activeConnection_.disconnect();
    stateConnection_.disconnect();
    if (tickId_) {
        remove_tick_callback(tickId_);
    }
}

void ConstellationCanvas::setFolderNames(std::map<std::int64_t, std::string> names) {
    if (names != folderNames_) {
        folderNames_ = std::move(names);
        // The revision is part of the raster's key: raising it makes the kept field image out of
        // date, while equal names cost no repaint.
        ++revision_;
        queue_draw();
    }
}

void ConstellationCanvas::modelChanged() {
    updateClock();
    shownSignals_.reset();  // the whole view draws the signals anew
    // A full draw covers the areas still waiting, so nothing is lost by dropping them.
    waiting_.clear();
    queue_draw();
}

void ConstellationCanvas::startTransition(double seconds) {
    transitionRunning_ = true;
    // Rounded to whole microseconds, the unit of the frame clock.
    transitionSeconds_ = std::round(seconds * 1e6) / 1e6;
    transitionElapsed_ = 0;
    ensureTicking();
}

void ConstellationCanvas::updateClock() {
    const bool animations = !reducedMotion();
    clockRunning_ = get_mapped() && windowActive_ && animations && model_.wantsClock();
    // A pending rest would move the clock on when it fires, so it ends with the clock. The call
    // below is still needed, as a transition can run without the clock.
    if (!clockRunning_) {
        restTimer_.disconnect();
    }
    ensureTicking();
}

void ConstellationCanvas::ensureTicking() {
    // A non-zero id means a callback is already installed; a second one would advance the time
    // twice per frame.
    if (tickId_ || !get_mapped() || !(clockRunning_ || transitionRunning_)) {
        return;
    }
    // Any change ends a rest: it may have started a signal.
    restTimer_.disconnect();
    // The first frame then counts as 0 s, so time spent without frames does not make the clock
    // jump.
    lastFrame_ = 0;
    tickId_ = add_tick_callback(sigc::mem_fun(*this, &ConstellationCanvas::onTick));
}

bool ConstellationCanvas::onTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
    const gint64 now = clock->get_frame_time();
    // A stall of 2 s moves the clock and the transition by just 0.1 s.
    const double dt = lastFrame_ ? std::min(0.1, (now - lastFrame_) / 1e6) : 0;
    lastFrame_ = now;
    if (clockRunning_) {
        // The clock wraps each hour: 3599.99 plus 0.02 becomes 0.01.
        model_.setClock(std::fmod(model_.clock() + dt, 3600));
    }
    if (transitionRunning_) {
        transitionElapsed_ += dt;
        // A duration of zero or less completes on the first frame, which also keeps the division
        // below from dividing by zero.
        if (transitionSeconds_ <= 0 || transitionElapsed_ >= transitionSeconds_) {
            // Cleared before the model is told, so that a transition started from within that call
            // stays running.
            transitionRunning_ = false;
            model_.transitionCompleted();
        } else {
            model_.setTransition(transitionElapsed_ / transitionSeconds_);
        }
    }
    queueMovingArea();
    if (transitionRunning_) {
        return true;
    }
    if (clockRunning_) {
        // An active sky gives a still time of 0 and so keeps the frames coming; otherwise the
        // signals say how long nothing moves.
        const double until = (sky_ && sky_->active()) ? model_.clock() : signalsStillUntil(model_);
        // A pause shorter than half a frame at 60 Hz is not worth a timer.
        if (until - model_.clock() < 1.0 / 120) {
            return true;
        }
        restUntil(until);
    }
    // No further frame is certain from here on. While this callback's id is still set,
    // ensureTicking() in queueInGroups() does nothing, so the areas left over for a next frame
    // have to be queued now.
    flushWaiting();
    // Returning false removes the callback; the id must be cleared too, or ensureTicking() would
    // take it as still installed.
    tickId_ = 0;
    return false;
}

void ConstellationCanvas::queueMovingArea() {
    // The field is a kept image: a frame of the clock that moves only the light signals draws
    // where what they paint changed, not the whole sky (and what lies over it); a frame in which
    // nothing they paint changed as a pixel can show it (a slow fade) draws nothing.
    std::optional<std::vector<SignalPiece>> pieces =
        transitionRunning_ || (sky_ && sky_->active()) || model_.scene() ? std::nullopt
                                                                         : signalPieces(model_);
    // Without pieces for this frame, or without earlier ones to compare with, the whole view is
    // drawn. A transition stores none, so the first frame after it is a whole one too.
    if (!pieces || !shownSignals_) {
        shownSignals_ = std::move(pieces);
        waiting_.clear();
        queue_draw();
        return;
    }
    // The comparison needs the old pieces, so it comes before they are replaced.
    const std::vector<Rect> changed = changedSignalAreas(*shownSignals_, *pieces);
    shownSignals_ = std::move(pieces);
    // Even when nothing changed, areas left from earlier frames still need their turn.
    if (changed.empty() && waiting_.empty()) {
        return;
    }
    auto dirty = screenRegion(changed, model_.camera());
    // Signals outside the view then add no area.
    dirty->intersect(Cairo::RectangleInt{0, 0, get_allocated_width(), get_allocated_height()});
    queueInGroups(dirty);
}

namespace {

double areaOf(const Cairo::RectangleInt& r) {
    return static_cast<double>(r.width) * r.height;
}

Cairo::RectangleInt boundsOf(const Cairo::RectangleInt& a, const Cairo::RectangleInt& b) {
    const int x = std::min(a.x, b.x);
    const int y = std::min(a.y, b.y);
    return {x, y, std::max(a.x + a.width, b.x + b.width) - x,
            std::max(a.y + a.height, b.y + b.height) - y};
}

// A group of changed areas and the box around them.
struct DirtyGroup {
    Cairo::RectangleInt box;
    double area = 0;
    std::vector<Cairo::RectangleInt> parts;
};

// Two groups are one when the box around both is not much more than what they cover.
bool together(const DirtyGroup& a, const DirtyGroup& b) {
    // Two 20 by 20 areas have a limit of 1.5 * 800 + 4096 = 5296. With left edges 100 pixels apart
    // their common box is 120 by 20 = 2400 and they merge; 400 apart it is 420 by 20 = 8400 and
    // they stay separate.
    return areaOf(boundsOf(a.box, b.box)) <= 1.5 * (a.area + b.area) + 64.0 * 64.0;
}

}  // namespace

void ConstellationCanvas::queueInGroups(const Cairo::RefPtr<Cairo::Region>& dirty) {
    // The areas waiting since the last frame come first: the group that holds the oldest draws.
    std::vector<DirtyGroup> groups;
    const auto add = [&groups](const Cairo::RectangleInt& r) {
        if (r.width > 0 && r.height > 0) {
            groups.push_back({r, areaOf(r), {r}});
        }
    };
    // The exchange empties the list first; whatever is not drawn this time is put back at the end.
    for (const Cairo::RectangleInt& r : std::exchange(waiting_, {})) {
        add(r);
    }
    for (int i = 0; i < dirty->get_num_rectangles(); ++i) {
        add(dirty->get_rectangle(i));
    }
    // The search starts over after each merge, because the larger box may now suit a group that
    // was refused before. Each merge removes one group, so the loop ends.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < groups.size() && !merged; ++i) {
            for (std::size_t j = i + 1; j < groups.size(); ++j) {
                if (together(groups[i], groups[j])) {
                    groups[i].box = boundsOf(groups[i].box, groups[j].box);
                    // The sum of the parts is kept, not the size of the box, so empty space inside
                    // a box does not make further merges easier.
                    groups[i].area += groups[j].area;
                    groups[i].parts.insert(groups[i].parts.end(), groups[j].parts.begin(),
                                           groups[j].parts.end());
                    // The later group always goes into the earlier one, which keeps the oldest
                    // area in the front group.
                    groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
            }
        }
    }
    if (groups.empty()) {
        return;
    }
    auto now = Cairo::Region::create();
    // The parts are queued rather than the box, so the unchanged space between them is not part of
    // the region.
    for (const Cairo::RectangleInt& r : groups.front().parts) {
        now->do_union(r);
    }
    for (std::size_t i = 1; i < groups.size(); ++i) {
        waiting_.insert(waiting_.end(), groups[i].parts.begin(), groups[i].parts.end());
    }
    queue_draw_region(now);
    if (!waiting_.empty()) {
        ensureTicking();  // the next frame draws the next group
    }
}

void ConstellationCanvas::flushWaiting() {
    if (waiting_.empty()) {
        return;
    }
    auto all = Cairo::Region::create();
    for (const Cairo::RectangleInt& r : std::exchange(waiting_, {})) {
        all->do_union(r);
    }
    queue_draw_region(all);
}

void ConstellationCanvas::restUntil(double until) {
    // Nothing the clock drives moves before `until`: no frames until then. The clock stands
    // still meanwhile and takes up the burst where it would have been.
    restTimer_.disconnect();
    // Rounding up keeps the timer from firing early: 12.3 ms becomes 13. onTick() comes here only
    // with at least 1/120 s to go, so the delay is 9 ms or more.
    const auto ms = static_cast<unsigned>(std::ceil((until - model_.clock()) * 1000));
    restTimer_ = Glib::signal_timeout().connect(
        [this, until] {
            // The end of the rest may lie past the hour, so it wraps as in onTick().
            model_.setClock(std::fmod(until, 3600));
            queueMovingArea();  // a draw before the next frame shows the signals at `until`
            ensureTicking();
            return false;
        },
        ms);
}

void ConstellationCanvas::on_map() {
    design::DrawnView::on_map();
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
        // The canvas can be mapped more than once; without this each mapping would add another
        // handler.
        activeConnection_.disconnect();
        activeConnection_ = window->property_is_active().signal_changed().connect([this, window] {
            windowActive_ = window->property_is_active().get_value();
            updateClock();
        });
        stateConnection_.disconnect();
        // Connected ahead of the default handler, and the false result lets the event travel on.
        stateConnection_ = window->signal_window_state_event().connect(
            [this](GdkEventWindowState* e) {
                const bool iconified = e->new_window_state & GDK_WINDOW_STATE_ICONIFIED;
                model_.setAppResumed(!iconified);
                updateClock();
                return false;
            },
            false);
        // A window not yet realized counts as active, so the clock may start with it; the handler
        // above corrects this on the next change.
        windowActive_ = window->property_is_active().get_value() || !window->get_realized();
    }
    updateClock();
    if (!passive_) {
        grab_focus();
    }
}

void ConstellationCanvas::on_unmap() {
    // A covered page keeps its state but its clock rests.
    restTimer_.disconnect();
    if (tickId_) {
        remove_tick_callback(tickId_);
        tickId_ = 0;
    }
    clockRunning_ = false;
    // No tick arrives while unmapped, so a running transition is completed at once instead of
    // leaving the model halfway.
    if (transitionRunning_) {
        transitionRunning_ = false;
        model_.transitionCompleted();
    }
    design::DrawnView::on_unmap();
}

void ConstellationCanvas::on_size_allocate(Gtk::Allocation& allocation) {
    design::DrawnView::on_size_allocate(allocation);
    const Size size{static_cast<double>(allocation.get_width()),
                    static_cast<double>(allocation.get_height())};
    // GTK may allocate the same size again; the layout and the backdrop's fit are redone only for
    // a new one.
    if (size != model_.viewSize()) {
        model_.layoutTo(size);
        if (passive_) {
            model_.fitBackdrop(size);
        }
    }
}

void ConstellationCanvas::feedModality(GdkEvent* event) {
    GdkDevice* device = gdk_event_get_source_device(event);
    if (!device) {
        return;
    }
    // Sources not listed below count as a mouse.
    design::PointerDeviceKind kind = design::PointerDeviceKind::mouse;
    switch (gdk_device_get_source(device)) {
        case GDK_SOURCE_TOUCHSCREEN:
            kind = design::PointerDeviceKind::touch;
            break;
        case GDK_SOURCE_PEN:
            kind = design::PointerDeviceKind::stylus;
            break;
        case GDK_SOURCE_ERASER:
            kind = design::PointerDeviceKind::invertedStylus;
            break;
        case GDK_SOURCE_TOUCHPAD:
            kind = design::PointerDeviceKind::trackpad;
            break;
        default:
            break;
    }
    design::PointerModality::instance().handleEvent(design::PointerEventKind::down, kind);
}

bool ConstellationCanvas::on_button_press_event(GdkEventButton* event) {
    feedModality(reinterpret_cast<GdkEvent*>(event));
    return design::DrawnView::on_button_press_event(event);
}

bool ConstellationCanvas::on_motion_notify_event(GdkEventMotion* event) {
    return design::DrawnView::on_motion_notify_event(event);
}

bool ConstellationCanvas::on_scroll_event(GdkEventScroll* event) {
    if (passive_) {
        return false;
    }
    double dy = 0;
    if (event->direction == GDK_SCROLL_SMOOTH) {
        dy = event->delta_y;
    } else if (event->direction == GDK_SCROLL_UP) {
        dy = -1;
    } else if (event->direction == GDK_SCROLL_DOWN) {
        dy = 1;
    }
    // Sideways scrolling leaves dy at 0 and is passed on unhandled.
    if (dy == 0) {
        return false;
    }
    // The wheel and two-finger scroll zoom about the pointer; they never pan.
    const MapCamera c = model_.camera();
    // One notch up multiplies the scale by e^0.18, about 1.20, and one down by about 0.84. The two
    // cancel out, so up and down again restores the scale unless a limit was hit.
    const double s = std::clamp(c.scale * std::exp(-dy * 0.18), kMinScale, kMaxScale);
    const Point at{event->x, event->y};
    model_.userMovedCamera(cameraLookingAt(c.toWorld(at), at, s));
    return true;
}

bool ConstellationCanvas::on_key_press_event(GdkEventKey* event) {
    if (passive_) {
        return false;
    }
    // The mask leaves out lock keys, so Caps Lock does not block the F shortcut, while Ctrl+F is
    // not taken here.
    const auto mods = event->state & gtk_accelerator_get_default_mod_mask();
    switch (event->keyval) {
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
            if (has_focus() && model_.activate()) {
                return true;
            }
            break;
        case GDK_KEY_Escape:
            if (model_.escape()) {
                return true;
            }
            break;
        case GDK_KEY_f:
        case GDK_KEY_F:
            if (mods == 0 || mods == GDK_SHIFT_MASK) {
                if (model_.focusKey()) {
                    return true;
                }
            }
            break;
        default:
            break;
    }
    // A key the model did not use goes to the base class, so Escape can still have a meaning
    // further out.
    return design::DrawnView::on_key_press_event(event);
}

void ConstellationCanvas::paintRaster(const Cairo::RefPtr<Cairo::Context>& cr, Size view) {
    const int ratio = std::max(1, get_scale_factor());
    // Everything the field image depends on belongs in this key, or a stale image would be shown.
    // Without a scene the transition is fixed at -1, so its progress cannot force repaints.
    const FieldRasterKey key{model_.camera(),
                             model_.scene() ? model_.transition() : -1,
                             static_cast<int>(std::ceil(view.width * ratio)),
                             static_cast<int>(std::ceil(view.height * ratio)),
                             ratio,
                             model_.snapshot().get(),
                             model_.scene().get(),
                             model_.selectedId(),
                             revision_};
    // The field repaints only when something it shows changed; the layers above it move every
    // frame over the same image.
    auto image = raster_.image(
        key, view,
        [&](const auto& rc, std::optional<Rect> area) {
            PaintInputs in{model_, sprites_,  theme().semantic, folderNames_, DateTime::now(),
                           view,   !passive_, clockRunning_,    area};
            paintField(rc, in);
        },
        [&](const MapCamera& from) { return fieldChangedSince(sprites_, from); });
    if (image) {
        cr->set_source(image, 0, 0);
        cr->paint();
    }
}

bool ConstellationCanvas::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const Size view{static_cast<double>(get_allocated_width()),
                    static_cast<double>(get_allocated_height())};
    // A passive canvas skips the ground fill, so what lies behind it shows between the stars.
    if (!passive_) {
        design::cairo::setColor(cr, 0xFF000000);
        cr->paint();
    }
    if (view.isEmpty()) {
        return true;
    }
    paintRaster(cr, view);
    const DateTime now = DateTime::now();
    cr->save();
    // The field image is already in view coordinates; the layers from here on are painted in map
    // coordinates, so the camera is applied only now.
    applyCamera(cr, model_.camera());
    if (sky_ && sky_->active()) {
        sky_->paint(cr,
                    {*model_.snapshot(), model_.layout(), model_.camera(), model_.clock(), view});
    }
    PaintInputs in{model_, sprites_, theme().semantic, folderNames_,
                   now,    view,     !passive_,        clockRunning_};
    const double skyLevel = model_.skyLevel();
    // 0.004 is about one step of an 8-bit channel (1/255), so a fainter layer would hardly show.
    if (skyLevel > 0.004) {
        // The group fades the signals as one picture; fading each by itself would let overlaps
        // show through.
        cr->push_group();
        paintSignals(cr, in);
        cr->pop_group_to_source();
        cr->paint_with_alpha(skyLevel);
    }
    if (model_.scene()) {
        PaintInputs focusIn{model_, focusSprites_, theme().semantic, folderNames_,
                            now,    view,          !passive_,        clockRunning_};
        paintFocus(cr, focusIn, model_.labelAreas());
    }
    cr->restore();
    return true;
}

}  // namespace kestrova::constellation
