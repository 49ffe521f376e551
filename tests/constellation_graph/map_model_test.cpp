#include <gtest/gtest.h>

#include "constellation_graph/graph_fixture.h"
#include "core/async/manual_timer_source.h"
#include "features/constellation_graph/logic/camera_store.h"
#include "features/constellation_graph/logic/map_model.h"

namespace kestrova::constellation {
namespace {

struct Harness {
    std::vector<std::string> snackbars;
    std::vector<std::int64_t> opened;
    std::shared_ptr<ConstellationFocusController> trail =
        std::make_shared<ConstellationFocusController>();
    std::unique_ptr<ConstellationMapModel> model;

    explicit Harness(bool passive = false) {
        MapModelHost host;
        host.snackbar = [this](const std::string& s) { snackbars.push_back(s); };
        host.openNote = [this](std::int64_t id) { opened.push_back(id); };
        model = std::make_unique<ConstellationMapModel>(passive, host, trail, nullptr);
    }
    void settle() { model->transitionCompleted(); }
};

SnapshotPtr triangle() {
    return std::make_shared<notes::GraphSnapshot>(
        testing::snapshotOf(testing::nodes(4), {{1, 2}, {1, 3}, {2, 3}}));
}

class StoredCamera : public CameraPreferences {
  public:
    explicit StoredCamera(std::string text) : value(std::move(text)) {}
    std::optional<std::string> read() override { return value; }
    void write(const std::string& v) override { value = v; }
    std::string value;
};

bool showsAStar(const ConstellationMapModel& model, Size view) {
    const Rect seen = model.camera().visible(view);
    for (std::int64_t id = 1; id <= 4; ++id) {
        if (const auto p = model.layout().position(id); p && seen.contains(*p)) {
            return true;
        }
    }
    return false;
}

// The map never opens on empty sky: a size that comes before the stars waits for them, and a
// camera saved elsewhere that shows none of them gives way to a fit.
TEST(MapModel, TheFirstViewShowsTheStars) {
    const Size narrow{500, 800};
    {
        Harness h;
        h.model->layoutTo(narrow);
        h.model->setInputs(triangle(), 8, 0);
        EXPECT_TRUE(showsAStar(*h.model, narrow));
    }
    const auto open = [&](const std::string& stored) {
        auto store = std::make_shared<ConstellationCameraStore>(
            std::make_shared<StoredCamera>(stored), std::make_shared<ManualTimerSource>());
        auto model = std::make_unique<ConstellationMapModel>(
            false, MapModelHost{}, std::make_shared<ConstellationFocusController>(), store);
        model->setInputs(triangle(), 8, 0);
        model->layoutTo(narrow);
        return model;
    };
    const auto away = open("[90000, 90000, 1]");
    EXPECT_TRUE(showsAStar(*away, narrow));
    // A saved camera that does show a star is kept as the user left it.
    Harness probe;
    probe.model->setInputs(triangle(), 8, 0);
    probe.model->layoutTo(narrow);
    const MapCamera fitted = probe.model->camera();
    const MapCamera kept{fitted.scale, fitted.tx + 30, fitted.ty};
    const auto near = open(ConstellationCameraStore::encode(kept.matrix()));
    EXPECT_EQ(near->camera(), kept);
}

TEST(MapModel, TapsSelectEnterAndLeaveFocus) {
    Harness h;
    h.model->setInputs(triangle(), 8, 97);
    h.model->layoutTo({1000, 800});
    const MapCamera start = h.model->camera();
    const Point p = *h.model->layout().position(1);
    const double s = start.scale;
    h.model->tap({p.x + 23 / s, p.y});
    EXPECT_EQ(h.model->selectedId(), std::optional<std::int64_t>(1));
    EXPECT_EQ(h.model->signalHops().size(), 3u);
    h.model->tap({p.x + 25 / s, p.y + 200 / s});
    EXPECT_FALSE(h.model->selectedId());
    EXPECT_FALSE(h.model->activate());

    h.model->select(1, 0);
    EXPECT_TRUE(h.model->activate());
    ASSERT_TRUE(h.model->focus());
    EXPECT_EQ(h.model->focus()->focusId, 1);
    EXPECT_FALSE(h.model->selectedId());
    h.settle();
    EXPECT_FALSE(h.model->wantsClock());
    EXPECT_TRUE(h.model->escape());
    EXPECT_FALSE(h.model->focus());
    h.settle();
    EXPECT_EQ(h.model->camera(), start);
    EXPECT_EQ(h.model->selectedId(), std::optional<std::int64_t>(1));
    EXPECT_FALSE(h.model->escape());
}

TEST(MapModel, FocusClicksHighlightMoveArmAndOpen) {
    Harness h;
    h.model->setInputs(triangle(), 8, 97);
    h.model->layoutTo({1000, 800});
    h.trail->push(1);
    h.settle();
    const auto& f = *h.model->focus();
    const Point centre = h.model->camera().toScreen(f.member(1)->position);
    const Point two = h.model->camera().toScreen(f.member(2)->position);
    auto tapScreen = [&](Point q) { h.model->tap(h.model->camera().toWorld(q)); };
    tapScreen(two);
    EXPECT_EQ(h.model->highlightId(), std::optional<std::int64_t>(2));
    EXPECT_EQ(h.model->focusHint()->second, "Click again to focus");
    tapScreen(centre);
    EXPECT_FALSE(h.model->highlightId());
    EXPECT_TRUE(h.model->openArmed());
    EXPECT_EQ(h.model->focusHint()->second, "Click again to open");
    tapScreen(centre);
    EXPECT_EQ(h.opened, (std::vector<std::int64_t>{1}));
    tapScreen(two);
    tapScreen(two);
    EXPECT_EQ(h.model->focus()->focusId, 2);
    EXPECT_EQ(h.trail->ids(), (std::vector<std::int64_t>{1, 2}));
}

// A note hidden since the trail was made (sensitive notes locked) leaves it like a deleted one.
TEST(MapModel, NotesLeavingTheGraphArePrunedFromTheTrail) {
    Harness h;
    h.trail->start(9);
    h.model->setInputs(triangle(), 8, 97);
    h.model->layoutTo({1000, 800});
    EXPECT_EQ(h.snackbars, (std::vector<std::string>{"This thought is not in the visible graph."}));
    EXPECT_FALSE(h.trail->hasTrail());
    EXPECT_FALSE(h.model->focus());

    h.trail->push(1);
    h.trail->push(2);
    h.settle();
    auto hidden = std::make_shared<notes::GraphSnapshot>(
        testing::snapshotOf({testing::node(1), testing::node(3)}, {{1, 3}}));
    h.model->setInputs(hidden, 8, 97);
    EXPECT_EQ(h.trail->ids(), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(h.model->focus()->focusId, 1);
    EXPECT_FALSE(h.model->focus()->member(2));
}

TEST(MapModel, PassiveMapIgnoresInput) {
    Harness h(true);
    h.model->setInputs(triangle(), 8, 0);
    h.model->layoutTo({800, 600});
    h.model->fitBackdrop({800, 600});
    EXPECT_LE(h.model->camera().scale, 1.26);
    h.model->tap(*h.model->layout().position(1));
    EXPECT_FALSE(h.model->selectedId());
    h.trail->push(1);
    EXPECT_FALSE(h.model->focus());
    EXPECT_FALSE(h.model->activate());
}

}  // namespace
}  // namespace kestrova::constellation
