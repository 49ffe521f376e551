/*
 * Draws the star field in world units, from back to front: dust, folder shapes with their names,
 * the belt of unfiled stars, links, then stars with their titles. It first has the plan for the
 * current camera made or reused, and takes visible stars, shown folders and winning labels from
 * it, so strips of one pan agree with each other. Lengths meant in pixels are divided by the scale
 * throughout, because the context is expected to carry the camera already. Folder shapes go
 * through a picture kept by the sprites unless they would be too large.
 */
#include <cmath>
#include <memory>
#include <vector>

#include "design/widgets/cairo_effects.h"
#include "features/constellation_graph/widgets/field_plan.h"
#include "features/constellation_graph/widgets/map_painters.h"

namespace kestrova::constellation {

namespace dc = design::cairo;
using design::withOpacity;

// Translation comes before scaling so that tx and ty count in screen units: at scale 2 with tx
// 100, world x 30 lands at 160. The change stays on the context, so the caller has to save and
// restore around it.
double applyCamera(const Cairo::RefPtr<Cairo::Context>& cr, const MapCamera& c) {
    cr->translate(c.tx, c.ty);
    cr->scale(c.scale, c.scale);
    return std::clamp(c.scale, kMinScale, kMaxScale);
}

namespace {

// The night sky's own dark, behind a folder's name.
constexpr design::Argb kFolderLabelHalo = 0xFF05070C;

// The fill also empties the path, so consecutive circles are not joined by a line.
void circle(const Cairo::RefPtr<Cairo::Context>& cr, Point p, double r, Argb colour) {
    dc::setColor(cr, colour);
    cr->arc(p.x, p.y, r, 0, 2 * M_PI);
    cr->fill();
}

// Leaves a lopsided closed loop around the origin as the current path; the caller strokes it.
void outline(const Cairo::RefPtr<Cairo::Context>& cr, double R) {
    cr->move_to(-1 * R, 0.1 * R);
    cr->curve_to(-1.22 * R, -0.53 * R, 0.29 * R, -0.86 * R, 0.94 * R, -0.27 * R);
    cr->curve_to(1.22 * R, 0.13 * R, 0.24 * R, 0.67 * R, -0.54 * R, 0.53 * R);
    cr->curve_to(-0.89 * R, 0.47 * R, -1.04 * R, 0.32 * R, -1 * R, 0.1 * R);
    cr->close_path();
}

// The colour of a sweep-gradient stroke in each of 24 wedges: the gradient at the wedge's middle
// angle (a mesh source costs too much at this size).
template <typename F>
void forEachWedge(const design::Gradient& stops, F&& f) {
    // Needs at least two stops with rising offsets. With stops at every quarter, wedge 6 has its
    // middle at 6.5 / 24 = 0.271, between 0.25 and 0.5, so its colour is about 0.08 of the way
    // from the second stop to the third.
    constexpr int kWedges = 24;
    for (int w = 0; w < kWedges; ++w) {
        const double mid = (w + 0.5) / kWedges;
        std::size_t i = 1;
        while (i + 1 < stops.size() && stops[i].offset < mid) {
            ++i;
        }
        const double u = (mid - stops[i - 1].offset) / (stops[i].offset - stops[i - 1].offset);
        f(2 * M_PI * w / kWedges, 2 * M_PI * (w + 1) / kWedges,
          design::lerpColor(stops[i - 1].color, stops[i].color, u));
    }
}

// A folder's haze and its outline, three strokes of a sweep gradient, around the origin. On a
// picture of `picturePx` pixels the wedges are filled once into a colour image that the outline
// is stroked with; drawn straight onto the field each wedge clips a stroke of its own.
void paintFolderShape(const Cairo::RefPtr<Cairo::Context>& g, const FieldFolder& folder, double sky,
                      double unit, int picturePx = 0) {
    const double R = folder.radius;
    const Argb colour = folder.colour;
    g->set_source(dc::radialGradient(
        0, 0, R,
        {{0, withOpacity(colour, hazeAlpha(folder.fresh) * sky)}, {1, withOpacity(colour, 0)}}));
    g->arc(0, 0, R, 0, 2 * M_PI);
    g->fill();
    // The angle comes from the id, so a folder keeps its tilt from paint to paint while others
    // differ. The rotation is left on the context; the direct caller restores it.
    g->rotate(static_cast<double>(folder.id) * 0.71);
    for (int k = 0; k < 3; ++k) {
        const double a = k == 0 ? 0.23 : 0.022;
        const double b = k == 0 ? 0.1 : 0.012;
        // The growth applies while the path is built and is undone before stroking. Path points
        // already sit in device space, so the outline stays larger while the line width is not
        // stretched. The three copies are 1, 1.035 and 1.07 times as wide.
        g->save();
        g->scale(1 + 0.035 * k, 1 + 0.018 * k);
        outline(g, R);
        g->restore();
        // Dividing by the pixels per unit gives a crisp line of 0.7 pixels and two faint ones of
        // 2.5 at whatever zoom.
        g->set_line_width((k == 0 ? 0.7 : 2.5) / unit);
        const design::Gradient stops{{0, withOpacity(colour, 0)},
                                     {0.25, withOpacity(colour, a * sky)},
                                     {0.5, withOpacity(colour, 0.015 * sky)},
                                     {0.75, withOpacity(colour, b * sky)},
                                     {1, withOpacity(colour, 0)}};
        if (picturePx > 0) {
            auto sweep = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, picturePx, picturePx);
            auto w = Cairo::Context::create(sweep);
            // The same matrix as the target, rotation included, lines the wedges up with the
            // outline.
            w->set_matrix(g->get_matrix());
            // Each wedge sets its pixels instead of blending over what the previous pass of colour
            // left there.
            w->set_operator(Cairo::OPERATOR_SOURCE);
            forEachWedge(stops, [&](double a0, double a1, Argb c) {
                w->move_to(0, 0);
                // A radius of 2 R lies well beyond the outline, which stays within about 1.42 R,
                // so the wedge's arc does not cut into it.
                w->arc(0, 0, R * 2, a0, a1);
                w->close_path();
                dc::setColor(w, c);
                w->fill();
            });
            sweep->flush();
            // The path is kept in device space; the source is laid there too, and the width
            // (read at stroke time) turned into device units.
            double wx = g->get_line_width();
            double wy = 0;
            // A width of 2.5 / unit under a scale of unit becomes 2.5 device pixels. Rotation
            // spreads it over both components, hence the hypot.
            g->user_to_device_distance(wx, wy);
            g->save();
            // A source is fixed to the matrix in force when it is set, so the identity must come
            // first for the image to lie pixel on pixel.
            g->set_identity_matrix();
            g->set_line_width(std::hypot(wx, wy));
            g->set_source(sweep, 0, 0);
            g->stroke();
            g->restore();
            continue;
        }
        // copy_path hands over a path the caller owns.
        const std::unique_ptr<Cairo::Path> path(g->copy_path());
        // Without this the outline would become part of the first wedge's clip. Clipping uses up
        // the current path, so the saved copy is appended again for each wedge, and restore lifts
        // that wedge's clip before the next.
        g->begin_new_path();
        forEachWedge(stops, [&](double a0, double a1, Argb c) {
            g->save();
            g->move_to(0, 0);
            g->arc(0, 0, R * 2, a0, a1);
            g->close_path();
            g->clip();
            g->append_path(*path);
            dc::setColor(g, c);
            g->stroke();
            g->restore();
        });
    }
}

// Draws single items of the plan for one paint. It holds references to the caller's context,
// inputs, frame and geometry, so it must not outlive that call, and nothing may rebuild the plan
// meanwhile.
struct FieldDraw {
    const Cairo::RefPtr<Cairo::Context>& cr;
    const PaintInputs& in;
    const FieldFrame& frame;
    const FieldGeometry& geo;
    double scale;
    Rect labelArea;

