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
    if (spare && cairo_surface_get_reference_count(spare->cobj()) == 1 &&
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

}  // namespace

Cairo::RefPtr<Cairo::ImageSurface> FieldRaster::image(const FieldRasterKey& key, Size view,
                                                      const Painter& paint) {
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
    if (!shift) {
        cr->set_operator(Cairo::OPERATOR_CLEAR);
        cr->paint();
        cr->set_operator(Cairo::OPERATOR_OVER);
        cr->rectangle(0, 0, view.width, view.height);
        cr->clip();
        applyCamera(cr, key.camera);
        paint(cr, std::nullopt);
        ++fullPaints_;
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
        for (const Rect& strip : strips) {
            cr->save();
            cr->rectangle(strip.left, strip.top, strip.width(), strip.height());
            cr->clip();
            applyCamera(cr, key.camera);
            paint(cr, Rect::fromPoints(key.camera.toWorld({strip.left, strip.top}),
                                       key.camera.toWorld({strip.right, strip.bottom})));
            cr->restore();
        }
        ++shiftedPaints_;
    }
    next->flush();
    spare_ = image_;
    image_ = next;
    key_ = key;
    return image_;
}

}  // namespace kestrova::constellation
