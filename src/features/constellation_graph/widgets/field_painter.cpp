#include <cmath>
#include <unordered_map>
#include <vector>

#include "design/widgets/cairo_effects.h"
#include "features/constellation_graph/widgets/map_painters.h"

namespace kestrova::constellation {

namespace dc = design::cairo;
using design::withOpacity;

double applyCamera(const Cairo::RefPtr<Cairo::Context>& cr, const MapCamera& c) {
    cr->translate(c.tx, c.ty);
    cr->scale(c.scale, c.scale);
    return std::clamp(c.scale, kMinScale, kMaxScale);
}

namespace {

void circle(const Cairo::RefPtr<Cairo::Context>& cr, Point p, double r, Argb colour) {
    dc::setColor(cr, colour);
    cr->arc(p.x, p.y, r, 0, 2 * M_PI);
    cr->fill();
}

double tenth(double v) {
    return std::round(v * 10) / 10;
}

struct LabelPass {
    const Cairo::RefPtr<Cairo::Context>& cr;
    const PaintInputs& in;
    double scale;
    Rect visible;
    Rect area;
    // Placed rectangles by 64-pixel screen cells, so the overlap test looks at neighbours only.
    std::unordered_map<std::int64_t, std::vector<Rect>> placed;

    template <typename F>
    void cellsOf(const Rect& r, F&& f) const {
        const auto x0 = static_cast<std::int64_t>(std::floor(r.left * scale / 64));
        const auto x1 = static_cast<std::int64_t>(std::floor(r.right * scale / 64));
        const auto y0 = static_cast<std::int64_t>(std::floor(r.top * scale / 64));
        const auto y1 = static_cast<std::int64_t>(std::floor(r.bottom * scale / 64));
        for (auto x = x0; x <= x1; ++x) {
            for (auto y = y0; y <= y1; ++y) {
                f((x << 32) ^ (y & 0xFFFFFFFF));
            }
        }
    }
    bool overlapsPlaced(const Rect& grown) const {
        bool hit = false;
        cellsOf(grown, [&](std::int64_t key) {
            if (hit) {
                return;
            }
            auto it = placed.find(key);
            if (it == placed.end()) {
                return;
            }
            for (const auto& o : it->second) {
                if (grown.overlaps(o)) {
                    hit = true;
                    return;
                }
            }
        });
        return hit;
    }

