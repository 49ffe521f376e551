// The search spotlight of the document view: a glass plate with a light sweep (light theme) or a
// small starry sky (dark theme) beneath the lit block's text, and a veil over the rest of the
// note for the first 1.5 s. Each frame is computed from the spotlight's clock.
#include <gtkmm/settings.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "design/motion/easing.h"
#include "features/thought_editor/view/ui/document_view.h"

namespace kestrova::thought_editor::view {
namespace {

// Milliseconds from the monotonic clock, which counts microseconds, so a change of the system time
// cannot make the animation jump. The spotlight's start, reveal and frame times all have to come
// from here, as they are compared with each other.
double nowMs() {
    return static_cast<double>(g_get_monotonic_time()) / 1000.0;
}

// Without default settings this returns false, so the animation runs.
bool reduceMotion() {
    auto settings = Gtk::Settings::get_default();
    return settings && !settings->property_gtk_enable_animations().get_value();
}

// The top byte of the colour is ignored: 0xFF1E2430 gives red 0x1E, green 0x24 and blue 0x30, and
// the alpha comes from opacity alone.
void argb(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t c, double opacity) {
    cr->set_source_rgba(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                        std::clamp(opacity, 0.0, 1.0));
}

void addStop(const Cairo::RefPtr<Cairo::Gradient>& g, double at, std::uint32_t c, double opacity) {
    g->add_color_stop_rgba(at, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                           (c & 0xFF) / 255.0, std::clamp(opacity, 0.0, 1.0));
}

void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, const LayoutRect& r, double radius) {
    const double x = r.x;
    const double y = r.y;
    const double w = r.width;
    const double h = r.height;
    // A radius over half the shorter side would make the corner arcs overlap: a plate 12 high
    // asked for 9 gets 6.
    radius = std::min({radius, w / 2, h / 2});
    // Without a new sub-path, cairo would join the current point to the first arc with a line.
    cr->begin_new_sub_path();
    cr->arc(x + w - radius, y + radius, radius, -std::numbers::pi / 2, 0);
    cr->arc(x + w - radius, y + h - radius, radius, 0, std::numbers::pi / 2);
    cr->arc(x + radius, y + h - radius, radius, std::numbers::pi / 2, std::numbers::pi);
    cr->arc(x + radius, y + radius, radius, std::numbers::pi, 3 * std::numbers::pi / 2);
    cr->close_path();
}

LayoutRect grown(LayoutRect r, double dx, double dy) {
    return {r.x - dx, r.y - dy, r.width + 2 * dx, r.height + 2 * dy};
}

// Cairo has no blur: a soft shape is a few widening passes at falling strength.
void softFill(const Cairo::RefPtr<Cairo::Context>& cr, const LayoutRect& r, double radius,
              std::uint32_t colour, double opacity, double sigma) {
    constexpr int kPasses = 4;
    // The widest pass goes first. With sigma 6 the spreads are 6, 4.5, 3 and 1.5, so the middle
    // gets all four passes and the rim only one. Stacked passes stay below the asked opacity: at
    // 1.0 each lays down 0.25, and the middle reaches 1 - 0.75^4, about 0.68.
    for (int i = kPasses; i >= 1; --i) {
        const double spread = sigma * i / kPasses;
        roundedRect(cr, grown(r, spread, spread), radius + spread);
        argb(cr, colour, opacity / kPasses);
        cr->fill();
    }
}

void paintGlass(const Cairo::RefPtr<Cairo::Context>& cr, const LayoutRect& plate,
                const SearchSpotlightFrame& f) {
    const double a = f.intensity;
    const LayoutRect shadow{plate.x, plate.y + 2, plate.width, plate.height};
    softFill(cr, shadow, 9, 0xFF1E2430u, 0.16 * a, 6);
    auto fill = Cairo::LinearGradient::create(0, plate.y, 0, plate.y + plate.height);
    addStop(fill, 0, 0xFFFFFFFFu, 0.85 * a);
    addStop(fill, 1, 0xFFEFF1F5u, 0.8 * a);
    roundedRect(cr, plate, 9);
    cr->set_source(fill);
    cr->fill();

    cr->save();
    roundedRect(cr, plate, 9);
    cr->clip();
    const auto caustic = spotlightCausticColors();
    // Keeps the gradient below from having no length when the plate has no width.
    const double w = std::max(1.0, plate.width);
    // The band drifts right by one plate width every 4200 ms; the repeating gradient keeps the
    // strip covered however far it has slid.
    const double slide = f.elapsedMs / 4200 * w;
    auto band = Cairo::LinearGradient::create(plate.x + slide, 0, plate.x + slide + 0.9 * w, 0);
    band->set_extend(Cairo::EXTEND_REPEAT);
    // Runs one stop past the last colour, back to the first, so the repeated gradient shows no
    // seam.
    for (std::size_t i = 0; i <= caustic.size(); ++i) {
        addStop(band, static_cast<double>(i) / caustic.size(), caustic[i % caustic.size()],
                0.85 * a);
    }
    cr->rectangle(plate.x, plate.y + plate.height - 3.2, plate.width, 2.4);
    cr->set_source(band);
    cr->fill();
    if (f.sweep) {
        // Zero at both ends of the sweep and full at its middle, so the streaks fade in and out
        // instead of popping.
        const double s = std::sin(std::numbers::pi * *f.sweep);
        // The centre travels from 40 left of the plate to 40 right of it. The outermost streak
        // reaches 13 + 3 + 7 = 23 from the centre, so at both ends the clip hides them all.
        const double c = plate.x - 40 + (plate.width + 80) * *f.sweep;
        struct Streak {
            double offset, half;
            std::uint32_t colour;
            double opacity;
        };
        const Streak streaks[] = {{-11, 4, caustic[0], 0.6},
                                  {-5, 3, caustic[1], 0.45},
                                  {0, 6, 0xFFFFFFFFu, 1.0},
                                  {7, 4, caustic[2], 0.6},
                                  {13, 3, caustic[3], 0.45}};
        const double top = plate.y;
        const double bottom = plate.y + plate.height;
        for (const auto& streak : streaks) {
            const double x = c + streak.offset;
            // The top edge is shifted 7 right and the bottom edge 7 left, which gives each streak
            // its slant.
            cr->move_to(x - streak.half + 7, top);
            cr->line_to(x + streak.half + 7, top);
            cr->line_to(x + streak.half - 7, bottom);
            cr->line_to(x - streak.half - 7, bottom);
            cr->close_path();
            argb(cr, streak.colour, streak.opacity * s);
            cr->fill();
        }
    }
    cr->restore();
    cr->move_to(plate.x + 8, plate.y + 1);
    cr->line_to(plate.x + plate.width - 8, plate.y + 1);
    cr->set_line_width(1);
    argb(cr, 0xFFFFFFFFu, a);
    cr->stroke();
    roundedRect(cr, plate, 9);
    argb(cr, 0xFF1E2430u, 0.3 * a);
    cr->stroke();
}

void paintNightSky(const Cairo::RefPtr<Cairo::Context>& cr, const LayoutRect& plate,
                   const SearchSpotlightFrame& f) {
    const double a = f.intensity;
    softFill(cr, grown(plate, 6, 6), 15, 0xFF2A4A7Au, 0.34 * a, 14);
    auto fill = Cairo::LinearGradient::create(plate.x, 0, plate.x + plate.width, 0);
    addStop(fill, 0, 0xFF8EB8E7u, 0.05 * a);
    addStop(fill, 0.5, 0xFF8EB8E7u, 0.16 * a);
    addStop(fill, 1, 0xFF8EB8E7u, 0.05 * a);
    roundedRect(cr, plate, 9);
    cr->set_source(fill);
    cr->fill();
    const double t = f.elapsedMs;
    for (const auto& star : skyStarsFor(plate.width)) {
        // Each star waits out its own delay, then appears over 500 ms: with a delay of 200, p is
        // 0.5 at 450 ms, before easing.
        double p = std::clamp((t - star.delayMs) / 500, 0.0, 1.0);
        if (p > 0 && p < 1) {
            p = design::CubicCurve(0.0, 0.0, 0.58, 1.0)(p);
        }
        if (p <= 0) {
            continue;
        }
        const double k = std::sin(2 * std::numbers::pi * t / star.periodMs + star.phase);
        // The twinkle swings between 0.44 and 1. The last factor dims the stars less than the
        // plate: at half intensity they keep 0.675.
        const double o = star.brightness * p * (0.72 + 0.28 * k) * (0.35 + 0.65 * a);
        const double cx = plate.x + star.x * plate.width;
        const double cy = plate.y + star.y * plate.height;
        auto halo = Cairo::RadialGradient::create(cx, cy, 0, cx, cy, 3.6 * star.radius);
        addStop(halo, 0, star.color, 0.55 * o);
        // The same colour at zero opacity, so the halo thins out without changing tint.
        addStop(halo, 1, star.color, 0);
        cr->arc(cx, cy, 3.6 * star.radius, 0, 2 * std::numbers::pi);
        cr->set_source(halo);
        cr->fill();
        cr->arc(cx, cy, star.radius, 0, 2 * std::numbers::pi);
        argb(cr, star.color, o);
        cr->fill();
    }
}

}  // namespace

