/*
 * Paints the travelling bursts of light over the star map and works out which parts of the view
 * they touch, so a redraw can be kept small. `paintSignals` runs `SignalPass::burst` for the
 * current ambient burst and then for the held signal, and adds text cards from scale 5 on.
 * `signalPieces` repeats the same arithmetic without drawing. `changedSignalAreas` compares two
 * such lists and `screenRegion` turns the result into pixels, while `signalsStillUntil` tells how
 * long the clock may rest. These paths share the timing, thresholds and opacity formulas, so a
 * change to one must be made in the others too. The model must already hold a snapshot.
 */
#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <unordered_map>
#include <vector>

#include "design/widgets/cairo_effects.h"
#include "features/constellation_graph/widgets/map_painters.h"

namespace kestrova::constellation {

namespace dc = design::cairo;
using design::withOpacity;

namespace {

// A burst's timing: hop n's head travels from 0.34·(n-1) to 0.34·n seconds into the burst, its
// star's flare and icon fade over the next 2.2 s, and an ambient burst's lines fade out by 5 s.
constexpr double kHopSeconds = 0.34;
// Equals the longer of the two fades in both `burst` methods, the icon's `alphaFor(2.2)`;
// `settledAfter` relies on that.
constexpr double kFadeSeconds = 2.2;
// Follows from the line opacity 1 - (t - 3) / 2 in both `burst` methods: full up to 3 s, half at 4
// s, zero at 5 s.
constexpr double kAmbientLinesGone = 5;
// Ambient bursts take turns in slots of this length. With two bursts, clock 17 lies in slot 2, so
// burst 0 plays, 3 s in.
constexpr double kAmbientPeriod = 7;
constexpr double kClockPeriod = 3600;
// The length on screen of the pieces a lit line is redrawn in.
constexpr double kPiecePixels = 32;

// Seconds until the last star reached has faded: with hops up to number 3, 3 · 0.34 + 2.2 = 3.22.
// An empty list would still give 2.2, so callers test for that first.
double settledAfter(const HopList& hops) {
    int last = 0;
    for (const auto& hop : hops) {
        last = std::max(last, hop.hop);
    }
    return last * kHopSeconds + kFadeSeconds;
}

// The state of one paint, kept by reference, so it must not outlive the call that makes it.
// `scale` turns screen pixels into world units: n / scale is n pixels long.
struct SignalPass {
    const Cairo::RefPtr<Cairo::Context>& cr;
    const PaintInputs& in;
    double scale;
    Rect visible;

