// The cached picture of the still field at device resolution. It is painted afresh only when
// something the field shows changed; on a pure pan by whole device pixels the held picture is
// shifted and only the strips the pan exposed are painted.
#pragma once

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "features/constellation_graph/logic/map_camera.h"

namespace kestrova::constellation {

struct FieldRasterKey {
    MapCamera camera;
    double transition = -1;
    int width = 0, height = 0, ratio = 0;
    const void* snapshot = nullptr;
    const void* scene = nullptr;
    std::optional<std::int64_t> selected;
    int revision = 0;
    bool operator==(const FieldRasterKey&) const = default;
};

class FieldRaster {
  public:
    // `paint` draws on a context already clipped and carrying the camera; `area` is the world
    // rectangle to draw, none for the whole view.
    using Painter =
        std::function<void(const Cairo::RefPtr<Cairo::Context>&, std::optional<Rect> area)>;

    // After a pan from `from`, the world rectangles beyond the exposed strips that the painter
    // now draws differently; none when it cannot tell, and the view is painted afresh.
    using ChangedAreas = std::function<std::optional<std::vector<Rect>>(const MapCamera& from)>;

    // None for a view without size.
    Cairo::RefPtr<Cairo::ImageSurface> image(const FieldRasterKey& key, Size view,
                                             const Painter& paint,
                                             const ChangedAreas& changed = {});
    void dispose() {
        image_.clear();
        spare_.clear();
    }
    int fullPaints() const { return fullPaints_; }
    int shiftedPaints() const { return shiftedPaints_; }
    bool shiftOnPan = true;

  private:
    Cairo::RefPtr<Cairo::ImageSurface> image_;
    Cairo::RefPtr<Cairo::ImageSurface> spare_;
    FieldRasterKey key_;
    int fullPaints_ = 0;
    int shiftedPaints_ = 0;
};

}  // namespace kestrova::constellation
