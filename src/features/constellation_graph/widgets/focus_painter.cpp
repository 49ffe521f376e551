#include <cmath>
#include <limits>

#include "design/motion/easing.h"
#include "design/widgets/cairo_effects.h"
#include "features/constellation_graph/widgets/map_painters.h"

namespace kestrova::constellation {

namespace dc = design::cairo;
using design::withOpacity;

namespace {

constexpr Argb kGrey = 0xFFE8E8EC;
constexpr Argb kBlue = 0xFF5EA5E8;
constexpr Argb kViolet = 0xFFB69BF6;
constexpr Argb kPink = 0xFFFFB4C8;
constexpr Argb kAmber = 0xFFFFD28A;
constexpr Argb kPaleBlue = 0xFFE9F2FF;
constexpr design::CubicCurve kEaseOut{0, 0, 0.58, 1};

bool isPlain(const notes::GraphNode& n) {
    return !n.hasReminder && !n.hasSchedule && !kindIcon(n);
}

}  // namespace

void paintFocus(const Cairo::RefPtr<Cairo::Context>& cr, const PaintInputs& in,
                std::vector<std::pair<std::int64_t, Rect>>& labelAreas) {
    labelAreas.clear();
    const auto& model = in.model;
    const auto* scene = model.scene().get();
    if (!scene) {
        return;
    }
    const auto& snap = *model.snapshot();
    const double t = model.sceneTime();
    const auto sprites = scene->spritesAt(t);
    if (sprites.empty()) {
        return;
    }
    std::unordered_map<std::int64_t, FocusSprite> byId(sprites.begin(), sprites.end());
    const double zoom = std::clamp(model.camera().scale, kMinScale, kMaxScale);
    const Rect view = model.camera().visible(in.view);
    const bool animating = !scene->reduceMotion() && t < scene->duration();
    const auto& focus = scene->focus();
    const auto highlight = model.highlightId();

    auto sizeOf = [&](const notes::GraphNode& n, int ring) {
        return focusIconSize(ring, static_cast<double>(n.wordCount + n.absorbedWordCount), zoom) *
               (isPlain(n) ? 0.62 : 1.0);
    };
    auto radiusOf = [&](std::int64_t id, const FocusSprite& s) {
        const auto* n = snap.node(id);
        return n ? sizeOf(*n, s.ring) / 2 / zoom : 8 / zoom;
    };

    auto drawLink = [&](const FocusLink& link, const FocusLinkPhase& phase) {
        if (phase.opacity <= 0.004 || phase.reach <= 0) {
            return;
        }
        auto fa = byId.find(link.fromId);
        auto fb = byId.find(link.toId);
        if (fa == byId.end() || fb == byId.end()) {
            return;
        }
        const double f = std::min(fa->second.opacity, fb->second.opacity) * phase.opacity;
        const Point a = fa->second.position;
        const Point b = fb->second.position;
        const double len = distance(a, b);
        if (f <= 0.004 || len < 1) {
            return;
        }
        const Point dir{(b.x - a.x) / len, (b.y - a.y) / len};
        const double ra = radiusOf(link.fromId, fa->second) + 3 / zoom;
        const double rb = radiusOf(link.toId, fb->second) + 3 / zoom;
        const Point start{a.x + dir.x * ra, a.y + dir.y * ra};
        const Point end{b.x - dir.x * rb, b.y - dir.y * rb};
        if (distance(start, end) < 1 ||
            !Rect::fromPoints(start, end).inflate(2 / zoom).overlaps(view.inflate(80 / zoom))) {
            return;
        }
        const Point drawn = lerp(start, end, phase.reach);
        const bool touches = highlight && (link.fromId == *highlight || link.toId == *highlight);
        const double k = touches ? 0.62 : (highlight ? 0.055 : (link.ring == 0 ? 0.14 : 0.26));
        cr->move_to(start.x, start.y);
        cr->line_to(drawn.x, drawn.y);
        cr->set_line_width((touches ? 1.0 : 0.7) / zoom);
        dc::setColor(cr, withOpacity(kGrey, k * f));
        cr->stroke();
        if (phase.streak > 0.004) {
            const double s = std::clamp(phase.streak * f, 0.0, 1.0);
            auto g = Cairo::LinearGradient::create(start.x, start.y, drawn.x, drawn.y);
            for (auto [o, c, al] : {std::tuple{0.0, kBlue, 0.85}, std::tuple{0.42, kViolet, 1.0},
                                    std::tuple{0.72, kPink, 0.9}, std::tuple{1.0, kAmber, 0.75}}) {
                const auto rgba = design::toRgba(c);
                g->add_color_stop_rgba(o, rgba.r, rgba.g, rgba.b, al * s);
            }
            cr->set_source(g);
            cr->set_line_cap(Cairo::LINE_CAP_ROUND);
            cr->move_to(start.x, start.y);
            cr->line_to(drawn.x, drawn.y);
            cr->set_line_width(1.5 / zoom);
            cr->stroke();
            cr->set_line_cap(Cairo::LINE_CAP_BUTT);
        }
        if (phase.head > 0.004) {
            const auto* to = snap.node(link.toId);
            const Argb c = design::lerpColor(
                kPaleBlue, to ? nodeColor(*to, in.colors, in.now) : kViolet, 0.45);
            in.sprites.glow(cr, drawn.x, drawn.y, 11 / zoom, c, 0.42 * f * phase.head);
            dc::setColor(cr, withOpacity(c, f * phase.head));
            cr->arc(drawn.x, drawn.y, 1.7 / zoom, 0, 2 * M_PI);
            cr->fill();
        }
    };

    const double fade = 1 - kEaseOut(progressOf(t, 0, 0.22));
    for (const auto& l : scene->fadingLinks()) {
        drawLink(
            l,
            scene->fadingPhase(linkKey(l.fromId, l.toId)).value_or(FocusLinkPhase{}).faded(fade));
    }
    if (focus) {
        for (const auto& l : focus->links) {
            drawLink(l, scene->linkPhaseAt(l, t));
        }
    }

    struct Drawn {
        std::int64_t id;
        const notes::GraphNode* node;
        FocusSprite sprite;
        double size;
        double v;
    };
    std::vector<Drawn> drawn;
    // A returning scene has no centre: no id matches.
    const std::int64_t centreId = focus ? focus->focusId : std::numeric_limits<std::int64_t>::min();
    for (const auto& [id, sprite] : sprites) {
        const auto* node = snap.node(id);
        const double v = sprite.opacity * sprite.scale;
        if (!node || v <= 0.004) {
            continue;
        }
        const double size = sizeOf(*node, sprite.ring);
        if (!view.inflate((size + 40) / zoom).contains(sprite.position)) {
            continue;
        }
        const Argb colour = nodeColor(*node, in.colors, in.now);
        const bool isCentre = sprite.ring == 0 && centreId == id;
        const bool lit = highlight == id;
        const Point p = sprite.position;
        if (isCentre && animating) {
            cr->set_source(dc::radialGradient(p.x, p.y, 1.5 * size / zoom,
                                              {{0, withOpacity(0xFFFFFFFF, 0.16 * v)},
                                               {0.45, withOpacity(kViolet, 0.13 * v)},
                                               {1, withOpacity(kBlue, 0)}}));
            cr->arc(p.x, p.y, 1.5 * size / zoom, 0, 2 * M_PI);
            cr->fill();
        }
        in.sprites.glow(cr, p.x, p.y, (isCentre ? 1.45 : 1.2) * size / zoom, colour,
                        ((isCentre ? 0.3 : 0.22) + 0.34 * sprite.flash + (lit ? 0.12 : 0)) * v);
        in.sprites.drawIcon(
            cr, nodeIcon(*node), p.x, p.y, size / zoom,
            withOpacity(colour, std::clamp(v * (isCentre || lit ? 1 : 0.92), 0.0, 1.0)), size);
        if (isCentre) {
            const double D = animating ? 0.52 * v : 0.2 * v;
            cr->arc(p.x, p.y, 0.95 * size / zoom, 0, 2 * M_PI);
            cr->set_line_width((animating ? 1.3 : 0.9) / zoom);
            cr->set_source(dc::sweepGradient(p.x, p.y, size / zoom,
                                             {{0, withOpacity(kBlue, D)},
                                              {0.28, withOpacity(kViolet, D)},
                                              {0.52, withOpacity(kPink, 0.7 * D)},
                                              {0.76, withOpacity(kAmber, 0.5 * D)},
                                              {1, withOpacity(kBlue, D)}},
                                             0, (animating ? t : scene->duration()) * 0.9));
            cr->stroke();
        }
        if (lit) {
            cr->arc(p.x, p.y, 0.78 * size / zoom, 0, 2 * M_PI);
            cr->set_line_width(1 / zoom);
            dc::setColor(cr, withOpacity(kGrey, 0.8 * v));
            cr->stroke();
        }
        drawn.push_back({id, node, sprite, size, v});
    }
    if (!in.labels) {
        return;
    }

    auto angleOf = [&](std::int64_t id) {
        const auto* m = focus ? focus->member(id) : nullptr;
        return m ? m->angle : 0.0;
    };
    std::stable_sort(drawn.begin(), drawn.end(), [&](const Drawn& a, const Drawn& b) {
        const bool ha = highlight == a.id;
        const bool hb = highlight == b.id;
        if (ha != hb) {
            return ha;
        }
        if (a.sprite.ring != b.sprite.ring) {
            return a.sprite.ring < b.sprite.ring;
        }
        return angleOf(a.id) < angleOf(b.id);
    });
    std::vector<Rect> placed;
    auto fits = [&](const Rect& r) {
        if (!view.contains({r.left, r.top}) || r.right > view.right || r.bottom > view.bottom) {
            return false;
        }
        const Rect grown = r.inflate(3 / zoom);
        for (const auto& o : placed) {
            if (grown.overlaps(o)) {
                return false;
            }
        }
        return true;
    };
    auto place = [&](std::int64_t id, const Rect& r) {
        placed.push_back(r);
        for (auto& [k, area] : labelAreas) {
            if (k == id) {
                area = area.unite(r);
                return;
            }
        }
        labelAreas.emplace_back(id, r);
    };
    auto show = [&](const Glib::RefPtr<Pango::Layout>& layout, const Rect& r, Argb colour) {
        cr->save();
        cr->translate(r.left, r.top);
        cr->scale(1 / zoom, 1 / zoom);
        dc::setColor(cr, colour);
        cr->move_to(0, 0);
        layout->show_in_cairo_context(cr);
        cr->restore();
    };
    const double maxName = std::clamp(0.28 * in.view.width, 84.0, 168.0);
    const auto prompt = model.focusHint();
    for (const auto& d : drawn) {
        const bool isCentre = d.sprite.ring == 0 && centreId == d.id;
        const bool lit = highlight == d.id;
        if (!isCentre && !lit && d.size < 13) {
            continue;
        }
        const int ring = d.sprite.ring;
        const double fontSize = isCentre ? 14 : (ring == 1 ? 12.5 : 11.5);
        const bool bold = isCentre || lit;
        const double k = lit ? 1 : (isCentre ? 0.95 : (ring == 1 ? 0.82 : 0.62));
        const double alpha = std::clamp(k * d.v, 0.0, 1.0);
        const std::string title = titleOr(d.node->title, "Untitled note");
        const std::string key = "name|" + std::to_string(d.id) + "|" + title + "|" +
                                std::to_string(fontSize) + "|" +
                                std::to_string(std::lround(k * d.v * 20)) + "|" + (bold ? "b" : "");
        auto layout =
            in.sprites.label(cr, key, title, {fontSize, bold ? 600 : 400, 0.2, maxName, 1});
        int pw = 0;
        int ph = 0;
        layout->get_pixel_size(pw, ph);
        const double w = pw / zoom;
        const double h = ph / zoom;
        const double g = (0.62 * d.size + 8) / zoom;
        const Point p = d.sprite.position;
        std::optional<Rect> rect;
        bool onLeft = false;
        if (isCentre) {
            const Rect r{p.x - w / 2, p.y + g, p.x + w / 2, p.y + g + h};
            if (fits(r)) {
                rect = r;
            }
        } else {
            const Rect left{p.x - g - w, p.y - h / 2, p.x - g, p.y + h / 2};
            const Rect right{p.x + g, p.y - h / 2, p.x + g + w, p.y + h / 2};
            const bool leftFirst = std::cos(angleOf(d.id)) < -0.2;
            for (int i = 0; i < 2 && !rect; ++i) {
                const bool tryLeft = (i == 0) == leftFirst;
                if (fits(tryLeft ? left : right)) {
                    rect = tryLeft ? left : right;
                    onLeft = tryLeft;
                }
            }
        }
        if (!rect) {
            continue;
        }
        place(d.id, *rect);
        show(layout, *rect, withOpacity(kGrey, alpha));
        if (!prompt || prompt->first != d.id) {
            continue;
        }
        auto pl = in.sprites.label(
            cr, "prompt|" + prompt->second + "|" + std::to_string(std::lround(d.v * 20)),
            prompt->second, {11, 400, 0.2, -1, 1});
        int qw = 0;
        int qh = 0;
        pl->get_pixel_size(qw, qh);
        const double pw2 = qw / zoom;
        const double ph2 = qh / zoom;
        const double top = rect->bottom + 3 / zoom;
        const double leftBound = view.left + 8 / zoom;
        const double rightBound = std::max(leftBound, view.right - 8 / zoom - pw2);
        Rect under;
        if (isCentre) {
            under = {p.x - pw2 / 2, top, p.x + pw2 / 2, top + ph2};
        } else if (onLeft) {
            under = {rect->right - pw2, top, rect->right, top + ph2};
        } else {
            under = {rect->left, top, rect->left + pw2, top + ph2};
        }
        const double l2 = std::clamp(p.x - pw2 / 2, leftBound, rightBound);
        const double t2 = isCentre ? top : p.y + (0.78 * d.size + 5) / zoom;
        const Rect below{l2, t2, l2 + pw2, t2 + ph2};
        for (const Rect& r : {under, below}) {
            if (fits(r)) {
                place(d.id, r);
                show(pl, r, withOpacity(kGrey, std::clamp(0.56 * d.v, 0.0, 1.0)));
                break;
            }
        }
    }
}

}  // namespace kestrova::constellation
