/*
 * Draws the capsule of a resize grip and runs its two animations, a change of thickness and a
 * passing shine. setSelected starts a delay that leads to startShine, while setActive eases the
 * thickness and cancels the shine. Both animations are worked out from the monotonic clock
 * whenever they are read, so on_draw needs no step counter and the tick callbacks merely request
 * frames until the value settles. A shineStart_ of 0 means that no shine is under way.
 */
#include "features/thought_editor/media/ui/image_resize_grip.h"

#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "design/widgets/prism_painters.h"

namespace kestrova::media {

namespace {

constexpr double kLength = 40;

struct Rgb {
    double r, g, b;
};
// Splits the packed colour into fractions and ignores the top (alpha) byte: 0xFF2F7FD0 gives
// 47/255, 127/255 and 208/255, about 0.18, 0.50 and 0.82.
Rgb rgb(unsigned argb) {
    return {((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0};
}

// The band's colours, light and dark theme.
constexpr std::array<unsigned, 5> kLight{0xFF2F7FD0, 0xFF7B5BE0, 0xFFD9467A, 0xFFC07A12,
                                         0xFF1E9E6E};
constexpr std::array<unsigned, 5> kDark{0xFF5EA5E8, 0xFFB69BF6, 0xFFFFB4C8, 0xFFFFD28A, 0xFF8CF0C5};

// Two half circles joined by straight sides. With y growing downwards, the first arc runs over the
// top and the second round the bottom; thickness 6 and length 40 give a radius of 3 and sides of
// 34.
void capsulePath(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double thickness,
                 double length) {
    const double r = thickness / 2;
    cr->begin_new_sub_path();
    cr->arc(x + r, y + r, r, M_PI, 2 * M_PI);
    cr->arc(x + r, y + length - r, r, 0, M_PI);
    cr->close_path();
}

}  // namespace

ImageResizeGripCapsule::ImageResizeGripCapsule() = default;

ImageResizeGripCapsule::~ImageResizeGripCapsule() {
    // The timeout belongs to the main loop, not to the widget, and its lambda captures this, so it
    // would otherwise fire on a destroyed object.
    delay_.disconnect();
    if (sizeTick_ != 0) {
        remove_tick_callback(sizeTick_);
    }
}

void ImageResizeGripCapsule::setSelected(bool selected) {
    // Repeated calls with the same value must not restart the delay.
    if (selected == selected_) {
        return;
    }
    selected_ = selected;
    if (!selected) {
        stopShine();
        return;
    }
    delay_.disconnect();
    delay_ = Glib::signal_timeout().connect(
        [this] {
            startShine();
            return false;
        },
        kGripShineDelayMs);
}

// Ending a resize does not bring the shine back; that takes a new change to selected.
void ImageResizeGripCapsule::setActive(bool active) {
    active_ = active;
    if (active) {
        stopShine();
    }
    // The bar thickens while a resize runs, easing over 120 ms.
    thickness_.setTarget(active ? 6 : 5, g_get_monotonic_time(), get_mapped());
    // Unmapped, the thickness changes without easing, so no callback is needed.
    if (sizeTick_ == 0 && thickness_.runningAt(g_get_monotonic_time())) {
        sizeTick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
            queue_draw();
            if (thickness_.runningAt(g_get_monotonic_time())) {
                return true;
            }
            sizeTick_ = 0;
            return false;
        });
    }
    queue_draw();
}

double ImageResizeGripCapsule::thickness() const {
    return thickness_.valueAt(g_get_monotonic_time());
}

void ImageResizeGripCapsule::startShine() {
    // Checked when the delay runs out, not when it starts, because a resize may have begun in
    // between.
    if (!Gtk::Settings::get_default()->property_gtk_enable_animations() || active_ || !selected_) {
        return;
    }
    shineStart_ = g_get_monotonic_time();
    // A callback still running is reused; it picks up the new start time by itself.
    if (tick_ == 0) {
        tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
            queue_draw();
            if (shine()) {
                return true;
            }
            tick_ = 0;
            return false;
        });
    }
}

void ImageResizeGripCapsule::stopShine() {
    delay_.disconnect();
    shineStart_ = 0;
    if (tick_ != 0) {
        remove_tick_callback(tick_);
        tick_ = 0;
    }
    queue_draw();
}

