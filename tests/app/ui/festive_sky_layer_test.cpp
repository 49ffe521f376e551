// The star map's Halloween sky as the map's layer: when it draws, when the pumpkin shows, and
// what a tap near a ghost does (its "Restore", and the error when that fails).
#include "app/ui/festive_sky_layer.h"

#include <gtest/gtest.h>

#include <cairomm/surface.h>

#include "core/async/manual_timer_source.h"

namespace kestrova::app {
namespace {

// A hand-driven world for the layer: date, ghosts, clocks and outcomes are plain fields that a
// test changes between calls. The layer's callbacks capture this object, so it must outlive its
// layers and stay at the same address.
struct Sky {
    festive::Festive festive;
    festive::FestiveDateTime now{2026, 10, 31, 21, 0};
    std::vector<festive::HalloweenGhost> ghosts{{5, 1, "Old plan"}, {6, std::nullopt, ""}};
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    // Shared by the layers made from one Sky, so a second layer knows that the pumpkin has already
    // risen this evening.
    std::shared_ptr<festive::PumpkinShowRecord> shows =
        std::make_shared<festive::PumpkinShowRecord>();
    // The animation clock. It is separate from the calendar time and from the timers: moving one
    // does not move the others.
    std::int64_t micros = 1'000'000;
    bool restoreWorks = true;
    std::vector<std::string> toasts, errors;
    std::function<void()> pressRestore;
    std::vector<std::int64_t> restored;

    notes::GraphSnapshot snapshot;
    constellation::ConstellationLayout layout;

    Sky() {
        festive.eventId = "halloween";
        festive.phase = festive::FestivePhase::day;
        std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>> placed;
        for (std::int64_t id = 1; id <= 8; ++id) {
            notes::GraphNode n;
            n.id = id;
            n.riverId = id <= 4 ? std::optional<std::int64_t>(1) : std::nullopt;
            // Stored before the node is appended, so the size is the index the node is about to
            // get: id 1 maps to 0 and id 8 to 7.
            snapshot.indexById[id] = snapshot.nodes.size();
            snapshot.nodes.push_back(n);
            placed.emplace_back(id, n.riverId);
        }
        snapshot.edges = {{1, 2}, {2, 3}, {5, 6}};
        layout.update(placed);
    }

    std::unique_ptr<FestiveSkyLayer> layer(bool passive = false) {
        FestiveSkyDeps deps;
        deps.festive = [this] { return festive; };
        deps.clock = [this] { return now; };
        deps.ghosts = [this] { return ghosts; };
        deps.pumpkinShows = shows;
        deps.timers = timers;
        deps.reducedMotion = [] { return false; };
        deps.monotonicMicros = [this] { return micros; };
        deps.taps.showToast = [this](std::string text, std::string action,
                                     std::function<void()> onAction) {
            toasts.push_back(text + " [" + action + "]");
            // Kept instead of run, so a test decides when the button is pressed and can press it
            // more than once.
            pressRestore = std::move(onAction);
        };
        deps.taps.restore = [this](std::int64_t id, std::function<void(bool)> done) {
            restored.push_back(id);
            // Answers at once, so the outcome can be checked directly after the press.
            done(restoreWorks);
        };
        deps.taps.showError = [this](std::string text) { errors.push_back(std::move(text)); };
        return std::make_unique<FestiveSkyLayer>(std::move(deps), passive);
    }

