/*
 * Draws a card with a drag handle over the given pane and animates its entrance, drag, spring-back
 * and way out. The gesture feeds steps to dragBy() and ends in release(), which either closes the
 * sheet or sends it back on two springs. One frame callback, started by runFrames(), advances the
 * springs and the entrance and stops once the motion is done; apply() turns the results into
 * margins and opacity. Once closing_ is set it stays set, and further drags and close requests are
 * ignored.
 */
#include "features/home_screen/widgets/processing_sheet.h"

#include <gtkmm/settings.h>

#include <algorithm>

#include "design/widgets/cairo_effects.h"
#include "design/widgets/theme_runtime.h"
#include "features/home_screen/logic/processing_entrance.h"

namespace kestrova::home {

namespace {

constexpr int kSide = 12;
constexpr int kTop = 26;

}  // namespace

ProcessingSheet::ProcessingSheet(Gtk::Widget& pane, std::function<void()> close)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10),
      close_(std::move(close)),
      springX_(design::AppSprings::sheet()),
      springY_(design::AppSprings::sheet()) {
    set_name(kName);
    set_valign(Gtk::ALIGN_START);
    set_halign(Gtk::ALIGN_FILL);
    handle_.set_size_request(44, 5);
    handle_.set_halign(Gtk::ALIGN_CENTER);
    handle_.set_margin_top(8);
    handle_.set_tooltip_text("Drag down or left to close the processing sheet.");
    handle_.get_accessible()->set_name("Drag handle");
    handle_.signal_draw().connect([](const Cairo::RefPtr<Cairo::Context>& cr) {
        const design::AppThemeData& t = design::ThemeRuntime::instance().drawn();
        design::cairo::roundedRect(cr, 0, 0, 44, 5, 2.5);
        design::cairo::setColor(cr,
                                design::withOpacity(t.scheme.onSurfaceVariantOrOnSurface(), 0.42));
        cr->fill();
        return true;
    });
    // The card behind the handle and the pane: surface colour, rounded, a soft shadow.
    signal_draw().connect(
        [this](const Cairo::RefPtr<Cairo::Context>& cr) {
            // Connected ahead of the box's own draw handler and returning false, so the children
            // are then painted over this card.
            const design::AppThemeData& t = design::ThemeRuntime::instance().drawn();
            const double w = get_allocated_width();
            const double h = get_allocated_height();
            design::cairo::roundedRect(cr, 0, 2, w, h - 2, 18);
            design::cairo::setColor(cr, design::withOpacity(design::kBlack, 0.12));
            cr->fill();
            design::cairo::roundedRect(cr, 0, 0, w, h - 2, 18);
            design::cairo::setColor(cr, t.scheme.surface);
            cr->fill();
            return false;
        },
        false);
    pack_start(handle_, Gtk::PACK_SHRINK);
    pack_start(pane, Gtk::PACK_EXPAND_WIDGET);
    gesture_ = Gtk::GestureDrag::create(*this);
    gesture_->set_propagation_phase(Gtk::PHASE_BUBBLE);
    gesture_->signal_drag_begin().connect([this](double, double) {
        // A new drag stops a spring-back where it is.
        springX_.jumpTo(0);
        springY_.jumpTo(0);
        drag_.start();
        lastX_ = lastY_ = 0;
        lastTime_ = g_get_monotonic_time();
        vx_ = vy_ = 0;
    });
    gesture_->signal_drag_update().connect([this](double x, double y) {
        const gint64 now = g_get_monotonic_time();
        // At least 1 µs, so two updates at the same instant do not divide by zero. A step of 12 px
        // in 16 ms gives 12 / 0.016 = 750 px/s.
        const double dt = std::max<gint64>(1, now - lastTime_) / 1e6;
        vx_ = (x - lastX_) / dt;
        vy_ = (y - lastY_) / dt;
        dragBy(x - lastX_, y - lastY_);
        lastX_ = x;
        lastY_ = y;
        lastTime_ = now;
    });
    gesture_->signal_drag_end().connect([this](double, double) { release(vx_, vy_); });
    signal_map().connect([this] {
        entrance_ = 0;
        entranceStart_ = g_get_monotonic_time();
        runFrames();
    });
    signal_unmap().connect([this] {
        // The id is cleared as well, or runFrames() would take the callback as still running at
        // the next map and the entrance would stay at 0.
        if (tick_ != 0) {
            remove_tick_callback(tick_);
            tick_ = 0;
        }
    });
    apply();
}

// While closing, the springs decide even when they are at rest, because a closing sheet takes no
// more drags.
double ProcessingSheet::shownOffsetX() const {
    return springingBack() || closing_ ? springX_.value() : drag_.offsetX();
}

