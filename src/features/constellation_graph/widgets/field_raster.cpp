#include "features/constellation_graph/widgets/field_raster.h"

#include <cmath>
#include <utility>
#include <vector>

#include "features/constellation_graph/widgets/map_painters.h"

namespace kestrova::constellation {

namespace {

bool whole(double v) {
    return std::abs(v - std::round(v)) < 1e-6;
}

Cairo::RefPtr<Cairo::ImageSurface> surfaceFor(const FieldRasterKey& key,
                                              Cairo::RefPtr<Cairo::ImageSurface>& spare) {
    // The picture before the last one is painted over when nobody else still holds it: a
    // fresh 1920 x 1080 surface per pan step costs as much as a blit.
    // Both counts: the C++ handles' own and cairo's (a pattern or a wrapper elsewhere).
    if (spare && *spare.refcount_() == 1 && cairo_surface_get_reference_count(spare->cobj()) == 1 &&
        spare->get_width() == key.width && spare->get_height() == key.height) {
        double sx = 0;
        double sy = 0;
        cairo_surface_get_device_scale(spare->cobj(), &sx, &sy);
        if (sx == key.ratio && sy == key.ratio) {
            return std::exchange(spare, {});
        }
    }
    spare.clear();
    auto s = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, key.width, key.height);
    cairo_surface_set_device_scale(s->cobj(), key.ratio, key.ratio);
    return s;
}

// World rectangles as screen rectangles on whole device pixels inside the view, those that meet
// or nearly meet merged, so each is painted once.
std::vector<Rect> screenAreas(const std::vector<Rect>& world, const MapCamera& camera, Size view,
                              int ratio) {
    std::vector<Rect> out;
    const Rect bounds{0, 0, view.width, view.height};
    for (const Rect& w : world) {
        Rect s = Rect::fromPoints(camera.toScreen({w.left, w.top}),
                                  camera.toScreen({w.right, w.bottom}));
        s = {std::floor(std::max(s.left, 0.0) * ratio) / ratio,
             std::floor(std::max(s.top, 0.0) * ratio) / ratio,
             std::ceil(std::min(s.right, view.width) * ratio) / ratio,
             std::ceil(std::min(s.bottom, view.height) * ratio) / ratio};
        if (s.overlaps(bounds) && s.width() > 0 && s.height() > 0) {
            out.push_back(s);
        }
    }
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < out.size() && !merged; ++i) {
            for (std::size_t j = i + 1; j < out.size(); ++j) {
                if (out[i].inflate(16).overlaps(out[j])) {
                    out[i] = out[i].unite(out[j]);
                    out.erase(out.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
            }
        }
    }
    return out;
}

}  // namespace

Cairo::RefPtr<Cairo::ImageSurface> FieldRaster::image(const FieldRasterKey& key, Size view,
                                                      const Painter& paint,
                                                      const ChangedAreas& changed) {
    if (view.isEmpty()) {
        return {};
    }
    if (image_ && key == key_) {
        return image_;
    }
    FieldRasterKey panned = key_;
    panned.camera.tx = key.camera.tx;
    panned.camera.ty = key.camera.ty;
    const double dx = key.camera.tx - key_.camera.tx;
    const double dy = key.camera.ty - key_.camera.ty;
    const bool shift = shiftOnPan && image_ && panned == key && whole(dx * key.ratio) &&
                       whole(dy * key.ratio) && std::abs(dx) < view.width &&
                       std::abs(dy) < view.height;
    auto next = surfaceFor(key, spare_);
    auto cr = Cairo::Context::create(next);
    auto paintAll = [&] {
        cr->save();
        cr->set_operator(Cairo::OPERATOR_CLEAR);
        cr->paint();
        cr->restore();
        cr->save();
        cr->rectangle(0, 0, view.width, view.height);
        cr->clip();
        applyCamera(cr, key.camera);
        paint(cr, std::nullopt);
        cr->restore();
        ++fullPaints_;
    };
    // Paints the screen rectangles afresh, each cleared first.
    auto paintAreas = [&](const std::vector<Rect>& areas) {
        for (const Rect& a : areas) {
            cr->save();
            cr->rectangle(a.left, a.top, a.width(), a.height());
            cr->clip();
            cr->set_operator(Cairo::OPERATOR_CLEAR);
            cr->paint();
            cr->set_operator(Cairo::OPERATOR_OVER);
            applyCamera(cr, key.camera);
            paint(cr, Rect::fromPoints(key.camera.toWorld({a.left, a.top}),
                                       key.camera.toWorld({a.right, a.bottom})));
            cr->restore();
        }
    };
    if (!shift) {
        paintAll();
    } else {
        // Copied, not blended: what the held picture does not cover becomes clear.
        cr->set_operator(Cairo::OPERATOR_SOURCE);
        cr->set_source(image_, dx, dy);
        cr->paint();
        cr->set_operator(Cairo::OPERATOR_OVER);
        // The exposed strips, in screen units: a column on one side, a row on the other.
        std::vector<Rect> strips;
        if (dx > 0) {
            strips.push_back({0, 0, dx, view.height});
        } else if (dx < 0) {
            strips.push_back({view.width + dx, 0, view.width, view.height});
        }
        if (dy > 0) {
            strips.push_back({0, 0, view.width, dy});
        } else if (dy < 0) {
            strips.push_back({0, view.height + dy, view.width, view.height});
        }
        paintAreas(strips);
        // What the new camera decides differently over the whole view (labels won or lost at
        // its edges) is painted afresh too, so the picture stays that of a full paint.
        if (changed) {
            if (auto areas = changed(key_.camera)) {
                paintAreas(screenAreas(*areas, key.camera, view, key.ratio));
                ++shiftedPaints_;
            } else {
                paintAll();
            }
        } else {
            ++shiftedPaints_;
        }
    }
    next->flush();
    spare_ = image_;
    image_ = next;
    key_ = key;
    return image_;
}

}  // namespace kestrova::constellation
