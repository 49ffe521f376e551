/*
 * Draws a glow on the right edge of the strip and keeps it moving only while there is something to
 * animate. setInputs passes the two flags to motion_, and keepTicking runs a frame callback that
 * advances motion_ and asks for a redraw until it reports no more animation. on_draw changes no
 * state: it reads the motion's values and paints the working and the resting light from blurred
 * pills (blob) and a bright line (edgeLine). Both lights can be painted in one frame, each scaled
 * by its own strength.
 */
#include "features/thought_editor/view/ui/ai_edge_glow.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "design/motion/easing.h"
#include "design/widgets/cairo_effects.h"
#include "design/widgets/theme_runtime.h"
#include "features/thought_editor/ai/ai_landed_text_style.h"

namespace kestrova::thought_editor::view {
namespace {

using design::Argb;

constexpr design::CubicCurve kSpotCurve{0.5, 0, 0.5, 1};

double easeOutQuart(double t) {
    return 1 - std::pow(1 - std::clamp(t, 0.0, 1.0), 4);
}

// A pill centred on the strip's right edge with a vertical two-colour gradient, blurred.
void blob(const Cairo::RefPtr<Cairo::Context>& cr, double right, double y, double width,
          double height, Argb c1, Argb c2, double alpha, double intensity) {
    // Clamped because the light theme's intensity of 1.5 can push the product above 1.
    const double a = std::clamp(alpha * intensity, 0.0, 1.0);
    if (a <= 0 || height <= 0) {
        return;
    }
    // Half the pill lies beyond the strip's right edge, so just its left half shows.
    const double x = right - width / 2;
    const double top = y - height / 2;
    const double sigma = 0.6 * width;
    design::cairo::paintBlurred(
        cr, {x, top, width, height}, sigma, [&](const Cairo::RefPtr<Cairo::Context>& c) {
            auto g = Cairo::LinearGradient::create(0, top, 0, top + height);
            const auto stop = [&](double at, Argb colour, double alpha) {
                g->add_color_stop_rgba(at, design::redOf(colour) / 255.0,
                                       design::greenOf(colour) / 255.0,
                                       design::blueOf(colour) / 255.0, alpha);
            };
            // Both ends are transparent, so the pill fades out vertically before the blur is
            // added.
            stop(0, c1, 0);
            stop(0.3, c1, a);
            stop(0.7, c2, a);
            stop(1, c2, 0);
            design::cairo::roundedRect(c, x, top, width, height, width / 2);
            c->set_source(g);
            c->fill();
        });
}

// Paints the gradient twice: a blurred copy 1.5 larger on each side as a halo, then the sharp line
// on top. The gradient's coordinates are those of the strip, so both copies line up.
void edgeLine(const Cairo::RefPtr<Cairo::Context>& cr, double right, double centre, double width,
              double height, const Cairo::RefPtr<Cairo::LinearGradient>& gradient, double radius) {
    const double top = centre - height / 2;
    design::cairo::paintBlurred(cr, {right - width - 1.5, top - 1.5, width + 3, height + 3}, 3,
                                [&](const Cairo::RefPtr<Cairo::Context>& c) {
                                    design::cairo::roundedRect(c, right - width - 1.5, top - 1.5,
                                                               width + 3, height + 3, radius + 1);
                                    c->set_source(gradient);
                                    c->fill();
                                });
    design::cairo::roundedRect(cr, right - width, top, width, height, radius / 2);
    cr->set_source(gradient);
    cr->fill();
}

void glowStop(const Cairo::RefPtr<Cairo::LinearGradient>& g, double at, Argb c, double alpha) {
    g->add_color_stop_rgba(at, design::redOf(c) / 255.0, design::greenOf(c) / 255.0,
                           design::blueOf(c) / 255.0, std::clamp(alpha, 0.0, 1.0));
}

}  // namespace

AiEdgeGlow::AiEdgeGlow() {
    set_size_request(kWidth, -1);
    set_halign(Gtk::ALIGN_END);
    get_accessible()->set_role(Atk::ROLE_STATUSBAR);
    // Gives the motion its idle inputs and the current reduced-motion setting before the first
    // draw.
    motion_.update(false, false, design::ThemeRuntime::reducedMotion());
}

AiEdgeGlow::~AiEdgeGlow() {
    if (tick_ != 0) {
        // The callback captures this, so it must not outlive the widget.
        remove_tick_callback(tick_);
    }
}

void AiEdgeGlow::setInputs(bool working, bool hasNewAnswer) {
    // Unchanged inputs return early; a changed reduced-motion setting is therefore picked up with
    // the next change of a flag.
    if (working == working_ && hasNewAnswer == hasNewAnswer_) {
        return;
    }
    working_ = working;
    hasNewAnswer_ = hasNewAnswer;
    motion_.update(working, hasNewAnswer, design::ThemeRuntime::reducedMotion());
    keepTicking();
    queue_draw();
}

void AiEdgeGlow::keepTicking() {
    // One callback at a time: a second would advance the motion twice per frame.
    if (tick_ != 0 || !motion_.animating()) {
        return;
    }
    // Zero marks the first frame, which gets a step of 0; otherwise the idle time since the last
    // animation would count as one large step.
    lastFrame_ = 0;
    tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
        const gint64 now = clock->get_frame_time();
        // Frame times are in microseconds, the step is in seconds.
        const double dt = lastFrame_ == 0 ? 0 : static_cast<double>(now - lastFrame_) / 1e6;
        lastFrame_ = now;
        motion_.tick(dt);
        queue_draw();
        if (!motion_.animating()) {
            // Returning false removes the callback, so its id is forgotten here; keepTicking can
            // then start a new one and the destructor does not remove a dead id.
            tick_ = 0;
            return false;
        }
        return true;
    });
}