double ProcessingSheet::shownOffsetY() const {
    return springingBack() || closing_ ? springY_.value() : drag_.offsetY();
}

void ProcessingSheet::runFrames() {
    if (tick_ == 0) {
        // Reset when the callback starts; otherwise the first step would span the whole time the
        // sheet stood still and the springs would leap.
        lastFrame_ = g_get_monotonic_time();
        tick_ =
            add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) { return onFrame(); });
    }
    apply();
}

bool ProcessingSheet::onFrame() {
    const gint64 now = g_get_monotonic_time();
    const double dt = static_cast<double>(now - lastFrame_) / 1e6;
    lastFrame_ = now;
    springX_.tick(dt);
    springY_.tick(dt);
    if (closing_) {
        const double out = static_cast<double>(now - exitStart_) / (kProcessingExitMs * 1000.0);
        entrance_ = std::max(0.0, 1 - out);
        apply();
        if (out < 1) {
            return true;
        }
        tick_ = 0;
        // Closed from the main loop: closing replaces this sheet.
        Glib::signal_idle().connect_once([close = close_] {
            if (close) {
                close();
            }
        });
        return false;
    }
    entrance_ =
        std::min(1.0, static_cast<double>(now - entranceStart_) / (kProcessingEntranceMs * 1000.0));
    apply();
    if (springingBack() || entrance_ < 1) {
        return true;
    }
    tick_ = 0;
    return false;
}

void ProcessingSheet::dragBy(double dx, double dy) {
    if (closing_) {
        return;  // a drag cannot fight the way out
    }
    drag_.update(dx, dy);
    apply();
}

void ProcessingSheet::closeAnimated(SheetDismissAxis axis, double velocity) {
    if (closing_) {
        return;
    }
    closing_ = true;
    // An unmapped sheet gets no frames, so the way out would never finish; it closes at once
    // instead.
    if (!Gtk::Settings::get_default()->property_gtk_enable_animations() || !get_mapped()) {
        if (close_) {
            close_();
        }
        return;
    }
    // Flung out along the dismissing axis without waiting for it; the fade decides the end.
    const Gtk::Widget* parent = get_parent();
    // The target lies a full parent height below or a full width to the left, 900 or 420 px
    // without a parent. The floor of 1 keeps it off zero when the parent has no size yet.
    const double height = parent != nullptr ? parent->get_allocated_height() : 900;
    const double width = parent != nullptr ? parent->get_allocated_width() : 420;
    if (axis == SheetDismissAxis::vertical) {
        springY_.animateTo(std::max(1.0, height), velocity);
    } else if (axis == SheetDismissAxis::horizontal) {
        springX_.animateTo(-std::max(1.0, width), velocity);
    }
    exitStart_ = g_get_monotonic_time();
    runFrames();
}

void ProcessingSheet::release(double vx, double vy) {
    if (closing_) {
        return;
    }
    const double x = drag_.offsetX();
    const double y = drag_.offsetY();
    const SheetRelease released = drag_.end(vx, vy);
    if (released.close) {
        // closeAnimated() sets closing_, which switches the shown offsets to the springs, so these
        // must first stand where the drag ended or the sheet would jump.
        springX_.jumpTo(x);
        springY_.jumpTo(y);
        closeAnimated(released.axis, released.velocity);
        return;
    }
    // Back in place on the sheet spring, from where it was let go; at once under reduced motion.
    if (Gtk::Settings::get_default()->property_gtk_enable_animations() && (x != 0 || y != 0)) {
        springX_.jumpTo(x);
        springY_.jumpTo(y);
        // An axis without an offset gets no velocity, so a straight downward drag does not swing
        // sideways: with x = 0 and vx = -50 the X spring is given 0.
        springX_.animateTo(0, x != 0 ? vx : 0.0);
        springY_.animateTo(0, y != 0 ? vy : 0.0);
        runFrames();
        return;
    }
    apply();
}

void ProcessingSheet::apply() {
    // GTK 3 cannot move a child freely: the margins carry the offsets.
    const bool reduced = !Gtk::Settings::get_default()->property_gtk_enable_animations();
    const ProcessingEntranceFrame frame = processingEntranceFrame(entrance_, true, reduced);
    const int y = static_cast<int>(shownOffsetY() + frame.shift);
    const int x = static_cast<int>(shownOffsetX());
    set_margin_top(kTop + std::max(0, y));
    // Margins cannot be negative, so the start stops at 0: x = -8 gives 4 and 20, a plain move,
    // while x = -40 gives 0 and 52, which narrows the sheet from the right.
    set_margin_start(std::max(0, kSide + x));
    set_margin_end(kSide - std::min(0, x));
    set_opacity(drag_.opacity() * frame.opacity);
}

}  // namespace kestrova::home