    // A placed label, when it reaches the drawn area; its text keeps its pixel size.
    void label(int index) {
        if (index < 0) {
            return;
        }
        const auto& l = frame.labels[static_cast<std::size_t>(index)];
        // The margin of 6 pixels covers ink and halo that pass the measured box; the halo adds 1.6
        // pixels on each side.
        if (!l.rect.inflate(6 / scale).overlaps(labelArea)) {
            return;
        }
        const bool star = l.star >= 0;
        const auto& text = star ? geo.stars[static_cast<std::size_t>(l.star)].title : l.name;
        // A star's title is requested under its node id, as the planning does when it measures, so
        // both ask for the same layout.
        const std::string key = star ? std::to_string(geo.stars[l.star].node->id) : l.key;
        auto layout = in.sprites.label(cr, labelCacheKey(key, text, l.colour, l.size), text,
                                       fieldLabelStyle(l.size));
        cr->save();
        cr->translate(l.anchor.x, l.anchor.y);
        // Cancels the camera's scale, so that the text and the halo width below are in pixels from
        // here on.
        cr->scale(1 / scale, 1 / scale);
        if (!star) {
            // A folder's name lies over its stars: a dark halo keeps it readable where it
            // crosses a bright cluster.
            cr->move_to(0, 0);
            layout->add_to_cairo_context(cr);
            // The halo follows the label's own opacity and fades with it: a name at 0.46 gets a
            // halo at about 0.36.
            const double alpha = ((l.colour >> 24) & 0xFF) / 255.0;
            dc::setColor(cr, design::withOpacity(kFolderLabelHalo, 0.78 * alpha));
            cr->set_line_width(3.2);
            cr->set_line_join(Cairo::LINE_JOIN_ROUND);
            cr->stroke();
        }
        dc::setColor(cr, l.colour);
        cr->move_to(0, 0);
        layout->show_in_cairo_context(cr);
        cr->restore();
    }

