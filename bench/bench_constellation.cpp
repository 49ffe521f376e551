// The star map at 10k notes (8k in 200 folders, 2k unfiled, 15k links) at 1920 × 1080: layout
// from empty and one added note; a full field paint at scale 0.3 and 1.4; a 120-frame pan
// (the held picture shifted, the exposed strips and what the new camera decides differently
// painted) beside blitting the cached raster alone; a settled frame with 8 ambient signals.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench_gtk.h"
#include "features/constellation_graph/logic/map_model.h"
#include "features/constellation_graph/widgets/field_plan.h"
#include "features/constellation_graph/widgets/field_raster.h"
#include "features/constellation_graph/widgets/map_painters.h"

namespace kestrova::constellation {
namespace {

// The quietest of --benchmark_repetitions=N runs.
double minOf(const std::vector<double>& v) {
    // The vector must not be empty: min_element would then return end(), which cannot be
    // dereferenced.
    return *std::min_element(v.begin(), v.end());
}

// Notes, folders and links all grow with the scale, so a scale of 10 means 100,000 notes, 2,000
// folders and 150,000 links. Apart from the current time, the content is the same on each call.
SnapshotPtr tenThousand(int scale = 1) {
    auto s = std::make_shared<notes::GraphSnapshot>();
    const int n = 10000 * scale;
    const auto now = DateTime::now().epochMicros;
    for (int id = 1; id <= n; ++id) {
        notes::GraphNode node;
        node.id = id;
        node.title = "Thought " + std::to_string(id);
        node.wordCount = (id * 37) % 900;
        node.kind = static_cast<notes::GraphNodeKind>(id % 4);
        // Ages run from 0 to 89 whole days, in microseconds, so note 91 is one day old. One
        // reading of the clock serves the whole snapshot.
        node.updatedAt = DateTime{now - (id % 90) * 86'400'000'000LL, true};
        // The first 80 percent of the ids are dealt round the folders in turn: notes 1, 201 and
        // 401 go to folder 1, and each folder ends with 40 notes. The rest keep no folder.
        if (id <= n * 8 / 10) {
            node.riverId = 1 + (id - 1) % (200 * scale);
        }
        // The index is recorded before the push, while size() still equals the position the node
        // is about to take.
        s->indexById[id] = s->nodes.size();
        s->nodes.push_back(node);
    }
    for (int k = 0; k < 15000 * scale; ++k) {
        // The multipliers scatter the links without a random source, so runs compare like with
        // like. For k = 1 at scale 1 the link goes from note 7920 to note 4743.
        const std::int64_t a = 1 + (k * 7919LL) % n;
        const std::int64_t b = 1 + (k * 104729LL + 13) % n;
        // With these multipliers the two ends never meet, because 96,810k + 13 is not a multiple
        // of 10. The test keeps self-links out if the numbers are changed.
        if (a != b) {
            s->edges.push_back({a, b});
            // Ids start at 1 and nodes were pushed in id order, so note a sits at index a - 1. The
            // source gains a link and the target a backlink.
            s->nodes[static_cast<std::size_t>(a - 1)].linkCount++;
            s->nodes[static_cast<std::size_t>(b - 1)].backlinkCount++;
        }
    }
    return s;
}

std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>> inputOf(
    const notes::GraphSnapshot& s) {
    std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>> in;
    for (const auto& n : s.nodes) {
        // Unfiled notes are passed too, with an empty folder.
        in.emplace_back(n.id, n.riverId);
    }
    return in;
}

void BM_LayoutFromEmpty(benchmark::State& state) {
    const auto snap = tenThousand(static_cast<int>(state.range(0)));
    const auto in = inputOf(*snap);
    for (auto _ : state) {
        // A new layout on each pass, so that update() has no earlier positions to start from.
        ConstellationLayout layout;
        layout.update(in);
        benchmark::DoNotOptimize(layout.positions().size());
    }
}
BENCHMARK(BM_LayoutFromEmpty)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_LayoutOneAddedNote(benchmark::State& state) {
    const auto snap = tenThousand();
    auto in = inputOf(*snap);
    ConstellationLayout base;
    base.update(in);
    // Id 20001 lies above the 10,000 existing ids, so it is new, while folder 17 already has
    // notes. The update therefore meets exactly one note that the base layout has not seen.
    in.emplace_back(20001, 17);
    for (auto _ : state) {
        state.PauseTiming();
        // update() changes the layout, so a pass needs its own copy of the base; without it the
        // note would be new only once. The copying is kept out of the time.
        ConstellationLayout layout = base;
        state.ResumeTiming();
        layout.update(in);
        benchmark::DoNotOptimize(layout.positions().size());
    }
}
BENCHMARK(BM_LayoutOneAddedNote)->Unit(benchmark::kMillisecond);

// Holds what the painting benchmarks share: the model with its layout and camera, the sprites, the
// colours and a full-size surface. The constructor feeds the snapshot in before it asks for a
// layout, and at() relies on that layout being there.
struct Scene {
    ConstellationMapModel model{false, {}, nullptr, nullptr};
    StarSprites sprites{96};
    std::map<std::int64_t, std::string> names;
    design::AppSemanticColors colors = design::AppSemanticColors::classicDark();
    Cairo::RefPtr<Cairo::ImageSurface> surface =
        Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 1920, 1080);
    Scene() {
        model.setInputs(tenThousand(), 8, 97);
        model.layoutTo({1920, 1080});
    }
    void at(double scale) {
        // Folder 1 must have a centre, since the result is dereferenced unchecked; the snapshot
        // puts 40 notes in it. The point 960, 540 is the middle of the view.
        const auto c = model.layout().folderCentre(1);
        model.setCamera(cameraLookingAt(*c, {960, 540}, scale));
    }
    PaintInputs inputs() {
        return {model, sprites, colors, names, DateTime::now(), {1920, 1080}, true, true};
    }
    void field() {
        auto cr = Cairo::Context::create(surface);
        // The old picture is wiped to transparent first, and the operator then goes back to OVER;
        // left at CLEAR, the field painting would erase instead of draw.
        cr->set_operator(Cairo::OPERATOR_CLEAR);
        cr->paint();
        cr->set_operator(Cairo::OPERATOR_OVER);
        applyCamera(cr, model.camera());
        paintField(cr, inputs());
        surface->flush();
    }
};

void BM_FieldPaint(benchmark::State& state) {
    if (!bench::initThemedGtk()) {
        state.SkipWithError("no display");
        return;
    }
    Scene scene;
    // Benchmark arguments are integers, so the scale comes in tenths: 3 gives 0.3 and 14 gives
    // 1.4.
    scene.at(static_cast<double>(state.range(0)) / 10);
    scene.field();  // sprites warm, as on a map that is already shown
    for (auto _ : state) {
        scene.field();
    }
}
BENCHMARK(BM_FieldPaint)
    ->Arg(3)
    ->Arg(14)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minOf);

// A pan through the field raster (the held picture shifted, the exposed strips painted), the
// p95 frame reported beside the plain blit.
void BM_Pan120Frames(benchmark::State& state) {
    if (!bench::initThemedGtk()) {
        state.SkipWithError("no display");
        return;
    }
    Scene scene;
    scene.at(static_cast<double>(state.range(0)) / 10);
    FieldRaster raster;
    auto target = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 1920, 1080);
    // The raster decides which part is wanted and passes it as the area, which is how a strip can
    // be painted without the whole field.
    auto paint = [&](const auto& cr, std::optional<Rect> area) {
        auto in = scene.inputs();
        in.area = area;
        paintField(cr, in);
    };
    auto keyOf = [&](const MapCamera& c) {
        // The snapshot is identified by its address. It stays the same through the pan, so only
        // the camera differs from one key to the next.
        return FieldRasterKey{c, -1, 1920, 1080, 1, scene.model.snapshot().get(), nullptr, {}, 0};
    };
    auto changed = [&](const MapCamera& from) { return fieldChangedSince(scene.sprites, from); };
    // Asked for once before the frames are timed, so the first step of the pan already has a held
    // picture to shift.
    raster.image(keyOf(scene.model.camera()), {1920, 1080}, paint, changed);
    std::vector<double> frames;
    for (auto _ : state) {
        frames.clear();
        MapCamera c = scene.model.camera();
        for (int f = 0; f < 120; ++f) {
            const auto t0 = std::chrono::steady_clock::now();
            c.tx += 6;
            c.ty += 2;
            // The model has to get the new camera before the raster is asked, because the paint
            // callback reads the camera from the model while the key carries c; the two must
            // agree. Over 120 frames the camera moves 720 by 240 pixels.
            scene.model.setCamera(c);
            auto image = raster.image(keyOf(c), {1920, 1080}, paint, changed);
            auto cr = Cairo::Context::create(target);
            cr->set_source(image, 0, 0);
            cr->paint();
            // The flush completes pending drawing, so the frame's time includes it.
            target->flush();
            frames.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count());
        }
    }
    // The percentiles are read by position, so the times must be sorted. With 120 frames, p95 is
    // index 114, with five slower frames above it, and p50 is index 60. The list is cleared at the
    // start of a pass, so it describes one pan.
    std::sort(frames.begin(), frames.end());
    state.counters["p95_ms"] = frames[static_cast<std::size_t>(frames.size() * 0.95)];
    state.counters["p50_ms"] = frames[frames.size() / 2];
    state.counters["max_ms"] = frames.back();
    state.counters["full_paints"] = raster.fullPaints();
}
BENCHMARK(BM_Pan120Frames)
    ->Arg(3)
    ->Arg(14)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->ComputeStatistics("min", [](const std::vector<double>& v) {
        return *std::min_element(v.begin(), v.end());
    });