    // Lines and heads are drawn hop by hop, stars only afterwards, so that flares and icons lie
    // over the lines and a star reached by several hops is painted once. `t` counts seconds from
    // the burst's start; `held` keeps lines at full strength and stars from fading out entirely.
    void burst(const HopList& hops, double t, double strength, bool held) {
        const auto& layout = in.model.layout();
        const auto& snap = *in.model.snapshot();
        std::vector<std::int64_t> reached;
        std::unordered_map<std::int64_t, std::pair<double, double>> values;  // flare, icon
        for (const auto& hop : hops) {
            const auto from = layout.position(hop.from);
            const auto to = layout.position(hop.to);
            const auto* node = snap.node(hop.to);
            if (!from || !to || !node) {
                continue;
            }
            // Progress along the hop: 0 as the head leaves, 1 as it arrives. Hop 2 at t = 0.51
            // gives (0.51 - 0.34) / 0.34 = 0.5, half way. Without animation 10 stands for long
            // since arrived.
            const double g = in.animated ? (t - (hop.hop - 1) * 0.34) / 0.34 : 10;
            if (g <= 0) {
                continue;
            }
            // Each further hop is dimmer by a quarter or so: hop 3 keeps 0.76² = 0.58 of the
            // strength.
            const double h = std::pow(0.76, hop.hop - 1) * strength;
            const double p = std::clamp(g, 0.0, 1.0);
            const Point head = lerp(*from, *to, p);
            const Argb c =
                design::lerpColor(0xFFC4DFFF, spectralAgeColor(node->updatedAt, in.now), 0.4);
            const double o = held ? 1 : std::clamp(1 - std::max(0.0, t - 3) / 2, 0.0, 1.0);
            // The 2 px margin takes in the stroke's width and gives the flat box of a level or
            // upright hop some area.
            if (Rect::fromPoints(*from, *to).inflate(2 / scale).overlaps(visible)) {
                cr->move_to(from->x, from->y);
                cr->line_to(head.x, head.y);
                cr->set_line_width(0.8 / scale);
                dc::setColor(cr, withOpacity(c, h * 0.17 * o));
                cr->stroke();
                if (g < 1 && in.animated) {
                    const Point tail = lerp(*from, *to, std::clamp(p - 0.18, 0.0, 1.0));
                    const Rect r = Rect::fromPoints(tail, head).inflate(0.1);
                    cr->set_source(dc::linearGradient(
                        r.left, 0, r.right, 0,
                        {{0, withOpacity(c, 0)}, {1, withOpacity(c, std::clamp(h, 0.0, 1.0))}}));
                    cr->move_to(tail.x, tail.y);
                    cr->line_to(head.x, head.y);
                    cr->set_line_width(1.6 / scale);
                    cr->stroke();
                    in.sprites.glow(cr, head.x, head.y, 10 / scale, c, 0.4 * h);
                    dc::setColor(cr, withOpacity(c, std::clamp(h, 0.0, 1.0)));
                    cr->arc(head.x, head.y, 1.6 / scale, 0, 2 * M_PI);
                    cr->fill();
                }
            }
            if (g >= 1 && visible.contains(*to)) {
                const double since = (g - 1) * 0.34;
                // A held signal's stars rest at 0.12 of the hop's strength. The fade, 0.8 · (1 -
                // since / 2.2) for the icon, drops below that after 1.87 s, and from then on the
                // picture stands still.
                const double floor = held ? 0.12 : 0;
                auto alphaFor = [&](double d) {
                    const double fading = in.animated ? std::clamp(1 - since / d, 0.0, 1.0) : 0.0;
                    return h * std::max(floor, 0.8 * fading);
                };
                // `emplace` leaves an existing entry alone, so `fresh` is true once per star.
                // `reached` keeps the hops' order for drawing, which the unordered map would not.
                auto [it, fresh] = values.emplace(hop.to, std::make_pair(0.0, 0.0));
                if (fresh) {
                    reached.push_back(hop.to);
                }
                // Where hops meet in one star the strongest value counts; adding them up would
                // make it brighter than any single hop does.
                it->second.first = std::max(it->second.first, alphaFor(1.1));
                it->second.second = std::max(it->second.second, alphaFor(2.2));
            }
        }
        for (std::int64_t id : reached) {
            // No null checks are needed here: an id gets into `reached` only after its node and
            // position were found above.
            const auto* node = snap.node(id);
            const Point p = *layout.position(id);
            const auto [flare, icon] = values[id];
            in.sprites.glow(cr, p.x, p.y, 28 / scale, spectralAgeColor(node->updatedAt, in.now),
                            flare * 0.4);
            const double op = std::clamp(icon, 0.0, 1.0);
            // Rounded to twelfths, the icon changes in visible steps instead of at every frame.
            // `SignalRegion` counts the same twelve steps, so the two numbers must stay equal.
            if (op > 0.004) {
                const Argb colour = nodeColor(*node, in.colors, in.now);
                in.sprites.drawIcon(cr, nodeIcon(*node), p.x, p.y, 23 / scale,
                                    withOpacity(colour, std::round(op * 12) / 12), 23);
            }
        }
    }

