// The field painter's decisions for one camera, made over the whole view: which stars are in
// reach and which labels win their places. Every strip of one pan step reuses them, so a strip
// draws only what lies in it and still matches a full paint.
#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "features/constellation_graph/widgets/field_cache.h"
#include "features/constellation_graph/widgets/map_painters.h"

namespace kestrova::constellation {

// `scale` is the painters' clamped zoom. The result lives in the sprites' field cache.
const FieldFrame& planField(const Cairo::RefPtr<Cairo::Context>& cr, const PaintInputs& in,
                            double scale);

// Label opacities move in tenths, so fades reuse a handful of layouts.
inline double toTenth(double v) {
    return std::round(v * 10) / 10;
}

// After the strips of a pan from `from` were painted: the world rectangles the new decisions
// draw differently outside them, or none when they cannot be compared (paint everything).
std::optional<std::vector<Rect>> fieldChangedSince(StarSprites& sprites, const MapCamera& from);

LabelStyle fieldLabelStyle(double size);
std::string labelCacheKey(const std::string& key, const std::string& text, Argb colour,
                          double size);

}  // namespace kestrova::constellation