void BM_BlitCachedRaster(benchmark::State& state) {
    auto source = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 1920, 1080);
    {
        // A picture with content, so the blit cannot be skipped as a clear surface.
        auto g = Cairo::Context::create(source);
        auto pattern = Cairo::LinearGradient::create(0, 0, 1920, 1080);
        pattern->add_color_stop_rgba(0, 0.1, 0.2, 0.3, 0.5);
        pattern->add_color_stop_rgba(1, 0.9, 0.8, 0.7, 1);
        g->set_source(pattern);
        g->paint();
    }
    auto target = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 1920, 1080);
    // The same context, source, paint and flush steps as a pan frame, without the raster, so the
    // difference between the two is the raster's share.
    for (auto _ : state) {
        auto cr = Cairo::Context::create(target);
        cr->set_source(source, 0, 0);
        cr->paint();
        target->flush();
    }
}
BENCHMARK(BM_BlitCachedRaster)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", minOf);

void BM_SettledFrameWithAmbientSignals(benchmark::State& state) {
    if (!bench::initThemedGtk()) {
        state.SkipWithError("no display");
        return;
    }
    Scene scene;
    scene.at(0.3);
    // The field is painted once, before the loop; the timed frames only copy this picture and draw
    // the signals over it.
    scene.field();
    auto target = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 1920, 1080);
    double clock = 0;
    for (auto _ : state) {
        // The clock advances by a sixtieth of a second per pass, whatever the pass really took, so
        // the signals move as they would at 60 frames a second.
        clock += 1.0 / 60;
        scene.model.setClock(clock);
        auto cr = Cairo::Context::create(target);
        cr->set_source(scene.surface, 0, 0);
        cr->paint();
        // The camera is applied only after the copy, because the field picture is already in
        // screen pixels and would otherwise be scaled a second time. The signals are drawn in map
        // coordinates and need it.
        applyCamera(cr, scene.model.camera());
        paintSignals(cr, scene.inputs());
        target->flush();
    }
    state.counters["ambient"] = static_cast<double>(scene.model.ambientSignals().size());
}
BENCHMARK(BM_SettledFrameWithAmbientSignals)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrova::constellation
