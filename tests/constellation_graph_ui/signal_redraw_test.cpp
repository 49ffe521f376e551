// A frame of the map's clock redraws only the areas where the light signals' picture changed:
// whatever one frame paints otherwise than the frame before lies inside them, so the kept sky
// under the rest shows what a whole redraw would.
#include <cairomm/surface.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "constellation_graph_ui/map_fixture.h"
#include "design/widgets/theme_runtime.h"
#include "features/constellation_graph/widgets/map_painters.h"

namespace kestrova::constellation::testing {
namespace {

using Picture = Cairo::RefPtr<Cairo::ImageSurface>;

// The signals alone at `clock`, as the canvas paints them over the sky.
Picture signalsAt(ConstellationMap& map, double clock, DateTime now) {
    auto& model = map.model();
    model.setClock(clock);
    const Size view = model.viewSize();
    auto image = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, static_cast<int>(view.width),
                                             static_cast<int>(view.height));
    auto cr = Cairo::Context::create(image);
    applyCamera(cr, model.camera());
    const std::map<std::int64_t, std::string> names;
    PaintInputs in{model,
                   map.canvas().sprites(),
                   design::ThemeRuntime::instance().drawn().semantic,
                   names,
                   now,
                   view};
    paintSignals(cr, in);
    image->flush();
    return image;
}

// The first pixel outside `redrawn` that differs between the pictures by more than the pieces
// over it may round to (an opacity kept to its 255th shows a step at most, on what lies under it
// as well), as "x,y", or empty.
std::string changedOutside(const Picture& a, const Picture& b,
                           const Cairo::RefPtr<Cairo::Region>& redrawn,
                           const std::vector<SignalPiece>& pieces, const MapCamera& camera) {
    std::vector<Cairo::RefPtr<Cairo::Region>> areas;
    for (const SignalPiece& piece : pieces) {
        areas.push_back(screenRegion({piece.area}, camera));
    }
    const int stride = a->get_stride();
    for (int y = 0; y < a->get_height(); ++y) {
        for (int x = 0; x < a->get_width(); ++x) {
            const unsigned char* pa = a->get_data() + y * stride + x * 4;
            const unsigned char* pb = b->get_data() + y * stride + x * 4;
            int most = 0;
            for (int c = 0; c < 4; ++c) {
                most = std::max(most, std::abs(pa[c] - pb[c]));
            }
            if (most == 0 || redrawn->contains_point(x, y)) {
                continue;
            }
            const auto over = std::count_if(areas.begin(), areas.end(), [&](const auto& area) {
                return area->contains_point(x, y);
            });
            if (most > 1 + 2 * over) {
                return std::to_string(x) + "," + std::to_string(y);
            }
        }
    }
    return {};
}

TEST_F(MapUiTest, AFrameOfTheClockRedrawsWhereverTheSignalsPictureChanged) {
    auto& map = show(900, 600);
    auto& model = map.model();
    ASSERT_FALSE(model.ambientSignals().empty());
    const DateTime now = DateTime::now();
    constexpr double kFrame = 1.0 / 60;
    // An ambient burst from its start (heads travelling, stars flaring, lines fading) into the
    // next; then the same with a selected star's held signal spreading over it.
    for (const bool held : {false, true}) {
        if (held) {
            model.select(1, 70);
            ASSERT_FALSE(model.signalHops().empty());
        }
        double clock = 69.95;
        Picture before = signalsAt(map, clock, now);
        auto shown = signalPieces(model);
        ASSERT_TRUE(shown.has_value());
        int drawing = 0;
        int still = 0;
        for (; clock < 77.5; clock += kFrame) {
            const Picture after = signalsAt(map, clock + kFrame, now);
            const auto pieces = signalPieces(model);
            ASSERT_TRUE(pieces.has_value());
            const auto changed = changedSignalAreas(*shown, *pieces);
            (changed.empty() ? still : drawing)++;
            const std::string at = changedOutside(
                before, after, screenRegion(changed, model.camera()), *pieces, model.camera());
            ASSERT_EQ(at, "") << "changed outside the redrawn areas at clock " << clock + kFrame
                              << (held ? " with a held signal" : "");
            before = after;
            shown = pieces;
        }
        EXPECT_GT(drawing, 0);
        // The slow fades' frames that a pixel cannot tell apart draw nothing.
        EXPECT_GT(still, 0);
    }
}

}  // namespace
}  // namespace kestrova::constellation::testing
