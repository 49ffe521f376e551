// The star map's camera rules: fitting, the free area of focus mode, where the chrome goes,
// the camera of a found note, and the overview's hit test.
#pragma once

#include <cstdint>
#include <optional>

#include "features/constellation_graph/logic/constellation_layout.h"
#include "features/constellation_graph/logic/focus_model.h"
#include "features/constellation_graph/logic/map_camera.h"
#include "notes/logic/notes_graph.h"

namespace kestrova::constellation {

struct Insets {
    double left = 0, top = 0, right = 0, bottom = 0;
};

// Camera framing every star of the snapshot; none without nodes.
std::optional<MapCamera> fitCamera(const notes::GraphSnapshot& snapshot,
                                   const ConstellationLayout& layout, Size size, double zoom = 1);
bool chromeIsWide(Size size, double leadingInset, const Insets& safe = {});
Insets focusInsets(Size size, bool chromeWide, const Insets& safe = {});
Size focusArea(Size size, const Insets& insets);
MapCamera focusCamera(const ConstellationFocus& focus, const Insets& insets, Size area);
// The camera that shows a found note: scale 3, the note at (w/2, max(100, (h - 150)/2)).
MapCamera foundCamera(Point note, Size size);
// The nearest star closer than 24 screen pixels, in node order (a later one only when nearer).
std::optional<std::int64_t> starAt(const notes::GraphSnapshot& snapshot,
                                   const ConstellationLayout& layout, Point world, double scale);
// The world canvas taps count on: up to the largest position + 500, at least 1800 × 1400.
Size canvasSize(const ConstellationLayout& layout);

}  // namespace kestrova::constellation
