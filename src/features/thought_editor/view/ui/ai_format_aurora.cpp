/*
 * Drives three blurred ribbons from a single looping controller value. Turning busy on starts the
 * motion and a frame callback that advances the controller and asks for a redraw; each draw turns
 * the current value into a phase and derives every ribbon's offset, tilt and inset from it.
 * Turning busy off drops the callback, resets the value and hides the band. The drawing keeps no
 * state of its own, so a frame depends just on the controller, the theme and the allocated size.
 */
#include "features/thought_editor/view/ui/ai_format_aurora.h"

#include <cmath>
#include <numbers>

#include "design/widgets/cairo_effects.h"
#include "design/widgets/theme_runtime.h"
#include "features/thought_editor/ai/ai_landed_text_style.h"

namespace kestrova::thought_editor::view {
namespace {

using design::Argb;

// Geometry in logical pixels, rotation in radians. `left` and `right` are insets from the band's
// edges and `top` an offset from its top; negative values push the box past the edge, which lets a
// ribbon hang partly outside the band.
struct Ribbon {
    double width, height, rotation;
    Argb first, second;
    double firstAlpha, secondAlpha;
    double left, top, right;
};

void auroraStop(const Cairo::RefPtr<Cairo::LinearGradient>& g, double at, Argb c, double alpha) {
    g->add_color_stop_rgba(at, design::redOf(c) / 255.0, design::greenOf(c) / 255.0,
                           design::blueOf(c) / 255.0, std::clamp(alpha, 0.0, 1.0));
}

void paintRibbon(const Cairo::RefPtr<Cairo::Context>& cr, double bandWidth, const Ribbon& r,
                 Argb surface) {
    // The box spans left..(width - right) from `top`; the ribbon sits at its top centre.
    const double boxLeft = r.left;
    // With a band 800 wide and the first ribbon at phase 0, left is -24 and right about 12.6, so
    // the box runs from -24 to 787.4, its centre is near 381.7 and the 360 wide ribbon starts near
    // 201.7.
    const double boxRight = bandWidth - r.right;
    const double cx = (boxLeft + boxRight) / 2;
    const double x = cx - r.width / 2;
    const double y = r.top;
    // Cairo has no anisotropic blur: the mean of the two sigmas is close enough at this size.
    design::cairo::paintBlurred(cr, {x - 40, y - 40, r.width + 80, r.height + 80}, 21,
                                [&](const Cairo::RefPtr<Cairo::Context>& c) {
                                    c->save();
                                    // Moving the origin to the ribbon's centre before rotating,
                                    // and back after, makes it tilt in place; rotating directly
                                    // would swing it around the band's corner.
                                    c->translate(cx, y + r.height / 2);
                                    c->rotate(r.rotation);
                                    c->translate(-cx, -(y + r.height / 2));
                                    auto g = Cairo::LinearGradient::create(0, y, 0, y + r.height);
                                    auroraStop(g, 0, r.first, r.firstAlpha);
                                    auroraStop(g, 0.55, r.second, r.secondAlpha);
                                    auroraStop(g, 1, surface, 0);
                                    design::cairo::roundedRect(c, x, y, r.width, r.height,
                                                               r.height / 2);
                                    c->set_source(g);
                                    c->fill();
                                    c->restore();
                                });
}

}  // namespace

AiFormatAurora::AiFormatAurora() {
    set_name("ai-format-aurora");
    set_size_request(-1, kHeight);
    set_valign(Gtk::ALIGN_START);
    // A show_all on a parent must not reveal the idle band; setBusy alone decides when it shows.
    set_no_show_all(true);
}

AiFormatAurora::~AiFormatAurora() {
    // The frame callback captures this, so it has to go before the members it uses.
    if (tick_ != 0) {
        remove_tick_callback(tick_);
    }
}

void AiFormatAurora::setBusy(bool busy) {
    if (busy == busy_) {
        return;
    }
    busy_ = busy;
    if (!busy) {
        controller_.stop();
        controller_.setValue(0);
        if (tick_ != 0) {
            remove_tick_callback(tick_);
            tick_ = 0;
        }
        hide();
        return;
    }
    design::AppMotion::breathe(controller_, design::ThemeRuntime::reducedMotion());
    show();
    queue_draw();
    // When the controller is at rest no callback is added, and the band is drawn once by the
    // queue_draw above.
    if (controller_.isAnimating() && tick_ == 0) {
        lastFrame_ = 0;
        tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
            const gint64 now = clock->get_frame_time();
            // Frame times are in microseconds. The first frame has no predecessor and advances by
            // 0; later, a gap of 16000 advances the loop by 0.016 s.
            controller_.tick(lastFrame_ == 0 ? 0 : static_cast<double>(now - lastFrame_) / 1e6);
            lastFrame_ = now;
            queue_draw();
            return true;
        });
    }
}

bool AiFormatAurora::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (!busy_) {
        return true;
    }
    const auto& theme = design::ThemeRuntime::instance().drawn();
    const bool dark = theme.isDark();
    const auto& p = auroraPaletteFor(dark);
    // The light theme multiplies the alphas by 1.8: the first ribbon's 0.13 becomes 0.234.
    const double k = dark ? 1 : 1.8;
    const double t = controller_.value() * 2 * std::numbers::pi;
    const double s = std::sin(t);
    const double s2 = std::sin(t + 1.9);
    const double c = std::cos(1.35 * t);
    const double width = get_allocated_width();
    cr->rectangle(0, 0, width, get_allocated_height());
    cr->clip();
    const Ribbon ribbons[] = {
        {360, 96, 0.07 * s - 0.2, p[0], p[1], 0.13 * k, 0.1 * k, 14 * s - 24, 8 * c - 52,
         24 - 12 * s2},
        {400, 102, 0.08 * c + 0.17, p[2], p[3], 0.11 * k, 0.09 * k, 36 - 12 * s2, 7 * s - 56,
         10 * s - 20},
        {460, 84, 0.05 * s2 - 0.045, p[4], p[5], 0.095 * k, 0.075 * k, 12 * c + 8, 8 * s2 - 34,
         8 - 14 * s},
    };
    for (const auto& ribbon : ribbons) {
        paintRibbon(cr, width, ribbon, theme.scheme.surface);
    }
    return true;
}

}  // namespace kestrova::thought_editor::view
