#include <algorithm>
#include <filesystem>
#include <optional>
#include "support/test_paths.h"

#include "constellation_graph_ui/map_fixture.h"
#include "features/constellation_graph/widgets/field_plan.h"
#include "features/constellation_graph/widgets/field_raster.h"
#include "features/constellation_graph/widgets/map_painters.h"
#include "features/constellation_graph/widgets/star_map_icon.h"

namespace kestrova::constellation::testing {
namespace {

namespace fs = std::filesystem;

// 50 notes: 44 in two folders, 6 unfiled, chains inside the folders and a few across.
SnapshotPtr fiftyNotes() {
    auto all = fiveHundredNotes();
    auto s = std::make_shared<notes::GraphSnapshot>();
    for (const auto& n : all->nodes) {
        if (n.id <= 44 || (n.id > 490 && n.id <= 496)) {
            s->indexById[n.id] = s->nodes.size();
            s->nodes.push_back(n);
        }
    }
    for (const auto& e : all->edges) {
        if (s->node(e.from) && s->node(e.to)) {
            s->edges.push_back(e);
        }
    }
    return s;
}

// One folder of 300 notes with long titles that crowd each other.
SnapshotPtr crowdedFolder() {
    auto s = std::make_shared<notes::GraphSnapshot>();
    for (std::int64_t id = 1; id <= 300; ++id) {
        notes::GraphNode n;
        n.id = id;
        n.title = "A rather long title for thought " + std::to_string(id);
        n.wordCount = 200;
        n.riverId = 1;
        n.updatedAt = DateTime::now();
        s->indexById[id] = s->nodes.size();
        s->nodes.push_back(n);
    }
    return s;
}

Glib::RefPtr<Gdk::Pixbuf> pixbufOf(const Cairo::RefPtr<Cairo::ImageSurface>& s) {
    s->flush();
    return Glib::wrap(
        gdk_pixbuf_get_from_surface(s->cobj(), 0, 0, s->get_width(), s->get_height()));
}

// The field as the map shows it, over its black sky: barely visible haze differs between a
// clipped and a whole paint by a step of its alpha, which unpremultiplied looks large.
Glib::RefPtr<Gdk::Pixbuf> onBlack(const Cairo::RefPtr<Cairo::ImageSurface>& s) {
    auto out = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, s->get_width(), s->get_height());
    auto cr = Cairo::Context::create(out);
    cr->set_source_rgb(0, 0, 0);
    cr->paint();
    cr->set_source(s, 0, 0);
    cr->paint();
    return pixbufOf(out);
}

void expectGolden(const Cairo::RefPtr<Cairo::ImageSurface>& surface, const std::string& name) {
    auto shot = pixbufOf(surface);
    design::gallery::saveArtifact(shot, name);
    const fs::path golden = fs::path(KESTROVA_GOLDEN_DIR) / (name + ".png");
    if (std::getenv("KESTROVA_UPDATE_GOLDEN")) {
        shot->save(golden.string(), "png");
        return;
    }
    ASSERT_TRUE(fs::exists(golden)) << golden << " (set KESTROVA_UPDATE_GOLDEN=1 to write it)";
    const auto diff =
        design::gallery::compare(shot, Gdk::Pixbuf::create_from_file(golden.string()), 24);
    EXPECT_TRUE(diff.sameSize) << name;
    EXPECT_LT(diff.differingFraction, 0.01) << name << " max delta " << diff.maxChannelDelta;
}

struct Painted {
    ConstellationMapModel model{false, {}, nullptr, nullptr};
    StarSprites sprites{96};
    StarSprites focusSprites{192};
    std::map<std::int64_t, std::string> names = folderNames();
    design::AppSemanticColors colors = design::AppSemanticColors::classicDark();
    Size view{640, 420};

    explicit Painted(SnapshotPtr snapshot = fiftyNotes()) {
        model.setInputs(std::move(snapshot), 8, 52);
        model.layoutTo(view);
    }
    Cairo::RefPtr<Cairo::ImageSurface> paint(bool focus = false) {
        auto s = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 640, 420);
        auto cr = Cairo::Context::create(s);
        cr->set_source_rgb(0, 0, 0);
        cr->paint();
        applyCamera(cr, model.camera());
        PaintInputs in{model, sprites, colors, names, DateTime::now(), view, true, false};
        paintField(cr, in);
        if (focus) {
            PaintInputs fin{model, focusSprites, colors, names, DateTime::now(), view, true, false};
            paintFocus(cr, fin, model.labelAreas());
        }
        return s;
    }
};

