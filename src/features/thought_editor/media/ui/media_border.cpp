/*
 * Fades a two-pixel outline between colours. setColor() stores the start and end colour and
 * restarts progress_, shownColor() blends the two for the present moment, and on_draw() strokes
 * the result around the target. One tick callback repaints while the fade runs and then removes
 * itself.
 */
#include "features/thought_editor/media/ui/media_border.h"

#include <glibmm/main.h>

#include "design/widgets/cairo_effects.h"

namespace kestrova::media {

namespace {

// A missing colour fades as its neighbour made transparent, so only the alpha moves.
design::Argb orClear(std::optional<design::Argb> color, std::optional<design::Argb> other) {
    return color ? *color : design::withAlpha(other.value_or(0), 0);
}

}  // namespace

MediaBorder::MediaBorder(Gtk::Widget& target, double radius) : target_(target), radius_(radius) {
    set_can_focus(false);
    set_no_show_all(true);
}

MediaBorder::~MediaBorder() {
    // Removed with its overlay from GTK's side, the border is gone (and its tick with it) before
    // this runs.
    if (tick_ != 0 && gobj() != nullptr) {
        remove_tick_callback(tick_);
    }
}

void MediaBorder::setColor(std::optional<design::Argb> color) {
    if (color == to_) {
        return;
    }
    const gint64 now = g_get_monotonic_time();
    // Read before to_ and progress_ change, because shownColor() depends on both: a change halfway
    // through a fade starts from the blend on screen.
    from_ = design::opacityOf(shownColor()) > 0 ? std::optional(shownColor()) : std::nullopt;
    to_ = color;
    progress_.setTarget(0, now, false);
    progress_.setTarget(1, now, get_mapped());
    // A fade to none keeps the widget visible until the tick callback sees its end and hides it.
    set_visible(to_.has_value() || progress_.runningAt(now));
    if (tick_ == 0 && progress_.runningAt(now)) {
        tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
            queue_draw();
            if (progress_.runningAt(g_get_monotonic_time())) {
                return true;
            }
            // Returning false removes the callback, so the id is cleared for the next fade and for
            // the destructor.
            tick_ = 0;
            set_visible(to_.has_value());
            return false;
        });
    }
    queue_draw();
}

design::Argb MediaBorder::shownColor() const {
    const double t = progress_.valueAt(g_get_monotonic_time());
    return design::lerpColor(orClear(from_, to_), orClear(to_, from_), t);
}

bool MediaBorder::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const design::Argb color = shownColor();
    if (design::opacityOf(color) <= 0) {
        return true;
    }
    int x = 0, y = 0;
    if (!target_.translate_coordinates(*this, 0, 0, x, y)) {
        return true;
    }
    const double w = target_.get_allocated_width();
    const double h = target_.get_allocated_height();
    // Half of the 2 px line falls on either side of the path: a 100 px wide target gets a path
    // from 1 to 99 and ink from 0 to 100.
    design::cairo::roundedRect(cr, x + 1, y + 1, w - 2, h - 2, radius_);
    design::cairo::setColor(cr, color);
    cr->set_line_width(2);
    cr->stroke();
    return true;
}

}  // namespace kestrova::media