void DocumentView::setSpotlight(std::optional<std::string> nodeId) {
    if (nodeId) {
        spotlight_.start(std::move(*nodeId), nowMs());
        keepSpotlightTicking();
    } else {
        spotlight_.clear();
    }
    // Needed when clearing too, to wipe the last painted frame.
    queue_draw();
}

void DocumentView::revealSpotlight() {
    if (!spotlight_.nodeId()) {
        return;
    }
    spotlight_.reveal(nowMs());
    keepSpotlightTicking();
}

void DocumentView::keepSpotlightTicking() {
    // The tick id doubles as the running flag, so repeated calls never stack callbacks.
    if (spotlightTick_ != 0) {
        return;
    }
    spotlightTick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
        queue_draw();
        if (spotlight_.animating(nowMs(), reduceMotion())) {
            return true;
        }
        // The fade has ended: the spotlight is gone for good.
        if (!spotlight_.frameAt(nowMs(), reduceMotion())) {
            spotlight_.clear();
        }
        // Returning false removes the callback; an id left here would stop the next start from
        // ticking. A spotlight that still has a frame stays lit without ticks.
        spotlightTick_ = 0;
        return false;
    });
}

// Worked out anew on each call from the current document and layout, so the light follows edits.
// It is empty when the node is gone or is not a text block.
std::optional<LayoutRect> DocumentView::spotlightRect() const {
    const auto& id = spotlight_.nodeId();
    const auto block = id ? editor_.document().byId(*id) : nullptr;
    if (!block || !block->isTextBlock()) {
        return std::nullopt;
    }
    const auto rects = selectionRects({{block->id, 0}, {block->id, block->text.length()}});
    if (rects.empty() || block->text.empty()) {
        // Empty text has no selection to measure, so a sliver 2 wide at the block's own height
        // stands in.
        for (const auto& b : blockRects()) {
            if (b.nodeId == block->id) {
                return LayoutRect{b.rect.x, b.rect.y, 2, b.rect.height};
            }
        }
        return std::nullopt;
    }
    // The union of the rectangles, so a wrapped paragraph gets one plate around all its lines.
    double left = rects.front().x;
    double top = rects.front().y;
    double right = left;
    double bottom = top;
    for (const auto& r : rects) {
        left = std::min(left, r.x);
        top = std::min(top, r.y);
        right = std::max(right, r.x + r.width);
        bottom = std::max(bottom, r.y + r.height);
    }
    return LayoutRect{left, top, right - left, bottom - top};
}