TEST_F(MapUiTest, GoldenFieldAtThreeZooms) {
    Painted p;
    const Point centre = *p.model.layout().folderCentre(1);
    for (double scale : {0.5, 1.4, 5.0}) {
        p.model.setCamera(cameraLookingAt(centre, {320, 210}, scale));
        expectGolden(p.paint(), "field-" + std::to_string(static_cast<int>(scale * 10)));
    }
}

TEST_F(MapUiTest, GoldenFocusSceneAtFixedTimes) {
    Painted p;
    p.model.trail().push(1);
    ASSERT_TRUE(p.model.scene());
    const double duration = p.model.scene()->duration();
    for (double seconds : {0.5, 1.0}) {
        p.model.setTransition(seconds / duration);
        expectGolden(p.paint(true),
                     "focus-" + std::to_string(static_cast<int>(seconds * 100)) + "cs");
    }
    p.model.transitionCompleted();
    expectGolden(p.paint(true), "focus-rest");
}

// The names of focus mode stand on lines of 1.1 times their size, so a name's tap area is as high
// as its line: 14 px for the centre's name gives a line of 15.4 px, whatever the font's own
// ascent and descent would give.
TEST_F(MapUiTest, FocusNamesStandOnLinesOfTheirSizeTimesOnePointOne) {
    Painted p;
    p.model.trail().push(1);
    ASSERT_TRUE(p.model.scene());
    p.model.transitionCompleted();
    p.paint(true);
    const double zoom = std::clamp(p.model.camera().scale, kMinScale, kMaxScale);
    std::optional<Rect> centre;
    for (const auto& [id, area] : p.model.labelAreas()) {
        if (id == 1) {
            centre = area;
        }
    }
    ASSERT_TRUE(centre.has_value()) << "the centre's name was not placed";
    EXPECT_NEAR((centre->bottom - centre->top) * zoom, 1.1 * 14, 0.75);
}

// Pans `p` step by step through a raster that shifts its picture, comparing every step over the
// black sky with a full paint of the same camera made with nothing cached.
void expectPanMatchesFullPaints(Painted& p, MapCamera cam, const std::vector<Point>& steps,
                                double tolerance, const std::string& what) {
    const auto selected = p.model.selectedId();
    auto paintWith = [&](StarSprites& sprites) {
        return [&](const auto& cr, std::optional<Rect> area) {
            PaintInputs in{p.model, sprites, p.colors, p.names, DateTime::now(),
                           p.view,  true,    false,    area};
            paintField(cr, in);
        };
    };
    auto keyFor = [&](const MapCamera& c) {
        return FieldRasterKey{c, -1, 640, 420, 1, p.model.snapshot().get(), nullptr, selected, 0};
    };
    auto changed = [&](const MapCamera& from) { return fieldChangedSince(p.sprites, from); };
    FieldRaster shifted;
    p.model.setCamera(cam);
    shifted.image(keyFor(cam), p.view, paintWith(p.sprites), changed);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        cam.tx += steps[i].x;
        cam.ty += steps[i].y;
        p.model.setCamera(cam);
        auto a = shifted.image(keyFor(cam), p.view, paintWith(p.sprites), changed);
        StarSprites fresh{96};
        FieldRaster full;
        full.shiftOnPan = false;
        auto b = full.image(keyFor(cam), p.view, paintWith(fresh));
        const auto diff = design::gallery::compare(onBlack(a), onBlack(b), 24);
        EXPECT_TRUE(diff.sameSize);
        EXPECT_LE(diff.differingFraction, tolerance)
            << what << ", step " << i << ", max delta " << diff.maxChannelDelta;
    }
    EXPECT_EQ(shifted.shiftedPaints(), static_cast<int>(steps.size())) << what;
}