    void folder(const FieldFolder& f, const Rect& area, double sky) {
        // Haze and outline are drawn once per zoom bucket as a picture: the sweep-gradient
        // strokes are the costliest part of the field.
        const double bucket = std::exp2(std::round(std::log2(scale) * 4) / 4);
        // The outline's farthest control point is 1.33 R from the centre, and 1.42 R on the
        // largest copy. A curve stays inside its control points, so this half side holds the shape
        // at any rotation.
        const double extent = f.radius * 1.45;
        const int px = static_cast<int>(std::ceil(2 * extent * bucket));
        const Rect square{f.centre.x - extent, f.centre.y - extent, f.centre.x + extent,
                          f.centre.y + extent};
        if (!square.overlaps(area)) {
            return;
        }
        // Too large for a picture: radius 170 at bucket 4 would need 1972 pixels a side. The shape
        // is then drawn straight at the true scale.
        if (px > 1600) {
            cr->save();
            cr->translate(f.centre.x, f.centre.y);
            paintFolderShape(cr, f, sky, scale);
            cr->restore();
            return;
        }
        // The key names what the picture depends on; an input added to paintFolderShape has to be
        // added here too, or old pictures would be shown for it.
        const std::string key = std::to_string(f.id) + ":" + std::to_string(f.radius) + ":" +
                                std::to_string(f.colour) + ":" + std::to_string(f.fresh) + ":" +
                                std::to_string(bucket) + ":" + std::to_string(toTenth(sky));
        auto picture = in.sprites.picture(key, px, px, [&](const auto& g) {
            // Puts the origin in the middle at bucket pixels per unit, so the strokes come out in
            // picture pixels.
            g->translate(px / 2.0, px / 2.0);
            g->scale(bucket, bucket);
            paintFolderShape(g, f, sky, bucket, px);
        });
        cr->save();
        cr->translate(f.centre.x - extent, f.centre.y - extent);
        // Maps the picture onto exactly 2 * extent world units, which also cancels the rounding up
        // of px.
        cr->scale(2 * extent / px, 2 * extent / px);
        cr->set_source(picture, 0, 0);
        cr->paint();
        cr->restore();
    }

