/*
 * Draws a small animated tile with cairo and reports a left-button release on it through the
 * callback given at construction. The selected count drives the rest: setCount decides whether the
 * widget shows and whether a frame tick runs. While the tick runs it only asks for redraws, and
 * on_draw derives the whole picture from the time passed since the start, so no animation state is
 * stored between frames. Hovering just sets a flag that the next draw reads.
 */
#include "features/home_screen/widgets/glass_process_button.h"

#include <gtkmm/settings.h>

#include <cmath>

#include "design/widgets/cairo_effects.h"
#include "design/widgets/theme_runtime.h"
#include "features/home_screen/logic/glass_button_cycle.h"
#include "features/home_screen/logic/note_row_content.h"
#include "features/home_screen/widgets/note_row_glyphs.h"

namespace kestrova::home {

namespace {

namespace cairo = design::cairo;
using design::withOpacity;

// The 36 px tile sits centred in 60 px, which leaves 12 px on each side for the glow, the star
// arms and the hover growth.
constexpr double kArea = 60;
constexpr double kTile = 36;

void star(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double size,
          double intensity, design::Argb color, bool dark) {
    cr->arc(x, y, 0.55 * size, 0, 2 * M_PI);
    cairo::setColor(cr, withOpacity(color, (dark ? 0.45 : 0.22) * intensity));
    cr->fill();
    // The arms never vanish: with size 6.5 they reach 3.575 px at intensity 0 and 6.5 px at
    // intensity 1.
    const double l = size * (0.55 + 0.45 * intensity);
    auto rays = cairo::radialGradient(
        x, y, l, {{0, withOpacity(color, intensity)}, {1, withOpacity(color, 0)}});
    cr->set_source(rays);
    cr->set_line_width(1);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->move_to(x - l, y);
    cr->line_to(x + l, y);
    cr->move_to(x, y - l);
    cr->line_to(x, y + l);
    cr->stroke();
    cr->arc(x, y, 1.1, 0, 2 * M_PI);
    cairo::setColor(cr, withOpacity(color, 0.6 + 0.4 * intensity));
    cr->fill();
}

}  // namespace

GlassProcessButton::GlassProcessButton(std::function<void()> pressed)
    : pressed_(std::move(pressed)) {
    set_name(kName);
    set_size_request(static_cast<int>(kArea), static_cast<int>(kArea));
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK |
               Gdk::LEAVE_NOTIFY_MASK);
    signal_button_release_event().connect([this](GdkEventButton* e) {
        if (e->button == 1 && pressed_) {
            pressed_();
        }
        return true;
    });
    signal_enter_notify_event().connect([this](GdkEventCrossing*) {
        hovered_ = true;
        queue_draw();
        return false;
    });
    signal_leave_notify_event().connect([this](GdkEventCrossing*) {
        hovered_ = false;
        queue_draw();
        return false;
    });
    // Keeps a parent's show_all from revealing the button, so its visibility stays with setCount.
    set_no_show_all(true);
    hide();
}

GlassProcessButton::~GlassProcessButton() {
    // The tick callback captures this, so it must not outlive the widget.
    if (tick_ != 0) {
        remove_tick_callback(tick_);
    }
}

void GlassProcessButton::setCount(std::size_t count) {
    // A count of 1 is stored as 0, so count() gives either 0 or at least 2.
    count_ = count >= 2 ? count : 0;
    set_tooltip_text(count_ > 0 ? "Process " + noteCountText(count_) : "");
    set_visible(count_ > 0);
    // Reads count_, so it has to come after the assignment above.
    updateTicking();
    queue_draw();
}

// A nonzero tick_ means a callback is registered. Going from 3 to 4 notes therefore changes
// nothing here and the running cycle does not jump back to its start.
void GlassProcessButton::updateTicking() {
    const bool animate =
        count_ > 0 && Gtk::Settings::get_default()->property_gtk_enable_animations();
    if (animate && tick_ == 0) {
        start_ = g_get_monotonic_time();
        tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
            queue_draw();
            return true;
        });
    } else if (!animate && tick_ != 0) {
        remove_tick_callback(tick_);
        tick_ = 0;
    }
}