bool AiEdgeGlow::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = design::curves::easeOutCubic(motion_.working());
    const double r = design::curves::easeOutCubic(motion_.resting());
    if (w <= 0.001 && r <= 0.001) {
        return true;
    }
    const bool dark = design::ThemeRuntime::instance().drawn().isDark();
    const auto& p = auroraPaletteFor(dark);
    const double intensity = dark ? 1.0 : 1.5;
    const double right = get_allocated_width();
    const double h = get_allocated_height();
    if (w > 0.001) {
        const double v = motion_.loop();
        const double theta = 2 * std::numbers::pi * v;
        // For a height of 800 the span is 300 (0.42 * 800 = 336, capped) and its centre moves
        // between 320 and 480.
        const double span = std::min(0.42 * h, 300.0);
        const double y0 = h * (0.5 + 0.1 * std::sin(theta));
        // The three pills sway with different phases, one at double speed. Each uses whole
        // multiples of theta, so positions meet again when the loop value wraps from 1 to 0.
        blob(cr, right, y0 + 0.16 * span * std::sin(theta + 1.1), 18, 0.78 * span, p[0], p[1],
             0.2 * w, intensity);
        blob(cr, right, y0 + 0.2 * span * std::sin(2 * theta + 2.6), 14, 0.6 * span, p[4], p[5],
             0.18 * w, intensity);
        blob(cr, right, y0 + 0.14 * span * std::cos(theta + 0.4), 12, 0.5 * span, p[2], p[3],
             0.13 * w, intensity);
        // The fraction of 3v makes the bright spot run down the line three times per loop.
        const double c = kSpotCurve(3 * v - std::floor(3 * v));
        // Stays within 0.2 to 0.8, so the stops 0.2 to either side remain inside the gradient.
        const double b = 0.2 + 0.6 * c;
        const Argb colour = design::lerpColor(p[0], p[4], (std::sin(theta) + 1) / 2);
        auto g = Cairo::LinearGradient::create(0, y0 - span / 2, 0, y0 + span / 2);
        glowStop(g, 0, colour, 0);
        glowStop(g, std::max(0.0, b - 0.2), colour, 0.14 * w * intensity);
        // The spot's extra light is zero at both ends of its run and strongest in the middle (0.14
        // + 0.56 = 0.7), which hides its jump back to the top.
        glowStop(g, b, colour, (0.14 + 0.56 * std::sin(std::numbers::pi * c)) * w * intensity);
        glowStop(g, std::min(1.0, b + 0.2), colour, 0.14 * w * intensity);
        glowStop(g, 1, colour, 0);
        edgeLine(cr, right, y0, 1.5, span, g, 1);
    }
    if (r > 0.001) {
        const double q = easeOutQuart(motion_.arrival());
        // As arrival goes from 0 to 1 the line shrinks from 116 to 60, and the factor for k falls
        // from 0.92 to 0.62.
        const double height = 60 + 56 * (1 - q);
        blob(cr, right, h / 2, 14, 1.5 * height, p[0], p[1], (0.2 + 0.2 * (1 - q)) * r, intensity);
        const double k = std::clamp((0.62 + 0.3 * (1 - q)) * r * intensity, 0.0, 1.0);
        auto g = Cairo::LinearGradient::create(0, h / 2 - height / 2, 0, h / 2 + height / 2);
        glowStop(g, 0, p[0], 0);
        glowStop(g, 0.3, p[0], k);
        glowStop(g, 0.7, p[4], k);
        glowStop(g, 1, p[4], 0);
        edgeLine(cr, right, h / 2, 2, height, g, 2);
    }
    return true;
}

}  // namespace kestrova::thought_editor::view