    // Paints into an image of 800 by 600 with the map's origin at its centre by default. A map
    // point x lands at tx + scale * x: with scale 2, x = 10 is drawn at 420. Ghost positions are
    // read only after such a paint.
    void paint(FestiveSkyLayer& sky, constellation::MapCamera camera = {1, 400, 300}) {
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 800, 600);
        auto cr = Cairo::Context::create(surface);
        cr->translate(camera.tx, camera.ty);
        cr->scale(camera.scale, camera.scale);
        sky.paint(cr, {snapshot, layout, camera, 12.5, {800, 600}});
    }
};

TEST(FestiveSkyLayer, DrawsOnlyInHalloweenAndRaisesThePumpkinOnceAnEvening) {
    Sky s;
    auto sky = s.layer();
    EXPECT_TRUE(sky->active());
    s.paint(*sky);
    EXPECT_EQ(sky->placedGhosts().size(), 2u);
    s.micros += 3'000'000;  // half of the pumpkin's 6 s
    EXPECT_NEAR(sky->pumpkinValue(), 0.5, 1e-9);
    s.paint(*sky);
    // Now 6.1 s after the first paint, just past the end of the 6 s rise.
    s.micros += 3'100'000;
    EXPECT_EQ(sky->pumpkinValue(), 0);  // back at rest

    // Opened again the same evening: no second pumpkin.
    auto again = s.layer();
    // A new layer with the same show record; a second later its pumpkin must still be at rest.
    s.paint(*again);
    s.micros += 1'000'000;
    EXPECT_EQ(again->pumpkinValue(), 0);

    // 1 November: no layer at all.
    s.festive = festive::Festive{};
    EXPECT_FALSE(s.layer()->active());
}

// Starts at 17:59 on 20 October in the peak phase, where neither the first paint nor the minute up
// to 18:00 may raise the pumpkin.
TEST(FestiveSkyLayer, ThePumpkinWaitsForSixInTheEveningOrTheMidnightIntoHalloween) {
    Sky s;
    s.festive.phase = festive::FestivePhase::peak;
    s.now = {2026, 10, 20, 17, 59};
    auto sky = s.layer();
    s.paint(*sky);
    s.micros += 1'000'000;
    EXPECT_EQ(sky->pumpkinValue(), 0);
    // Left open across midnight, it rises for the 21st.
    s.timers->advance(std::chrono::minutes(1));
    s.micros += 500'000;
    EXPECT_EQ(sky->pumpkinValue(), 0);
    // Together with the minute before, this reaches 00:00 on the 21st. The calendar field stays at
    // 17:59 on the 20th, so the day recorded below cannot simply be read from it.
    s.timers->advance(std::chrono::hours(6));
    s.micros += 1'000'000;
    EXPECT_GT(sky->pumpkinValue(), 0);
    ASSERT_TRUE(s.shows->lastShow);
    EXPECT_EQ(s.shows->lastShow->day, 21u);
}

// The reach of a ghost is measured on screen, so the distances are divided by the zoom: at zoom 2,
// 27 points are 13.5 map units and miss, while 25 points are 12.5 and hit.
TEST(FestiveSkyLayer, ATapNearAGhostOffersRestoreAndAFailedRestoreSaysSo) {
    Sky s;
    auto sky = s.layer();
    const double zoom = 2;
    s.paint(*sky, {zoom, 400, 300});
    ASSERT_EQ(sky->placedGhosts().size(), 2u);
    const festive::SkyPoint at = sky->placedGhosts()[0].at;
    // 27 screen points away falls through to the map; 25 is the ghost's.
    EXPECT_FALSE(sky->handleTap({at.x + 27 / zoom, at.y}, zoom));
    EXPECT_TRUE(s.toasts.empty());
    EXPECT_TRUE(sky->handleTap({at.x + 25 / zoom, at.y}, zoom));
    ASSERT_EQ(s.toasts.size(), 1u);
    EXPECT_EQ(s.toasts[0], "The ghost of \u201cOld plan\u201d \u00b7 archived [Restore]");
    EXPECT_TRUE(s.restored.empty());  // nothing until "Restore" is pressed

    s.pressRestore();
    EXPECT_EQ(s.restored, std::vector<std::int64_t>{5});
    EXPECT_TRUE(s.errors.empty());

    // The same stored button is pressed again, this time with a restore that reports failure,
    // which must produce exactly one error.
    s.restoreWorks = false;
    s.pressRestore();
    ASSERT_EQ(s.errors.size(), 1u);
    EXPECT_EQ(s.errors[0], festive::kGhostRestoreFailed);

    // The untitled ghost, and the passive backdrop that never takes taps.
    const festive::SkyPoint untitled = sky->placedGhosts()[1].at;
    EXPECT_TRUE(sky->handleTap({untitled.x, untitled.y}, zoom));
    EXPECT_EQ(s.toasts.back(), "The ghost of an untitled note \u00b7 archived [Restore]");
    // The same ghosts under the same camera, but passive: a tap at the first ghost's spot must be
    // left unhandled.
    auto backdrop = s.layer(true);
    s.paint(*backdrop, {zoom, 400, 300});
    EXPECT_FALSE(backdrop->handleTap({at.x, at.y}, zoom));
}

}  // namespace
}  // namespace kestrova::app