double GlassProcessButton::cycleValue() const {
    if (tick_ == 0) {
        return kGlassRestingValue;
    }
    // The monotonic clock counts microseconds. The result stays from 0 up to but not including 1:
    // after two and a quarter cycles it is 0.25.
    const double ms = static_cast<double>(g_get_monotonic_time() - start_) / 1000.0;
    return std::fmod(ms, kGlassCycleMs) / kGlassCycleMs;
}

bool GlassProcessButton::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const design::AppThemeData& t = design::ThemeRuntime::instance().drawn();
    const bool dark = t.isDark();
    const double v = cycleValue();
    const design::Argb starColor = dark ? design::kWhite : t.scheme.primary;
    const design::Argb tint = t.scheme.primaryContainer;
    const double cx = get_allocated_width() / 2.0;
    const double cy = get_allocated_height() / 2.0;
    // Glow and stars behind the tile.
    const double grow = glassGlowGrowth(v);
    const double glowAlpha = (dark ? 0.16 : 0.2) + (hovered_ ? 0.22 : 0.16) * glassBreath(v);
    // The corner radius grows with the glow, so its outline stays parallel to the tile's.
    cairo::roundedRect(cr, cx - kTile / 2 - grow, cy - kTile / 2 - grow, kTile + 2 * grow,
                       kTile + 2 * grow, 9 + grow);
    cairo::setColor(cr, withOpacity(starColor, glowAlpha * 0.6));
    cr->fill();
    // Painted before the translucent tile, which covers its inner part. At full intensity the arms
    // reach 21.5 px from the centre, 3.5 px past the unhovered tile's edge at 18.
    star(cr, cx + 15, cy - 15, 6.5, starIntensity(v, 0.3), starColor, dark);
    star(cr, cx - 14, cy + 14, 4.5, starIntensity(v, 0.8), starColor, dark);
    // The tile, a little larger while hovered.
    cr->save();
    // With the origin at the centre, the hover scale grows the tile evenly on all sides.
    cr->translate(cx, cy);
    const double scale = hovered_ ? 1.06 : 1.0;
    cr->scale(scale, scale);
    const double x = -kTile / 2, y = -kTile / 2;
    cairo::roundedRect(cr, x, y, kTile, kTile, 9);
    cr->set_source(cairo::linearGradient(
        0, y, 0, y + kTile,
        {{0, withOpacity(tint, dark ? 0.5 : 0.62)}, {1, withOpacity(tint, dark ? 0.78 : 0.9)}}));
    // Keeps the path, as the highlight below fills the same shape.
    cr->fill_preserve();
    cr->set_source(cairo::linearGradient(0, y, 0, 0,
                                         {{0, withOpacity(design::kWhite, dark ? 0.2 : 0.38)},
                                          {1, withOpacity(design::kWhite, 0)}}));
    cr->fill();
    // A negative progress means there is no sheen at this point of the cycle.
    if (const double p = sheenProgress(v); p >= 0) {
        cr->save();
        cairo::roundedRect(cr, x, y, kTile, kTile, 9);
        cr->clip();
        // Moves the band's origin from -50.4 at progress 0 to 50.4 at progress 1. Even with the
        // slant, the 15 px band then lies wholly outside the tile at both ends, so it does not pop
        // in or out.
        cr->translate(x - 0.9 * kTile + 2.8 * kTile * p, 0);
        const Cairo::Matrix skew(1, 0, -0.45, 1, 0, 0);
        cr->transform(skew);
        cr->rectangle(0, y - 2, 0.42 * kTile, kTile + 4);
        cr->set_source(
            cairo::linearGradient(0, 0, 0.42 * kTile, 0,
                                  {{0, withOpacity(design::kWhite, 0)},
                                   {0.5, withOpacity(design::kWhite, dark ? 0.34 : 0.55)},
                                   {1, withOpacity(design::kWhite, 0)}}));
        cr->fill();
        cr->restore();
    }
    // The half-pixel inset keeps the 1 px stroke inside the tile's edge.
    cairo::roundedRect(cr, x + 0.5, y + 0.5, kTile - 1, kTile - 1, 8.5);
    cairo::setColor(cr, withOpacity(design::kWhite, dark ? 0.7 : 0.95));
    cr->set_line_width(1);
    cr->stroke();
    paintRowGlyph(cr, RowGlyph::process, -10, -10, 20, t.scheme.onPrimaryContainer);
    cr->restore();
    return true;
}

}  // namespace kestrova::home