    void cards() {
        const auto& snap = *in.model.snapshot();
        const auto& layout = in.model.layout();
        // `visible` reaches past the view by the same margin on each side, so its middle is also
        // the view's.
        const Point mid{(visible.left + visible.right) / 2, (visible.top + visible.bottom) / 2};
        std::vector<std::pair<double, const notes::GraphNode*>> near;
        for (const auto& n : snap.nodes) {
            if (auto p = layout.position(n.id); p && visible.contains(*p)) {
                near.emplace_back(distance(*p, mid), &n);
            }
        }
        std::sort(near.begin(), near.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        // Only the eight stars nearest the middle get a card, which bounds the text to lay out
        // however many stars are in view.
        if (near.size() > 8) {
            near.resize(8);
        }
        const double turn = in.animated ? in.model.clock() * 0.35 : 0;
        for (const auto& [d, n] : near) {
            const Point p = *layout.position(n->id);
            const double r = 104 / scale;
            const Argb age = spectralAgeColor(n->updatedAt, in.now);
            // An opaque black disc hides the field beneath, so the text stays readable.
            dc::setColor(cr, 0xFF000000);
            cr->arc(p.x, p.y, r, 0, 2 * M_PI);
            cr->fill();
            in.sprites.glow(cr, p.x, p.y, 150 / scale, age, 0.07);
            cr->arc(p.x, p.y, r, 0, 2 * M_PI);
            cr->set_line_width(1.2 / scale);
            // The stops at 0 and 1 are alike, so the ring closes without a seam wherever `turn`
            // has brought it.
            cr->set_source(dc::sweepGradient(p.x, p.y, r * 1.05,
                                             {{0, withOpacity(age, 0.08)},
                                              {1.0 / 3, 0xFFD4E7FF},
                                              {2.0 / 3, withOpacity(age, 0.12)},
                                              {1, withOpacity(age, 0.08)}},
                                             0, turn));
            cr->stroke();
            auto layoutText = in.sprites.card(cr, "card:" + std::to_string(n->id), n->title,
                                              n->excerpt.empty() ? "No text yet" : n->excerpt);
            int w = 0;
            int h = 0;
            layoutText->get_pixel_size(w, h);
            // The text was shaped for pixels, so the zoom is undone around the star before it is
            // shown.
            cr->save();
            cr->translate(p.x, p.y);
            cr->scale(1 / scale, 1 / scale);
            // The text starts at most 74 px above the star. One 200 px tall would start 100 px
            // above if centred; here its first lines stay inside the 104 px disc and the end runs
            // lower.
            cr->move_to(-w / 2.0, -std::min(h / 2.0, 74.0));
            dc::setColor(cr, palette::text);
            layoutText->show_in_cairo_context(cr);
            cr->restore();
        }
    }
};

}  // namespace

void paintSignals(const Cairo::RefPtr<Cairo::Context>& cr, const PaintInputs& in) {
    // `signalPieces` and `signalsStillUntil` clamp alike and must keep doing so, or their areas
    // and their test for cards would disagree with what is painted.
    const double scale = std::clamp(in.model.camera().scale, kMinScale, 18.0);
    // The 200 px margin lets a star just outside the view still send its 104 px card or 150 px
    // glow into it.
    SignalPass pass{cr, in, scale, in.model.camera().visible(in.view).inflate(200 / scale)};
    const double clock = in.model.clock();
    const auto& ambient = in.model.ambientSignals();
    // The test for an empty list also guards the remainder below against dividing by zero.
    if (in.animated && !ambient.empty()) {
        const auto k =
            static_cast<std::size_t>(std::floor(clock / kAmbientPeriod)) % ambient.size();
        pass.burst(ambient[k], std::fmod(clock, kAmbientPeriod), 0.24, false);
    }
    // Adding the period first keeps the age positive across the clock's wrap: started at 3590 and
    // now at 5, the burst is 15 s old. A negative age would show no hop at all.
    pass.burst(in.model.signalHops(),
               std::fmod(clock - in.model.signalStart() + kClockPeriod, kClockPeriod), 1.0, true);
    if (scale >= 5) {
        pass.cards();
    }
}

namespace {

// Opacities that round to the same step count as the same picture: 0.5 is step 128 of 255, or 6 of
// 12.
std::int64_t level(double alpha, int levels) {
    return std::lround(std::clamp(alpha, 0.0, 1.0) * levels);
}

// What `SignalPass::burst` paints at `t`, piece by piece: each lit line as a chain of short
// pieces along its hop (a long diagonal line's bounding box would take in most of the sky), each
// travelling head with its tail and glow, each star whose flare or icon shows. A piece's key
// holds what it paints as a pixel can show it: opacities in 255 steps (the icon's in the 12 it is
// drawn in), a moving head exactly.
struct SignalRegion {
    const ConstellationMapModel& model;
    double scale;
    // Both bursts append to this one list; the tag in each key keeps them apart.
    std::vector<SignalPiece>& out;

