// The star map's layers, bottom to top: the still field (dust, folders, belt, links, stars and
// titles), the moving light signals with their cards, and focus mode. Each paints in world units
// on a context that already carries the camera.
#pragma once

#include <cairomm/context.h>
#include <cairomm/region.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "design/theme/app_semantic_colors.h"
#include "features/constellation_graph/logic/map_model.h"
#include "features/constellation_graph/widgets/star_sprites.h"

namespace kestrova::constellation {

struct PaintInputs {
    const ConstellationMapModel& model;
    StarSprites& sprites;
    const design::AppSemanticColors& colors;
    const std::map<std::int64_t, std::string>& folderNames;
    DateTime now;
    Size view;
    bool labels = true;
    bool animated = true;
    // The world rectangle to draw (the strips a pan exposed); everything is still decided over
    // the whole view, so the result matches a full paint there.
    std::optional<Rect> area = std::nullopt;
};

// The camera applied to `cr`, with the scale the painters use (clamped to 0.05..24).
double applyCamera(const Cairo::RefPtr<Cairo::Context>& cr, const MapCamera& camera);

void paintField(const Cairo::RefPtr<Cairo::Context>& cr, const PaintInputs& in);
void paintSignals(const Cairo::RefPtr<Cairo::Context>& cr, const PaintInputs& in);
// The clock value up to which the light signals and their cards keep the picture they show at
// the model's present clock (the present clock while one moves): the map's clock may rest until
// then. Past 3600 the clock wraps.
double signalsStillUntil(const ConstellationMapModel& model);
// A part of what the light signals paint at a clock: where, in world units, and what, as a
// pixel can show it. Two pieces alike paint alike.
struct SignalPiece {
    Rect area;
    std::array<std::int64_t, 6> key{};
    friend bool operator<(const SignalPiece& a, const SignalPiece& b) {
        return std::tie(a.key, a.area.left, a.area.top, a.area.right, a.area.bottom) <
               std::tie(b.key, b.area.left, b.area.top, b.area.right, b.area.bottom);
    }
};
// What the light signals paint at the model's clock (empty: nothing), or none when they may
// paint anywhere in the view.
std::optional<std::vector<SignalPiece>> signalPieces(const ConstellationMapModel& model);
// Where a picture of the signals' `after` pieces differs from one of their `before` pieces.
std::vector<Rect> changedSignalAreas(std::vector<SignalPiece> before,
                                     std::vector<SignalPiece> after);
// World rectangles as the view's pixels they touch, antialiased edges included.
Cairo::RefPtr<Cairo::Region> screenRegion(const std::vector<Rect>& world, const MapCamera& camera);
void paintFocus(const Cairo::RefPtr<Cairo::Context>& cr, const PaintInputs& in,
                std::vector<std::pair<std::int64_t, Rect>>& labelAreas);

}  // namespace kestrova::constellation
