#include <filesystem>
#include "support/test_paths.h"

#include "constellation_graph_ui/map_fixture.h"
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

Glib::RefPtr<Gdk::Pixbuf> pixbufOf(const Cairo::RefPtr<Cairo::ImageSurface>& s) {
    s->flush();
    return Glib::wrap(
        gdk_pixbuf_get_from_surface(s->cobj(), 0, 0, s->get_width(), s->get_height()));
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

    Painted() {
        model.setInputs(fiftyNotes(), 8, 52);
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

// A pan shifts the held picture and paints only the exposed strips; the result matches a full
// paint of the new camera.
TEST_F(MapUiTest, ShiftedFieldMatchesAFullRepaint) {
    Painted p;
    for (double scale : {0.5, 1.4}) {
        const MapCamera start =
            cameraLookingAt(*p.model.layout().folderCentre(1), {320, 210}, scale);
        MapCamera moved = start;
        moved.tx += 37;
        moved.ty -= 21;
        auto paint = [&](const auto& cr, std::optional<Rect> area) {
            PaintInputs in{p.model, p.sprites, p.colors, p.names, DateTime::now(),
                           p.view,  true,      false,    area};
            paintField(cr, in);
        };
        auto keyFor = [&](const MapCamera& c) {
            return FieldRasterKey{c, -1, 640, 420, 1, p.model.snapshot().get(), nullptr, {}, 0};
        };
        FieldRaster shifted;
        p.model.setCamera(start);
        shifted.image(keyFor(start), p.view, paint);
        p.model.setCamera(moved);
        auto a = shifted.image(keyFor(moved), p.view, paint);
        EXPECT_EQ(shifted.shiftedPaints(), 1);
        FieldRaster full;
        full.shiftOnPan = false;
        auto b = full.image(keyFor(moved), p.view, paint);
        const auto diff = design::gallery::compare(pixbufOf(a), pixbufOf(b), 24);
        EXPECT_TRUE(diff.sameSize);
        EXPECT_LT(diff.differingFraction, 0.01)
            << "scale " << scale << " max delta " << diff.maxChannelDelta;
    }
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