    void label(const std::string& key, const std::string& text, Point anchor, Argb colour,
               double size) {
        if (!in.labels || design::opacityOf(colour) <= 0.004 ||
            !visible.inflate(100 / scale).contains(anchor)) {
            return;
        }
        // Every label covers at least a sliver at its anchor: when that already touches a placed
        // label the text need not be laid out to know it is dropped.
        const Rect least{anchor.x, anchor.y, anchor.x + 1 / scale, anchor.y + 0.8 * size / scale};
        if (overlapsPlaced(least.inflate(6 / scale))) {
            return;
        }
        LabelStyle style{size, 400, 0.5, 150, 1};
        auto layout = in.sprites.label(
            cr, key + "|" + text + "|" + std::to_string(colour) + "|" + std::to_string(size), text,
            style);
        int w = 0;
        int h = 0;
        layout->get_pixel_size(w, h);
        const Rect r{anchor.x, anchor.y, anchor.x + w / scale, anchor.y + h / scale};
        const Rect grown = r.inflate(6 / scale);
        if (overlapsPlaced(grown)) {
            return;
        }
        cellsOf(r, [&](std::int64_t k) { placed[k].push_back(r); });
        if (!grown.overlaps(area)) {
            return;
        }
        cr->save();
        cr->translate(anchor.x, anchor.y);
        cr->scale(1 / scale, 1 / scale);
        dc::setColor(cr, colour);
        cr->move_to(0, 0);
        layout->show_in_cairo_context(cr);
        cr->restore();
    }
};

void outline(const Cairo::RefPtr<Cairo::Context>& cr, double R) {
    cr->move_to(-1 * R, 0.1 * R);
    cr->curve_to(-1.22 * R, -0.53 * R, 0.29 * R, -0.86 * R, 0.94 * R, -0.27 * R);
    cr->curve_to(1.22 * R, 0.13 * R, 0.24 * R, 0.67 * R, -0.54 * R, 0.53 * R);
    cr->curve_to(-0.89 * R, 0.47 * R, -1.04 * R, 0.32 * R, -1 * R, 0.1 * R);
    cr->close_path();
}

}  // namespace

void paintField(const Cairo::RefPtr<Cairo::Context>& cr, const PaintInputs& in) {
    const auto& model = in.model;
    const auto& snap = *model.snapshot();
    const auto& layout = model.layout();
    const double scale = std::clamp(model.camera().scale, kMinScale, 18.0);
    const Rect visible = model.camera().visible(in.view);
    const Rect area = in.area.value_or(visible);
    const auto* scene = model.scene().get();
    const double t = model.sceneTime();
    const double sky = scene ? scene->skyLevelAt(t) : 1.0;

    // Dust: seeded per 600-unit tile, the same at every visit.
    const auto i0 = static_cast<std::int64_t>(std::floor(area.left / 600));
    const auto i1 = static_cast<std::int64_t>(std::ceil(area.right / 600));
    const auto j0 = static_cast<std::int64_t>(std::floor(area.top / 600));
    const auto j1 = static_cast<std::int64_t>(std::ceil(area.bottom / 600));
    if ((i1 - i0 + 1) * (j1 - j0 + 1) < 4000) {
        for (auto i = i0; i <= i1; ++i) {
            for (auto j = j0; j <= j1; ++j) {
                SeededRandom rng(static_cast<std::uint64_t>((i * 73856093) ^ (j * 19349663)));
                for (int k = 0; k < 7; ++k) {
                    const double u1 = rng.next();
                    const double u2 = rng.next();
                    const double u3 = rng.next();
                    const double u4 = rng.next();
                    circle(
                        cr,
                        {(static_cast<double>(i) + u1) * 600, (static_cast<double>(j) + u2) * 600},
                        (0.35 + 0.45 * u3) / scale,
                        withOpacity(palette::text, (0.07 + 0.12 * u4) * (0.55 + 0.45 * sky)));
                }
            }
        }
    }

    LabelPass labels{cr, in, scale, visible, area.inflate(2 / scale), {}};
    if (sky > 0.004) {
        // Groups by folder, in the order of their first node.
        std::vector<std::pair<std::optional<std::int64_t>, std::vector<const notes::GraphNode*>>>
            groups;
        std::map<std::optional<std::int64_t>, std::size_t> groupIndex;
        for (const auto& n : snap.nodes) {
            auto [it, fresh] = groupIndex.emplace(n.riverId, groups.size());
            if (fresh) {
                groups.push_back({n.riverId, {}});
            }
            groups[it->second].second.push_back(&n);
        }
        for (const auto& [folder, nodes] : groups) {
            if (!folder) {
                continue;
            }
            const auto centre = layout.folderCentre(*folder);
            if (!centre) {
                continue;
            }
            const Argb first = nodes.front()->riverColor
                                   ? static_cast<Argb>(*nodes.front()->riverColor)
                                   : palette::clusterBlue;
            const Argb colour = design::lerpColor(palette::clusterBlue, first, 0.25);
            const double f = freshShare(nodes);
            double far = 0;
            for (const auto* n : nodes) {
                if (auto p = layout.position(n->id)) {
                    far = std::max(far, distance(*p, *centre));
                }
            }
            const double R = std::max(170.0, 100 + far);
            if (!Rect{centre->x - R, centre->y - R, centre->x + R, centre->y + R}.overlaps(
                    visible)) {
                continue;
            }
            // Haze and outline are drawn once per zoom bucket as a picture: the sweep-gradient
            // strokes are the costliest part of the field.
            const double bucket = std::exp2(std::round(std::log2(scale) * 4) / 4);
            const double extent = R * 1.45;
            const int px = static_cast<int>(std::ceil(2 * extent * bucket));
            const std::int64_t folderId = *folder;
            auto paintFolder = [&, R, folderId](const Cairo::RefPtr<Cairo::Context>& g,
                                                double unit) {
                g->set_source(dc::radialGradient(
                    0, 0, R,
                    {{0, withOpacity(colour, hazeAlpha(f) * sky)}, {1, withOpacity(colour, 0)}}));
                g->arc(0, 0, R, 0, 2 * M_PI);
                g->fill();
                g->rotate(static_cast<double>(folderId) * 0.71);
                for (int k = 0; k < 3; ++k) {
                    const double a = k == 0 ? 0.23 : 0.022;
                    const double b = k == 0 ? 0.1 : 0.012;
                    g->save();
                    g->scale(1 + 0.035 * k, 1 + 0.018 * k);
                    outline(g, R);
                    g->restore();
                    g->set_line_width((k == 0 ? 0.7 : 2.5) / unit);
                    // The sweep gradient of the stroke, as 24 wedges of its colour at their
                    // middle angle: a mesh source costs too much at this size.
                    const design::Gradient stops{{0, withOpacity(colour, 0)},
                                                 {0.25, withOpacity(colour, a * sky)},
                                                 {0.5, withOpacity(colour, 0.015 * sky)},
                                                 {0.75, withOpacity(colour, b * sky)},
                                                 {1, withOpacity(colour, 0)}};
                    auto path = g->copy_path();
                    g->begin_new_path();
                    constexpr int kWedges = 24;
                    for (int w = 0; w < kWedges; ++w) {
                        const double a0 = 2 * M_PI * w / kWedges;
                        const double a1 = 2 * M_PI * (w + 1) / kWedges;
                        const double mid = (w + 0.5) / kWedges;
                        std::size_t i = 1;
                        while (i + 1 < stops.size() && stops[i].offset < mid) {
                            ++i;
                        }
                        const double u =
                            (mid - stops[i - 1].offset) / (stops[i].offset - stops[i - 1].offset);
                        g->save();
                        g->move_to(0, 0);
                        g->arc(0, 0, R * 2, a0, a1);
                        g->close_path();
                        g->clip();
                        g->append_path(*path);
                        dc::setColor(g, design::lerpColor(stops[i - 1].color, stops[i].color, u));
                        g->stroke();
                        g->restore();
                    }
                }
            };
            const Rect square{centre->x - extent, centre->y - extent, centre->x + extent,
                              centre->y + extent};
            if (!square.overlaps(area)) {
                // Only its name may still reach the drawn area.
            } else if (px <= 1600) {
                const std::string key = std::to_string(folderId) + ":" + std::to_string(R) + ":" +
                                        std::to_string(colour) + ":" + std::to_string(f) + ":" +
                                        std::to_string(bucket) + ":" + std::to_string(tenth(sky));
                auto picture = in.sprites.picture(key, px, px, [&](const auto& g) {
                    g->translate(px / 2.0, px / 2.0);
                    g->scale(bucket, bucket);
                    paintFolder(g, bucket);
                });
                cr->save();
                cr->translate(centre->x - extent, centre->y - extent);
                cr->scale(2 * extent / px, 2 * extent / px);
                cr->set_source(picture, 0, 0);
                cr->paint();
                cr->restore();
            } else {
                cr->save();
                cr->translate(centre->x, centre->y);
                paintFolder(cr, scale);
                cr->restore();
            }
            auto name = in.folderNames.find(*folder);
            labels.label(std::to_string(*folder),
                         name == in.folderNames.end() ? "Unnamed river" : name->second,
                         {centre->x - 40 / scale, centre->y - R - 10 / scale},
                         withOpacity(palette::text, 0.46 * tenth(sky)), 11);
        }
        auto unfiled = groupIndex.find(std::nullopt);
        if (unfiled != groupIndex.end() && !groups[unfiled->second].second.empty()) {
            const Point c = layout.ringCentre();
            const double rx = layout.ringRadiusX();
            const double ry = layout.ringRadiusY();
            if (Rect{c.x - rx, c.y - ry, c.x + rx, c.y + ry}.inflate(0.3 * ry).overlaps(area)) {
                const double alpha =
                    hazeAlpha(freshShare(groups[unfiled->second].second)) * 0.3 * sky;
                // A soft band: widening strokes at falling opacity stand in for a blur of
                // sigma 0.07 ry, which would cost a full-screen pass on every field paint.
                cr->save();
                cr->translate(c.x, c.y);
                cr->scale(rx / ry, 1);
                for (int k = 0; k < 5; ++k) {
                    cr->arc(0, 0, ry, 0, 2 * M_PI);
                    cr->set_line_width(0.1 * ry + k * 0.07 * ry);
                    dc::setColor(cr, withOpacity(palette::clusterBlue, alpha * (0.45 - 0.08 * k)));
                    cr->stroke();
                }
                cr->restore();
            }
            labels.label("belt", "Unfiled", {c.x - 22 / scale, c.y - ry - 26 / scale},
                         withOpacity(palette::text, 0.34 * tenth(sky)), 11);
        }
    }

    if (!model.selectedId() && sky > 0.004) {
        dc::setColor(cr, withOpacity(palette::text, 0.16 * sky));
        cr->set_line_width(0.55 / scale);
        for (const auto& e : snap.edges) {
            const auto* a = snap.node(e.from);
            const auto* b = snap.node(e.to);
            if (!a || !b || a->riverId != b->riverId ||
                (scene && (scene->hasTrack(e.from) || scene->hasTrack(e.to)))) {
                continue;
            }
            const auto pa = layout.position(e.from);
            const auto pb = layout.position(e.to);
            if (pa && pb && Rect::fromPoints(*pa, *pb).inflate(1).overlaps(area)) {
                cr->move_to(pa->x, pa->y);
                cr->line_to(pb->x, pb->y);
            }
        }
        cr->stroke();
    }

    const bool iconMode = scale >= 1.4;
    const Rect starArea = visible.inflate(60 / scale);
    const Rect starDrawn = area.inflate(80 / scale);
    for (const auto& n : snap.nodes) {
        std::optional<FocusSprite> sprite = scene ? scene->spriteAt(n.id, t) : std::nullopt;
        const double v = sprite ? sprite->opacity * (1 - sprite->scale) : sky;
        if (v <= 0.004) {
            continue;
        }
        const auto home = layout.position(n.id);
        const Point p = sprite ? sprite->position : home.value_or(Point{});
        if ((!sprite && !home) || !starArea.contains(p)) {
            continue;
        }
        const bool selected = model.selectedId() == n.id;
        const Argb age = spectralAgeColor(n.updatedAt, in.now);
        const double m = starMagnitude(n);
        const double W = static_cast<double>(n.wordCount + n.absorbedWordCount);
        const double a = (selected ? 1.0 : starBrightness(m)) * v;
        double core = coreRadius(W);
        if (selected) {
            core = std::max(core, 3.0);
        }
        const bool drawn = starDrawn.contains(p);
        double s = 0;
        if (iconMode) {
            s = iconSize(W, scale);
        }
        if (!drawn) {
            // Outside the drawn area only its title's place counts (for the labels' overlaps).
        } else if (iconMode) {
            in.sprites.glow(cr, p.x, p.y, 0.85 * s / scale, age, selected ? 0.34 * v : 0.22 * a);
            Argb colour = age;
            if (auto accent = kindAccentColor(n, in.colors)) {
                colour = design::lerpColor(age, *accent, accentBlend(scale));
            }
            in.sprites.drawIcon(cr, kindIcon(n).value_or(StarIcon::circle), p.x, p.y, s / scale,
                                withOpacity(colour, selected ? v : a), s);
        } else {
            const double r = core * dotBoost(scale) / scale;
            in.sprites.dot(cr, p.x, p.y, r, age, selected ? 0.42 * v : 0.26 * a, selected ? v : a,
                           a);
        }
        if (selected && drawn) {
            cr->arc(p.x, p.y, (iconMode ? 0.78 * s : 9) / scale, 0, 2 * M_PI);
            cr->set_line_width(0.8 / scale);
            dc::setColor(cr, withOpacity(palette::text, 0.7 * v));
            cr->stroke();
        }
        if (scale < 5 && !(scene && scene->hasTrack(n.id)) &&
            (selected || m <= labelMagnitudeLimit(scale))) {
            labels.label(std::to_string(n.id), titleOr(n.title, "Untitled"),
                         {p.x + (iconMode ? 0.62 * s : 10) / scale, p.y - 6 / scale},
                         withOpacity(palette::text, (selected ? 1 : 0.65) * tenth(v)), 12);
        }
    }
}

}  // namespace kestrova::constellation
