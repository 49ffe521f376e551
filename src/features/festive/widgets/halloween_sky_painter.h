// The Halloween sky drawn inside the star map's canvas, in scene coordinates under the map's own
// camera: the red moon crossing the top, crackling links within a folder, the ghosts of archived
// notes and the pumpkin of stars. Sizes are divided by the zoom so they keep their screen size.
// The map owns the camera, the clock and the taps; this only paints what it is handed.
#pragma once

#include <cairomm/context.h>

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "features/festive/halloween_sky.h"

namespace kestrova::festive {

struct HalloweenSkyInputs {
    SkyCamera camera;
    double clockSeconds = 0;  // the map's clock, 0..3600 and over again
    double viewWidth = 0, viewHeight = 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> links;
    std::map<std::int64_t, std::optional<std::int64_t>> folderOfNote;  // the notes in the graph
    std::map<std::int64_t, SkyPoint> nodePositions;
    bool ghostsActive = false;  // Halloween at its peak: moon, crackles and ghosts
    std::vector<PlacedGhost> ghosts;
    double pumpkinValue = 0;  // the 6 s controller, 0..1
    std::vector<SkyPoint> anchors;
};

// Paints with the context already in scene coordinates (the map's camera applied).
void paintHalloweenSky(const Cairo::RefPtr<Cairo::Context>& cr, const HalloweenSkyInputs& in);

}  // namespace kestrova::festive
