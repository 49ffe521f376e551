#include "features/home_screen/widgets/pin_strip.h"

#include <atk/atk.h>
#include <glibmm/main.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "design/motion/motion_clock.h"
#include "design/widgets/cairo_effects.h"
#include "design/widgets/marks.h"
#include "features/home_screen/widgets/note_drag.h"

namespace kestrova::home {
namespace {

constexpr double kPinLineInset = 16;  // from the strip's ends
constexpr double kPinLineGap = 8;     // between a line and the disc

void addPinShadeStop(const Cairo::RefPtr<Cairo::LinearGradient>& gradient, double at,
                     design::Argb c) {
    const design::Rgba rgba = design::toRgba(c);
    gradient->add_color_stop_rgba(at, rgba.r, rgba.g, rgba.b, rgba.a);
}

}  // namespace

PinStrip::PinStrip(std::function<void(std::vector<std::int64_t>)> dropped)
    : dropped_(std::move(dropped)) {
    // Drawn into its overlay's window: no window of its own to catch the pointer.
    set_has_window(false);
    set_name(kName);
    set_opacity(0);
    AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(gobj()));
    atk_object_set_name(accessible, kLabel);
    atk_object_set_accessible_id(accessible, kAccessibleId);
    signal_drag_motion().connect(
        [this](const Glib::RefPtr<Gdk::DragContext>&, int, int, guint) {
            setHovered(true);
            return false;
        },
        false);
    signal_drag_leave().connect(
        [this](const Glib::RefPtr<Gdk::DragContext>&, guint) { setHovered(false); });
    signal_drag_data_received().connect([this](const Glib::RefPtr<Gdk::DragContext>&, int, int,
                                               const Gtk::SelectionData& data, guint, guint) {
        const auto ids = noteDragIds(data);
        if (!ids.empty() && dropped_) {
            // After the drag has ended, as any drop's action runs.
            auto drop = dropped_;
            Glib::signal_idle().connect_once([drop, ids] { drop(ids); });
        }
    });
    set_no_show_all(true);
    hide();
}

PinStrip::~PinStrip() {
    if (tick_ != 0 && gobj() != nullptr) {
        remove_tick_callback(tick_);
    }
}

double PinStrip::nowMs() {
    // The motion clock, so a test holding it sees the line where it means.
    return static_cast<double>(design::motionNowUs()) / 1000.0;
}

double PinStrip::slide() const {
    return motion_.slideAt(nowMs());
}

double PinStrip::hoverShare() const {
    return motion_.hoverAt(nowMs());
}

void PinStrip::setDragging(bool dragging) {
    if (dragging == dragging_) {
        return;
    }
    dragging_ = dragging;
    if (dragging) {
        // Drops are taken only while a note drag runs.
        drag_dest_set(noteDragTargets(), Gtk::DEST_DEFAULT_MOTION | Gtk::DEST_DEFAULT_DROP,
                      Gdk::ACTION_MOVE);
        show();
    } else {
        drag_dest_unset();
        hovered_ = false;
    }
    motion_.setShown(dragging, nowMs(), !reducedMotion());
    follow();
}

void PinStrip::setHovered(bool hovered) {
    if (hovered == hovered_ || (hovered && !dragging_)) {
        return;
    }
    hovered_ = hovered;
    motion_.setHovered(hovered, nowMs(), !reducedMotion());
    follow();
}

void PinStrip::follow() {
    if (!applyFrame() || tick_ != 0) {
        return;
    }
    tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
        if (applyFrame()) {
            return true;
        }
        tick_ = 0;
        return false;
    });
}

// Whether the motion still runs at the time this frame was drawn for: asking again with a later
// time could find it ended just after a frame that did not hide the line yet, and stop the
// frames with the line left shown at its last opacity.
bool PinStrip::applyFrame() {
    const double now = nowMs();
    set_opacity(motion_.opacityAt(now));
    queue_draw();
    const bool running = motion_.animatingAt(now);
    if (!motion_.shown() && !running) {
        hide();
    }
    return running;
}

void PinStrip::get_preferred_width_vfunc(int& minimum, int& natural) const {
    // Its place and size are the layout's (the overlay's child position).
    minimum = natural = 0;
}

void PinStrip::get_preferred_height_vfunc(int& minimum, int& natural) const {
    minimum = natural = 0;
}

bool PinStrip::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    const double now = nowMs();
    const design::ColorScheme& scheme = theme().scheme;
    const PinLineLook look = pinLineLook(motion_.hoverAt(now));
    const design::Argb base = pinDropLineColor(scheme);
    const design::Argb line = brightenedPinLineColor(base, look.brighten);
    cr->save();
    cr->translate(0, -motion_.liftAt(now, h));

    auto shade = Cairo::LinearGradient::create(0, 0, 0, h);
    addPinShadeStop(shade, 0, design::withOpacity(scheme.surface, 0.92));
    addPinShadeStop(shade, 1, design::withOpacity(scheme.surface, 0));
    cr->set_source(shade);
    cr->rectangle(0, 0, w, h);
    cr->fill();

    const double cx = w / 2;
    const double cy = h / 2;
    const double radius = look.circle / 2;
    const double lineTop = cy - look.lineHeight / 2;
    const double leftEnd = cx - radius - kPinLineGap;
    const double rightStart = cx + radius + kPinLineGap;
    const double lineWidth = std::max(0.0, leftEnd - kPinLineInset);
    const design::Argb glow = design::withOpacity(line, look.glowOpacity);
    const double pill = look.lineHeight / 2;
    if (lineWidth > 0) {
        design::cairo::boxShadow(cr, kPinLineInset, lineTop, lineWidth, look.lineHeight, pill, glow,
                                 0, 0, look.glowBlur, 0);
        design::cairo::boxShadow(cr, rightStart, lineTop, lineWidth, look.lineHeight, pill, glow, 0,
                                 0, look.glowBlur, 0);
    }
    design::cairo::boxShadow(cr, cx - radius, cy - radius, look.circle, look.circle, radius, glow,
                             0, 0, look.glowBlur, 0);
    design::cairo::setColor(cr, line);
    if (lineWidth > 0) {
        design::cairo::roundedRect(cr, kPinLineInset, lineTop, lineWidth, look.lineHeight, pill);
        design::cairo::roundedRect(cr, rightStart, lineTop, lineWidth, look.lineHeight, pill);
    }
    cr->begin_new_sub_path();
    cr->arc(cx, cy, radius, 0, 2 * M_PI);
    cr->fill();
    const double icon = std::round(look.icon);
    design::paintAppIcon(*this, cr, design::AppIcon::pinned, cx - icon / 2, cy - icon / 2, icon,
                         pinDropLineIconColor(line));
    cr->restore();
    return true;
}

}  // namespace kestrova::home