    void star(const FieldCandidate& c, bool iconMode) {
        const auto& star = geo.stars[c.star];
        const auto& n = *star.node;
        const Point p = c.position;
        const double v = c.visibility;
        // With nothing selected the optional is empty and equals no id.
        const bool selected = in.model.selectedId() == n.id;
        const Argb age = spectralAgeColor(n.updatedAt, in.now);
        // A selected star ignores its own brightness and gets a core of at least 3, so that a
        // faint one still stands out.
        const double a = (selected ? 1.0 : star.brightness) * v;
        const double core = selected ? std::max(star.core, 3.0) : star.core;
        const double s = iconMode ? iconSize(star.words, scale) : 0;
        if (iconMode) {
            // Icon sizes are in pixels and turned into world units for placing; the glow goes
            // first so the icon lies on top.
            in.sprites.glow(cr, p.x, p.y, 0.85 * s / scale, age, selected ? 0.34 * v : 0.22 * a);
            Argb colour = age;
            if (auto accent = kindAccentColor(n, in.colors)) {
                colour = design::lerpColor(age, *accent, accentBlend(scale));
            }
            in.sprites.drawIcon(cr, kindIcon(n).value_or(StarIcon::circle), p.x, p.y, s / scale,
                                withOpacity(colour, selected ? v : a), s);
        } else {
            in.sprites.dot(cr, p.x, p.y, core * dotBoost(scale) / scale, age,
                           selected ? 0.42 * v : 0.26 * a, selected ? v : a, a);
        }
        // The ring is 9 pixels in radius around a dot, or 0.78 of the icon's size around an icon.
        if (selected) {
            cr->arc(p.x, p.y, (iconMode ? 0.78 * s : 9) / scale, 0, 2 * M_PI);
            cr->set_line_width(0.8 / scale);
            dc::setColor(cr, withOpacity(palette::text, 0.7 * v));
            cr->stroke();
        }
    }
};

}  // namespace

