#include "features/constellation_graph/widgets/field_raster.h"

#include <cmath>
#include <vector>

#include "features/constellation_graph/widgets/map_painters.h"

namespace kestrova::constellation {

namespace {

bool whole(double v) {
    return std::abs(v - std::round(v)) < 1e-6;
}

Cairo::RefPtr<Cairo::ImageSurface> surfaceFor(const FieldRasterKey& key) {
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
    auto next = surfaceFor(key);
    auto cr = Cairo::Context::create(next);
    if (!shift) {
        cr->rectangle(0, 0, view.width, view.height);
        cr->clip();
        applyCamera(cr, key.camera);
        paint(cr, std::nullopt);
        ++fullPaints_;
    } else {
        cr->set_source(image_, dx, dy);
        cr->paint();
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
    image_ = next;
    key_ = key;
    return image_;
}

}  // namespace kestrova::constellation
