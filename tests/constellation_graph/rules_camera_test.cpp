/*
 * Checks the camera maths, star styling rules, camera persistence, map fitting and expand
 * transition without opening a window. Most tests feed fixed numbers to functions and compare
 * results with hand-worked values, so a changed constant in the rules shows up here. The store
 * tests put an in-memory preference object behind the store and move a manual timer by hand, which
 * makes write times exact. Each test builds its own inputs, so order between tests does not
 * matter.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "constellation_graph/graph_fixture.h"
#include "core/async/manual_timer_source.h"
#include "features/constellation_graph/logic/camera_store.h"
#include "features/constellation_graph/logic/expand_transition.h"
#include "features/constellation_graph/logic/map_camera.h"
#include "features/constellation_graph/logic/map_rules.h"
#include "features/constellation_graph/logic/star_rules.h"

namespace kestrova::constellation {
namespace {

// One day in microseconds, the unit of DateTime::epochMicros, so at(n * kDay) lies n whole days
// after the epoch.
constexpr std::int64_t kDay = 86'400'000'000;

DateTime at(std::int64_t micros) {
    return DateTime{micros, true};
}

TEST(CameraHelpers, InterpolationRunsTheScaleInLogSpace) {
    const Size view{1000, 800};
    const MapCamera a = cameraLookingAt({100, 100}, {500, 400}, 0.1);
    const MapCamera b = cameraLookingAt({900, 300}, {500, 400}, 10);
    // Halfway in log space is the geometric mean: sqrt(0.1 * 10) = 1. A linear blend would give
    // 5.05. The focal point does move linearly: x is (100 + 900) / 2 = 500 and y is (100 + 300) /
    // 2 = 200.
    EXPECT_NEAR(interpolateCamera(a, b, view, 0.5).scale, 1.0, 1e-12);
    const Point mid = cameraFocalPoint(interpolateCamera(a, b, view, 0.5), view);
    EXPECT_NEAR(mid.x, 500, 1e-9);
    EXPECT_NEAR(mid.y, 200, 1e-9);
    for (double t : {0.0, 1.0}) {
        const auto c = interpolateCamera(a, b, view, t);
        const auto& e = t == 0 ? a : b;
        EXPECT_NEAR(c.scale, e.scale, 1e-12);
        EXPECT_NEAR(cameraFocalPoint(c, view).x, cameraFocalPoint(e, view).x, 1e-6);
    }
    // Finding the focal point divides by the scale, so a zero scale must still give finite
    // coordinates.
    const Point p = cameraFocalPoint(MapCamera{0, 5, 5}, view);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST(StarRules, ZoomAndMagnitudeTable) {
    EXPECT_NEAR(labelMagnitudeLimit(1), 6.2, 1e-12);
    EXPECT_NEAR(labelMagnitudeLimit(0.1), 3.4, 1e-12);
    // The limit follows 2.8 * log10(zoom) + 6.2 and is not clamped at zoom 0.1: at 0.05 it falls
    // on to about 2.56.
    EXPECT_NEAR(labelMagnitudeLimit(0.05), 2.8 * std::log10(0.05) + 6.2, 1e-12);
    EXPECT_NEAR(labelMagnitudeLimit(0.05), 2.56, 0.01);
    EXPECT_NEAR(coreRadius(0), 0.7, 1e-12);
    EXPECT_NEAR(coreRadius(5000), 4.3, 1e-12);
    // Growth stops by 5000: ten times as much gives the same 4.3 radius.
    EXPECT_NEAR(coreRadius(50000), 4.3, 1e-12);
    EXPECT_DOUBLE_EQ(dotBoost(1), 1);
    EXPECT_DOUBLE_EQ(accentBlend(1.4), 0);
    EXPECT_DOUBLE_EQ(accentBlend(3.5), 1);
    notes::GraphNode empty = testing::node(1);
    EXPECT_DOUBLE_EQ(starMagnitude(empty), 6);
    EXPECT_DOUBLE_EQ(starBrightness(6), 0.4);
    // Lower magnitudes are brighter: 6 sits at 0.4, while 2 gives 0.4 + 0.6 * 0.8^0.7, about 0.91.
    EXPECT_NEAR(starBrightness(2.0), 0.4 + 0.6 * std::pow(0.8, 0.7), 1e-12);
    // The key drops alpha and brings each channel of white down to 0x0F.
    EXPECT_EQ(colourKey(0xFFFFFFFF), 0x0F0F0Fu);
    EXPECT_NEAR(focusIconSize(0, 0, 1), 32.68, 1e-9);
    EXPECT_NEAR(focusIconSize(1, 0, 1), 22.36, 1e-9);
    EXPECT_NEAR(focusIconSize(2, 5000, 1), 22.42, 1e-9);
    EXPECT_NEAR(focusIconSize(0, 5000, 0.1), 44.84 * 0.68, 1e-9);
}

TEST(StarRules, AgeColourRamp) {
    const DateTime now = at(1000 * kDay);
    EXPECT_EQ(spectralAgeColor(at(1000 * kDay - 59'000'000), now), 0xFFCFE0FFu);
    // A date in the future takes the freshest colour instead of running off the ramp.
    EXPECT_EQ(spectralAgeColor(at(1001 * kDay), now), 0xFFCFE0FFu);
    EXPECT_EQ(spectralAgeColor(at(998 * kDay), now), 0xFFEAF2FFu);
    // The ramp blends on log(days + 1). Ten days old is log 11, between the stops at 2 days (log
    // 3) and 14 days (log 15), so t is about 0.81.
    const double t = (std::log(11.0) - std::log(3.0)) / (std::log(15.0) - std::log(3.0));
    EXPECT_EQ(spectralAgeColor(at(990 * kDay), now), design::lerpColor(0xFFEAF2FF, 0xFFF6F0DE, t));
    EXPECT_EQ(spectralAgeColor(at(600 * kDay), now), 0xFFE08A6Au);
    EXPECT_EQ(spectralAgeColor(at(0), now), 0xFFE08A6Au);
}

TEST(StarRules, KindsAccentsAndIcons) {
    design::AppSemanticColors c;
    c.noteColor = 0x99112233;
    c.taskColor = 0xFF445566;
    c.insightColor = 0xFF60A5FA;
    auto n = testing::node(1);
    EXPECT_FALSE(kindAccentColor(n, c));
    EXPECT_FALSE(kindIcon(n));
    EXPECT_EQ(nodeIcon(n), StarIcon::circle);
    n.kind = notes::GraphNodeKind::task;
    n.isInsight = true;
    // The insight flag wins over the kind: this node is a task, yet takes the insight colour and
    // icon.
    EXPECT_EQ(*kindAccentColor(n, c), 0xFF60A5FAu);
    EXPECT_EQ(*kindIcon(n), StarIcon::sparkles);
    n.isInsight = false;
    n.kind = notes::GraphNodeKind::note;
    // The accent is forced opaque: alpha 0x99 in the theme colour becomes 0xFF.
    EXPECT_EQ(*kindAccentColor(n, c), 0xFF112233u);
    n.hasReminder = true;
    EXPECT_EQ(nodeColor(n, c, at(0)), 0xFFD58BC6u);
    EXPECT_EQ(nodeIcon(n), StarIcon::bell);
}

TEST(StarRules, AgeTexts) {
    const DateTime now = at(2000 * kDay);
    // Months are days / 30 and years days / 365, both rounded: 44 / 30 = 1.47 gives 1mo and 45 /
    // 30 = 1.5 gives 2mo, while 547 days gives 1y and 548 gives 2y.
    const std::vector<std::pair<std::int64_t, const char*>> cases = {
        {0, "today"}, {1, "1d"},     {29, "29d"}, {30, "1mo"}, {44, "1mo"},
        {45, "2mo"},  {364, "12mo"}, {365, "1y"}, {547, "1y"}, {548, "2y"},
    };
    for (auto [days, text] : cases) {
        EXPECT_EQ(ageText(at(now.epochMicros - days * kDay), now), text) << days;
    }
    // Elapsed time counts, not the calendar date: now is a whole number of days, so ten hours
    // earlier falls on the previous UTC day but still reads "today".
    EXPECT_EQ(ageText(at(now.epochMicros - kDay * 10 / 24), now), "today");
    EXPECT_EQ(ageText(at(now.epochMicros - kDay * 30 / 24), now), "1d");
    EXPECT_EQ(ageText(at(now.epochMicros + kDay * 5), now), "today");
}

// Preferences held in memory. A failing write throws before it touches the count or the value, so
// writes counts successes only.
class FakePreferences : public CameraPreferences {
  public:
    std::optional<std::string> value;
    int writes = 0;
    bool fail = false;
    std::optional<std::string> read() override { return value; }
    void write(const std::string& v) override {
        if (fail) {
            throw std::runtime_error("disk full");
        }
        ++writes;
        value = v;
    }
};

TEST(CameraStore, StoredValueTable) {
    struct Case {
        const char* text;
        bool restored;
    };
    // A stored camera is x, y, scale. It is restored only with exactly three numbers and a scale
    // from 0.05 to 18, both ends included.
    const std::vector<Case> cases = {
        {"[120, -40, 1]", true},  {"[0, 0, 0.05]", true}, {"[0, 0, 18]", true},
        {"[0, 0, 18.01]", false}, {"[0, 0, 24]", false},  {"[0, 0, 24.01]", false},
        {"[0, 0, 0.049]", false}, {"[1, 2]", false},      {"[1, 2, 3, 4]", false},
        {"[1, \"2\", 3]", false}, {"{\"a\": 1}", false},  {"not json", false},
    };
    for (const auto& c : cases) {
        auto prefs = std::make_shared<FakePreferences>();
        prefs->value = c.text;
        ConstellationCameraStore store(prefs, std::make_shared<ManualTimerSource>());
        EXPECT_EQ(store.initialCamera().has_value(), c.restored) << c.text;
        // Nothing was scheduled, so flush must not write, and even a rejected text stays as it
        // was.
        store.flush();
        EXPECT_EQ(prefs->writes, 0) << c.text;
        EXPECT_EQ(*prefs->value, c.text);
    }
    auto prefs = std::make_shared<FakePreferences>();
    prefs->value = "[120, -40, 1]";
    ConstellationCameraStore store(prefs, nullptr);
    // The order differs between the two forms: the text puts the scale last, MapCamera puts it
    // first.
    EXPECT_EQ(MapCamera::fromMatrix(*store.initialCamera()), (MapCamera{1, 120, -40}));
}

TEST(CameraStore, TenChangesMakeOneWriteAfter250ms) {
    auto prefs = std::make_shared<FakePreferences>();
    auto timers = std::make_shared<ManualTimerSource>();
    ConstellationCameraStore store(prefs, timers);
    // The changes come at 0, 10, ... 90 ms and the loop ends at 100 ms. The write is due at 100 +
    // 149 + 1 = 250 ms, counted from the first change: later changes replace the pending camera
    // but do not restart the timer.
    for (int i = 1; i <= 10; ++i) {
        store.scheduleSave(MapCamera{1, static_cast<double>(i), 0}.matrix());
        timers->advance(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(prefs->writes, 0);
    timers->advance(std::chrono::milliseconds(149));
    EXPECT_EQ(prefs->writes, 0);
    timers->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(prefs->writes, 1);
    EXPECT_EQ(*prefs->value, "[10.0,0.0,1.0]");
    timers->advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(prefs->writes, 1);
}

TEST(CameraStore, BadMatricesAreIgnoredAndFailedWritesRetry) {
    auto prefs = std::make_shared<FakePreferences>();
    auto timers = std::make_shared<ManualTimerSource>();
    ConstellationCameraStore store(prefs, timers);
    store.scheduleSave(MapCamera{2, 5, 6}.matrix());
    auto bad = MapCamera{1, 0, 0}.matrix();
    bad[5] = std::numeric_limits<double>::quiet_NaN();
    // A matrix holding NaN is dropped without disturbing the good camera already waiting.
    store.scheduleSave(bad);
    prefs->fail = true;
    // The timed write throws inside the store, which must contain the exception and keep the
    // camera pending so that the later flush can write it.
    timers->advance(std::chrono::milliseconds(250));
    EXPECT_EQ(prefs->writes, 0);
    prefs->fail = false;
    store.flush();
    EXPECT_EQ(*prefs->value, "[5.0,6.0,2.0]");
    // A camera zoomed past 18 is written, but the next start shows the map's own view.
    store.scheduleSave(MapCamera{20, 1.5, 2}.matrix());
    store.flush();
    EXPECT_EQ(*prefs->value, "[1.5,2.0,20.0]");
    ConstellationCameraStore again(prefs, timers);
    EXPECT_FALSE(again.initialCamera().has_value());
}

TEST(MapRules, FitFindAndChrome) {
    auto snap = testing::snapshotOf({testing::node(1)}, {});
    ConstellationLayout layout;
    layout.update({{1, std::nullopt}});
    const auto fit = fitCamera(snap, layout, {1000, 800});
    ASSERT_TRUE(fit);
    EXPECT_DOUBLE_EQ(fit->scale, 1.5);
    EXPECT_NEAR(fitCamera(snap, layout, {220, 800})->scale, 1.0, 1e-12);
    EXPECT_NEAR(fitCamera(snap, layout, {1000, 800}, 1.45)->scale, 1.26, 1e-12);
    // The snapshot decides whether there is anything to fit: without nodes no camera comes back,
    // though the layout still has a place for star 1.
    EXPECT_FALSE(fitCamera(testing::snapshotOf({}, {}), layout, {1000, 800}));
    const Point note = *layout.position(1);
    // A found star is centred across but sits above the middle: 400 - 75 = 325. In a view 300 high
    // the same offset would give 75, but the star is put at 100.
    EXPECT_EQ(foundCamera(note, {1000, 800}).toScreen(note), (Point{500, 325}));
    EXPECT_EQ(foundCamera(note, {1000, 300}).toScreen(note), (Point{500, 100}));
    EXPECT_EQ(starAt(snap, layout, {note.x + 23, note.y}, 1), std::optional<std::int64_t>(1));
    EXPECT_EQ(starAt(snap, layout, {note.x + 25, note.y}, 1), std::nullopt);
    // Tap reach is measured on screen: 11 map units at scale 2 are 22 px, within the reach that
    // takes 23 px and refuses 25 at scale 1.
    EXPECT_EQ(starAt(snap, layout, {note.x + 11, note.y}, 2), std::optional<std::int64_t>(1));
    // The boundary is inclusive: 97 + 12 + 154 + 220 = 483 is wide, 482 is not.
    EXPECT_TRUE(chromeIsWide({97 + 12 + 154 + 220, 600}, 97));
    EXPECT_FALSE(chromeIsWide({97 + 12 + 154 + 219, 600}, 97));
}

TEST(ExpandTransition, OpaqueEarlyAndEmptyOriginOpensFromFullScreen) {
    const Size full{1000, 800};
    const Rect icon{10, 10, 30, 30};
    const auto early = expandFrameAt(icon, full, 0.3);
    EXPECT_DOUBLE_EQ(early.opacity, 1);
    EXPECT_LT(early.window.width(), 1000);
    EXPECT_LT(expandFrameAt(icon, full, 0.1).opacity, 1);
    // The anchor runs from -1 at the left edge to 1 at the right. The icon's centre is x = 20, so
    // 20 / 1000 * 2 - 1 = -0.96.
    EXPECT_NEAR(expandFrameAt(icon, full, 0).anchor.x, -0.96, 1e-12);
    const auto end = expandFrameAt(icon, full, 1);
    EXPECT_EQ(end.window, (Rect{0, 0, 1000, 800}));
    EXPECT_DOUBLE_EQ(end.radius, 0);
    EXPECT_DOUBLE_EQ(end.scale, 1);
    // One origin has no width, the other lies outside the view. Both start from the full
    // rectangle, so only radius, scale and opacity are left to animate.
    for (Rect origin : {Rect{10, 10, 10, 40}, Rect{2000, 2000, 2020, 2020}}) {
        const auto f = expandFrameAt(origin, full, 0);
        EXPECT_EQ(f.window, (Rect{0, 0, 1000, 800}));
        EXPECT_DOUBLE_EQ(f.radius, 22);
        EXPECT_DOUBLE_EQ(f.scale, 0.94);
        EXPECT_DOUBLE_EQ(f.opacity, 0);
    }
}

}  // namespace
}  // namespace kestrova::constellation