void paintField(const Cairo::RefPtr<Cairo::Context>& cr, const PaintInputs& in) {
    const auto& model = in.model;
    const double scale = std::clamp(model.camera().scale, kMinScale, 18.0);
    const Rect visible = model.camera().visible(in.view);
    const Rect area = in.area.value_or(visible);
    const auto* scene = model.scene().get();
    const double t = model.sceneTime();
    const double sky = scene ? scene->skyLevelAt(t) : 1.0;
    // This may rebuild the geometry, so it has to run before anything below reads stars, folders
    // or links.
    const FieldFrame& frame = planField(cr, in, scale);
    const auto& geo = in.sprites.fieldCache().geometry;

    // Dust: seeded per 600-unit tile, the same at every visit. Dots wholly outside the drawn
    // area are skipped (the clip would drop them).
    const auto i0 = static_cast<std::int64_t>(std::floor(area.left / 600));
    const auto i1 = static_cast<std::int64_t>(std::ceil(area.right / 600));
    const auto j0 = static_cast<std::int64_t>(std::floor(area.top / 600));
    const auto j1 = static_cast<std::int64_t>(std::ceil(area.bottom / 600));
    const Rect dustArea = area.inflate(1 / scale);
    // Zoomed far out the tiles would run into many thousands, so from 4000 on the dust is left out
    // altogether.
    if ((i1 - i0 + 1) * (j1 - j0 + 1) < 4000) {
        for (auto i = i0; i <= i1; ++i) {
            for (auto j = j0; j <= j1; ++j) {
                SeededRandom rng(static_cast<std::uint64_t>((i * 73856093) ^ (j * 19349663)));
                for (int k = 0; k < 7; ++k) {
                    // All four numbers are drawn before the dot is tested, and in separate
                    // statements to fix their order. Skipping a dot therefore never shifts the
                    // ones after it, and strips match a full paint.
                    const double u1 = rng.next();
                    const double u2 = rng.next();
                    const double u3 = rng.next();
                    const double u4 = rng.next();
                    const Point p{(static_cast<double>(i) + u1) * 600,
                                  (static_cast<double>(j) + u2) * 600};
                    const double r = (0.35 + 0.45 * u3) / scale;
                    if (Rect{p.x - r, p.y - r, p.x + r, p.y + r}.overlaps(dustArea)) {
                        // Dust dims with the sky but does not vanish: at level 0 it keeps 0.55 of
                        // its strength.
                        circle(
                            cr, p, r,
                            withOpacity(palette::text, (0.07 + 0.12 * u4) * (0.55 + 0.45 * sky)));
                    }
                }
            }
        }
    }

    FieldDraw draw{cr, in, frame, geo, scale, area.inflate(2 / scale)};
    if (sky > 0.004) {
        // The planning uses the same threshold; below it no folder is marked shown and no name is
        // placed.
        for (std::size_t i = 0; i < geo.folders.size(); ++i) {
            if (frame.folderShown[i]) {
                draw.folder(geo.folders[i], area, sky);
                draw.label(frame.folderLabels[i]);
            }
        }
        if (geo.hasUnfiled) {
            const auto& layout = model.layout();
            const Point c = layout.ringCentre();
            const double rx = layout.ringRadiusX();
            const double ry = layout.ringRadiusY();
            if (Rect{c.x - rx, c.y - ry, c.x + rx, c.y + ry}.inflate(0.3 * ry).overlaps(area)) {
                const double alpha = hazeAlpha(geo.unfiledFresh) * 0.3 * sky;
                // A soft band: widening strokes at falling opacity stand in for a blur of
                // sigma 0.07 ry, which would cost a full-screen pass on every field paint.
                cr->save();
                cr->translate(c.x, c.y);
                // Turns the circle of radius ry into an ellipse of rx by ry. The strokes are made
                // under this scale too, so the band is rx / ry times as wide at its sides. The
                // radius ry must not be zero.
                cr->scale(rx / ry, 1);
                for (int k = 0; k < 5; ++k) {
                    cr->arc(0, 0, ry, 0, 2 * M_PI);
                    // Widths run from 0.1 to 0.38 ry while the opacity factor falls from 0.45 to
                    // 0.13, so the middle, covered by all five, is the strongest.
                    cr->set_line_width(0.1 * ry + k * 0.07 * ry);
                    dc::setColor(cr, withOpacity(palette::clusterBlue, alpha * (0.45 - 0.08 * k)));
                    cr->stroke();
                }
                cr->restore();
            }
            draw.label(frame.beltLabel);
        }
    }

    if (!model.selectedId() && sky > 0.004) {
        dc::setColor(cr, withOpacity(palette::text, 0.16 * sky));
        cr->set_line_width(0.55 / scale);
        for (const auto& e : geo.edges) {
            // Links run between home positions, so one whose star the scene is moving would end at
            // an empty place.
            if ((scene && (scene->hasTrack(e.from) || scene->hasTrack(e.to))) ||
                !e.box.overlaps(area)) {
                continue;
            }
            cr->move_to(e.a.x, e.a.y);
            cr->line_to(e.b.x, e.b.y);
        }
        // One stroke for the whole path: crossing links do not add up to brighter spots.
        cr->stroke();
    }

    // Must stay the same threshold as in planField, which offsets titles by the icon or dot size.
    const bool iconMode = scale >= 1.4;
    const Rect starDrawn = area.inflate(80 / scale);
    for (const auto& c : frame.stars) {
        if (starDrawn.contains(c.position)) {
            draw.star(c, iconMode);
        }
        // Tested apart from the star, since a title can reach into a strip that its star lies
        // outside of.
        draw.label(c.label);
    }
}

}  // namespace kestrova::constellation