// A pan shifts the held picture and paints only the exposed strips; step after step, in every
// direction, the result matches a full paint within the golden tolerance.
TEST_F(MapUiTest, ShiftedFieldMatchesAFullRepaint) {
    const std::vector<Point> steps{{37, -21}, {-5, 12}, {60, 0}, {0, -44}, {-90, 31}};
    for (const auto& [scale, selected] :
         std::vector<std::pair<double, std::optional<std::int64_t>>>{
             {0.3, {}}, {0.5, {}}, {1.4, {}}, {0.5, 3}}) {
        Painted p(fiveHundredNotes());
        p.model.select(selected, 0);
        expectPanMatchesFullPaints(
            p, cameraLookingAt(*p.model.layout().folderCentre(1), {320, 210}, scale), steps, 0.01,
            "scale " + std::to_string(scale));
    }
}

// Crowded titles: which of them win their places hangs on which are in reach at the view's
// edges. A title that comes into reach at the left edge reaches into the kept picture; it and
// the titles it pushes out are painted afresh there, so a long pan stays a full paint's picture
// (held decisions left titles cut off where they entered).
TEST_F(MapUiTest, TitlesComingIntoReachDuringAPanAreDrawnWhole) {
    Painted p(crowdedFolder());
    const std::vector<Point> steps(25, Point{6, 2});
    expectPanMatchesFullPaints(p,
                               cameraLookingAt(*p.model.layout().folderCentre(1), {320, 210}, 1.4),
                               steps, 0.0005, "crowded titles");
}

// The figures the field keeps between paints follow a new snapshot: moved, renamed, added and
// removed notes draw as a paint with nothing cached does.
TEST_F(MapUiTest, KeptFieldFiguresFollowANewSnapshot) {
    Painted p;
    p.model.setCamera(cameraLookingAt(*p.model.layout().folderCentre(1), {320, 210}, 1.4));
    p.paint();
    auto next = std::make_shared<notes::GraphSnapshot>(*p.model.snapshot());
    next->nodes.erase(next->nodes.begin() + 2);
    for (auto& n : next->nodes) {
        n.title = "Renamed, a longer title " + std::to_string(n.id);
    }
    notes::GraphNode added;
    added.id = 900;
    added.title = "Added";
    added.riverId = 1;
    next->nodes.push_back(added);
    next->indexById.clear();
    for (std::size_t i = 0; i < next->nodes.size(); ++i) {
        next->indexById[next->nodes[i].id] = i;
    }
    std::erase_if(next->edges, [&](const notes::GraphEdge& e) {
        return !next->indexById.count(e.from) || !next->indexById.count(e.to);
    });
    p.model.setInputs(next, 8, 52);
    auto kept = p.paint();
    p.sprites.clear();
    auto fresh = p.paint();
    const auto diff = design::gallery::compare(pixbufOf(kept), pixbufOf(fresh), 24);
    EXPECT_LT(diff.differingFraction, 0.001) << "max delta " << diff.maxChannelDelta;
}

// The raster paints over its spare picture only when nobody else holds it.
TEST_F(MapUiTest, AHeldFieldPictureIsNeverPaintedOver) {
    Painted p;
    auto paint = [&](const auto& cr, std::optional<Rect> area) {
        PaintInputs in{p.model, p.sprites, p.colors, p.names, DateTime::now(),
                       p.view,  true,      false,    area};
        paintField(cr, in);
    };
    MapCamera cam = cameraLookingAt(*p.model.layout().folderCentre(1), {320, 210}, 0.5);
    auto keyFor = [&](const MapCamera& c) {
        return FieldRasterKey{c, -1, 640, 420, 1, p.model.snapshot().get(), nullptr, {}, 0};
    };
    FieldRaster raster;
    p.model.setCamera(cam);
    auto held = raster.image(keyFor(cam), p.view, paint);
    const auto before = pixbufOf(held)->copy();
    for (int step = 0; step < 3; ++step) {
        cam.tx += 50;
        p.model.setCamera(cam);
        raster.image(keyFor(cam), p.view, paint);
    }
    const auto diff = design::gallery::compare(pixbufOf(held), before, 0);
    EXPECT_EQ(diff.differingFraction, 0);
}

TEST_F(MapUiTest, GoldenLauncherIcon) {
    for (int size : {20, 40}) {
        auto s = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, size, size);
        paintStarMapIcon(Cairo::Context::create(s), size, 0xFFE8E8EC);
        expectGolden(s, "launcher-" + std::to_string(size));
    }
}

}  // namespace
}  // namespace kestrova::constellation::testing