// Elapsed microseconds over the duration in microseconds: halfway gives 0.5. From 1 on there is no
// value, which also ends the tick callback, so shineStart_ need not be cleared when a shine runs
// out.
std::optional<double> ImageResizeGripCapsule::shine() const {
    if (shineStart_ == 0) {
        return std::nullopt;
    }
    const double t =
        static_cast<double>(g_get_monotonic_time() - shineStart_) / (kGripShineMs * 1000.0);
    return t < 1 ? std::optional(t) : std::nullopt;
}

bool ImageResizeGripCapsule::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double thickness = this->thickness();
    const double x = (get_allocated_width() - thickness) / 2;
    const double y = (get_allocated_height() - kLength) / 2;
    // The theme is judged by the brightness of its text: white text gives 1 and counts as dark, a
    // grey of 0.2 counts as light.
    const auto text = get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL);
    const bool dark =
        0.299 * text.get_red() + 0.587 * text.get_green() + 0.114 * text.get_blue() >= 0.5;
    const GripShine shine = gripShine(this->shine().value_or(0), kLength);
    const double s = this->shine() ? shine.strength : 0;
    if (s > 0.01) {
        // The glow around the capsule.
        const double grow = dark ? 3 : 2;
        const Rgb glow = rgb(dark ? 0xFFB69BF6 : 0xFF7B5BE0);
        capsulePath(cr, x - grow, y - grow, thickness + 2 * grow, kLength + 2 * grow);
        cr->set_source_rgba(glow.r, glow.g, glow.b, (dark ? 0.55 : 0.28) * s);
        cr->fill();
    }
    // A soft shadow one pixel down.
    capsulePath(cr, x, y + 1, thickness, kLength);
    cr->set_source_rgba(0, 0, 0, 0.14);
    cr->fill();
    capsulePath(cr, x, y, thickness, kLength);
    // While active the bar is a flat accent colour, with no hairline or band.
    if (active_) {
        const auto accent = get_style_context()->get_color(Gtk::STATE_FLAG_LINK);
        cr->set_source_rgb(accent.get_red(), accent.get_green(), accent.get_blue());
        cr->fill();
        return true;
    }
    cr->set_source_rgba(1, 1, 1, 0.94);
    cr->fill_preserve();
    cr->set_source_rgba(0, 0, 0, 0.28);
    cr->set_line_width(0.5);
    cr->stroke();
    if (s > 0.01) {
        // The band of colours sweeping down the bar, inside it.
        cr->save();
        capsulePath(cr, x, y, thickness, kLength);
        cr->clip();
        // The gradient ends at the band's front and starts 0.9 * 40 = 36 px above it, slanting
        // across the bar.
        const double c = shine.bandEnd;
        auto band = Cairo::LinearGradient::create(x - thickness, y + c - 0.9 * kLength,
                                                  x + 2 * thickness, y + c);
        const auto& colors = dark ? kDark : kLight;
        const double alpha = (dark ? 1.0 : 0.85) * s;
        const std::array<double, 7> stops{0, 0.15, 0.32, 0.5, 0.68, 0.85, 1};
        for (std::size_t i = 0; i < stops.size(); ++i) {
            // Seven stops share five colours: the first two take colour 0 and the last two colour
            // 4. The outermost are transparent because cairo extends the end colours beyond the
            // gradient, which would otherwise tint the rest of the bar.
            const unsigned color = colors[std::clamp<std::size_t>(i, 1, 5) - 1];
            const Rgb v = rgb(color);
            const bool edge = i == 0 || i == stops.size() - 1;
            band->add_color_stop_rgba(stops[i], v.r, v.g, v.b, edge ? 0 : alpha);
        }
        cr->set_source(band);
        cr->paint();
        cr->restore();
        if (dark) {
            // The prism facet rides the band's front along the bar's centre line.
            constexpr double kFacet = 13;
            cr->save();
            // The clamp keeps the facet's centre on the bar while the band's front lies beyond
            // either end.
            cr->translate(x + thickness / 2 - kFacet / 2,
                          y + std::clamp(c, 0.0, kLength) - kFacet / 2);
            // Grouped so that the facet fades as one image with the shine's strength.
            cr->push_group();
            design::painters::prismFacet(cr, kFacet, kFacet, this->shine().value_or(0), true,
                                         design::PrismRefractPalette::prism);
            cr->pop_group_to_source();
            cr->paint_with_alpha(s);
            cr->restore();
        }
    }
    return true;
}

}  // namespace kestrova::media