    // Follows `SignalPass::burst` formula for formula, as an animated map paints it. It leaves out
    // the test against the view, so pieces off screen are listed as well. If an effect there grows
    // or fades differently, the areas and levels here must follow, or stale pixels stay behind.
    void burst(const HopList& hops, double t, double strength, bool held, std::int64_t tag) {
        const auto& layout = model.layout();
        const auto& snap = *model.snapshot();
        std::map<std::int64_t, std::pair<double, double>> stars;  // flare, icon
        for (std::size_t j = 0; j < hops.size(); ++j) {
            const auto& hop = hops[j];
            const auto from = layout.position(hop.from);
            const auto to = layout.position(hop.to);
            if (!from || !to || snap.node(hop.to) == nullptr) {
                continue;
            }
            const double g = (t - (hop.hop - 1) * kHopSeconds) / kHopSeconds;
            if (g <= 0) {
                continue;
            }
            const auto index = static_cast<std::int64_t>(j);
            const double h = std::pow(0.76, hop.hop - 1) * strength;
            const double p = std::clamp(g, 0.0, 1.0);
            const double o = held ? 1 : std::clamp(1 - std::max(0.0, t - 3) / 2, 0.0, 1.0);
            // The 0.8 px line from the hop's start to its head, in pieces fixed along the hop:
            // only the piece the head is in changes while it travels.
            if (const std::int64_t line = level(h * 0.17 * o, 255); line > 0) {
                // A hop of 100 world units at scale 2 is 200 px long and gets 7 pieces. A hop of
                // no length still gets one.
                const int pieces = std::max(
                    1, static_cast<int>(std::ceil(distance(*from, *to) * scale / kPiecePixels)));
                // Stops at the piece the head is in: with 7 pieces and p = 0.5, pieces 0 to 3 are
                // listed, as 4 / 7 lies beyond the head.
                for (int i = 0; i < pieces && static_cast<double>(i) / pieces < p; ++i) {
                    const double end = static_cast<double>(i + 1) / pieces;
                    const Rect area =
                        Rect::fromPoints(lerp(*from, *to, static_cast<double>(i) / pieces),
                                         lerp(*from, *to, end))
                            .inflate(2 / scale);
                    // A piece the head has passed gets a constant -1 and so compares equal from
                    // frame to frame. The one holding the head carries the progress in billionths
                    // and differs whenever the head moves: in the example above, only piece 3.
                    const std::int64_t reach = end <= p ? -1 : std::llround(p * 1e9);
                    // The key's first number is the kind (0 line, 1 head, 2 star), so a hop's
                    // index can't be mistaken for a star's id.
                    out.push_back({area, {0, tag, index, i, line, reach}});
                }
            }
            if (g < 1) {
                // The tail's 1.6 px stroke, the head's dot and its 10 px glow.
                const Point head = lerp(*from, *to, p);
                const Point tail = lerp(*from, *to, std::clamp(p - 0.18, 0.0, 1.0));
                // 12 px around tail and head cover the glow's 10 px radius with a little to spare.
                out.push_back({Rect::fromPoints(tail, head).inflate(12 / scale),
                               {1, tag, index, 0, level(h, 255), std::llround(p * 1e9)}});
            } else {
                const double since = (g - 1) * kHopSeconds;
                const double floor = held ? 0.12 : 0;
                auto alphaFor = [&](double d) {
                    return h * std::max(floor, 0.8 * std::clamp(1 - since / d, 0.0, 1.0));
                };
                // A star not seen yet starts at 0 for both values, so the maxima below need no
                // special first case.
                auto& star = stars[hop.to];
                star.first = std::max(star.first, alphaFor(1.1));
                star.second = std::max(star.second, alphaFor(2.2));
            }
        }
        for (const auto& [id, values] : stars) {
            // The star's 28 px flare and its 23 px icon.
            const double flare = values.first * 0.4;
            const double icon = std::clamp(values.second, 0.0, 1.0);
            // `glow` paints nothing at 0.004 or less, so the level is 0 exactly where no flare
            // appears and at least 1 where one does.
            const std::int64_t flareLevel =
                flare > 0.004 ? std::max<std::int64_t>(1, level(flare, 255)) : 0;
            // An icon at 0.04 rounds to 0 of 12, which is also how faintly it would be drawn, so
            // it makes no piece.
            const std::int64_t iconLevel = icon > 0.004 ? level(icon, 12) : 0;
            if (flareLevel > 0 || iconLevel > 0) {
                const Point at = *layout.position(id);
                // The star is a point; 30 px around it hold both the 28 px flare and the icon,
                // which reaches 11.5 px.
                out.push_back({Rect::fromPoints(at, at).inflate(30 / scale),
                               {2, tag, id, 0, flareLevel, iconLevel}});
            }
        }
    }
};

}  // namespace

std::optional<std::vector<SignalPiece>> signalPieces(const ConstellationMapModel& model) {
    const double scale = std::clamp(model.camera().scale, kMinScale, 18.0);
    if (scale >= 5 && !model.snapshot()->nodes.empty()) {
        return std::nullopt;  // the cards fill the view
    }
    std::vector<SignalPiece> pieces;
    SignalRegion add{model, scale, pieces};
    const double clock = model.clock();
    if (const auto& ambient = model.ambientSignals(); !ambient.empty()) {
        const auto k =
            static_cast<std::size_t>(std::floor(clock / kAmbientPeriod)) % ambient.size();
        // The burst's place in the list is its tag, so when the next burst takes over, its pieces
        // don't match those of the last. The held signal's -1 can't be such a place.
        add.burst(ambient[k], std::fmod(clock, kAmbientPeriod), 0.24, false,
                  static_cast<std::int64_t>(k));
    }
    add.burst(model.signalHops(),
              std::fmod(clock - model.signalStart() + kClockPeriod, kClockPeriod), 1.0, true, -1);
    return pieces;
}

std::vector<Rect> changedSignalAreas(std::vector<SignalPiece> before,
                                     std::vector<SignalPiece> after) {
    // `set_symmetric_difference` needs both lists sorted by the order it compares with; the lists
    // come by value so that sorting leaves the caller's alone.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    std::vector<SignalPiece> changed;
    // Keeps the pieces found in one list only. A head that moved is there twice, at its old place,
    // to be wiped, and at its new one, to be painted.
    std::set_symmetric_difference(before.begin(), before.end(), after.begin(), after.end(),
                                  std::back_inserter(changed));
    std::vector<Rect> areas;
    areas.reserve(changed.size());
    for (const SignalPiece& piece : changed) {
        areas.push_back(piece.area);
    }
    return areas;
}

Cairo::RefPtr<Cairo::Region> screenRegion(const std::vector<Rect>& world, const MapCamera& camera) {
    std::vector<Cairo::RectangleInt> rects;
    rects.reserve(world.size());
    for (const Rect& r : world) {
        const Point a = camera.toScreen({r.left, r.top});
        const Point b = camera.toScreen({r.right, r.bottom});
        // A pixel more on every side for the antialiased edges.
        const int x = static_cast<int>(std::floor(std::min(a.x, b.x))) - 1;
        const int y = static_cast<int>(std::floor(std::min(a.y, b.y))) - 1;
        // Edges at 10.3 and 20.6 give x = 9 and a width of 21 - 9 + 1 = 13: pixels 9 to 21, one to
        // spare at either end.
        rects.push_back({x, y, static_cast<int>(std::ceil(std::max(a.x, b.x))) - x + 1,
                         static_cast<int>(std::ceil(std::max(a.y, b.y))) - y + 1});
    }
    // Made from all the rectangles at once: adding them one by one costs more than the draw.
    return Cairo::Region::create(rects);
}

// Returning the present clock means that something moves and the clock can't rest. Otherwise the
// earliest of the next ambient slot, the held signal's restart and the wrap wins.
double signalsStillUntil(const ConstellationMapModel& model) {
    const double clock = model.clock();
    // The cards' rims turn with the clock.
    if (std::clamp(model.camera().scale, kMinScale, 18.0) >= 5 &&
        !model.snapshot()->nodes.empty()) {
        return clock;
    }
    // The clock wraps at the hour, which starts every burst afresh.
    double until = kClockPeriod;
    if (const auto& ambient = model.ambientSignals(); !ambient.empty()) {
        const auto k =
            static_cast<std::size_t>(std::floor(clock / kAmbientPeriod)) % ambient.size();
        const double t = std::fmod(clock, kAmbientPeriod);
        // The later of lines and stars decides: 3 hops settle by 3.22 s, so the lines' 5 s count,
        // while 9 hops need 5.26 s. An empty burst paints nothing and is settled at once.
        const double settled =
            ambient[k].empty() ? 0 : std::max(kAmbientLinesGone, settledAfter(ambient[k]));
        if (t < settled) {
            return clock;
        }
        // The start of the next slot: at clock 20 the slot is 6 s old, so the picture holds until
        // 21.
        until = std::min(until, clock - t + kAmbientPeriod);
    }
    if (const auto& hops = model.signalHops(); !hops.empty()) {
        // With a start at 100 and the clock at 50, the signal is 3550 s old and starts again in 50
        // s, at 100.
        const double t = std::fmod(clock - model.signalStart() + kClockPeriod, kClockPeriod);
        if (t < settledAfter(hops)) {
            return clock;
        }
        // The held signal stays lit as it is until the clock comes round to its start again.
        until = std::min(until, clock + (kClockPeriod - t));
    }
    return until;
}

}  // namespace kestrova::constellation