bool DocumentView::drawUnderlays(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (textOutgrewItsWindow()) {
        return true;  // nothing of this frame is drawn, GtkTextView's own draw included
    }
    // Comes after the size check, so a skipped frame schedules no widgets. The spotlight is
    // painted last, over the find marks and landed looks.
    attachWidgetsNearShown();
    paintFindMarks(cr);
    paintLandedLooks(cr);
    const auto frame = spotlight_.frameAt(nowMs(), reduceMotion());
    if (!frame || frame->intensity <= 0) {
        return false;
    }
    const auto rect = spotlightRect();
    if (!rect) {
        return false;
    }
    // Text 100 by 20 gets a plate of 118 by 30.
    const LayoutRect plate = grown(*rect, 9, 5);
    cr->save();
    tags_->style().dark ? paintNightSky(cr, plate, *frame) : paintGlass(cr, plate, *frame);
    cr->restore();
    return false;
}

void DocumentView::paintSpotlightVeil(const Cairo::RefPtr<Cairo::Context>& cr) {
    const auto frame = spotlight_.frameAt(nowMs(), reduceMotion());
    if (!frame || frame->veil <= 0) {
        return;
    }
    const auto rect = spotlightRect();
    // The page's own colour over everything but a soft window on the lit block.
    cr->save();
    // The veil is built in a group of its own, so the cut-out below erases only veil and not the
    // page already drawn.
    cr->push_group();
    cr->rectangle(0, 0, get_allocated_width(), get_allocated_height());
    argb(cr, tags_->style().surface, 0.72 * frame->veil);
    cr->fill();
    // With no rectangle for the block, the veil covers the whole view without a window.
    if (rect) {
        // Only the source's alpha counts for this operator: the black is never seen.
        cr->set_operator(Cairo::OPERATOR_DEST_OUT);
        const LayoutRect window = grown(grown(*rect, 9, 5), 6, 6);
        softFill(cr, window, 15, 0xFF000000u, 1.0, 10);
        // The soft passes alone leave about a third of the veil in the middle; this solid fill
        // clears the rest, and they remain as the soft rim.
        roundedRect(cr, window, 15);
        cr->set_source_rgba(0, 0, 0, 1);
        cr->fill();
    }
    // Popping the group also brings back the operator from before it, so the veil is painted
    // normally.
    cr->pop_group_to_source();
    cr->paint();
    cr->restore();
}

}  // namespace kestrova::thought_editor::view
