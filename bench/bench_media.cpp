// Opening a note with 50 large photos (4000 x 3000 JPEG): the first frame, the time until every
// picture shows and the memory they take, with pictures decoded at their shown size on workers.
// Beside it, one picture decoded at display size against the bare full-size decode.
// Needs a display: xvfb-run -a build/bench/bench_media
#include <benchmark/benchmark.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtkmm/box.h>
#include <gtkmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "features/thought_editor/media/image_probe.h"
#include "features/thought_editor/media/media_nodes.h"
#include "features/thought_editor/media/ui/media_block_widgets.h"
#include "notes/repositories/thoughts_repository.h"

namespace {

using namespace kestrova;

// Builds one synthetic JPEG and feeds it to three timings. The two decode benchmarks work on the
// bytes in memory. The note benchmark writes them to disk as fifty assets, puts image blocks for
// them in a real GTK window and drives the main loop by hand until the pictures have left their
// loading state. The picture is encoded on the first call and kept for the whole process, so
// callers fetch it before their timed loop.
const std::vector<std::uint8_t>& photo() {
    static const std::vector<std::uint8_t> bytes = [] {
        GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 4000, 3000);
        guchar* px = gdk_pixbuf_get_pixels(p);
        const int stride = gdk_pixbuf_get_rowstride(p);
        for (int y = 0; y < 3000; ++y) {
            for (int x = 0; x < 4000; ++x) {
                // Rows are addressed through the stride because GdkPixbuf may pad them; three
                // bytes make one pixel, as there is no alpha channel.
                guchar* c = px + y * stride + x * 3;
                // Integer scaling over the width: x = 2000 gives 127 and x = 3999 gives 254, so
                // the value stays within a byte.
                c[0] = static_cast<guchar>(x * 255 / 4000);
                c[1] = static_cast<guchar>(y * 255 / 3000);
                // Gives fine detail beside the two smooth gradients: x = 300, y = 5 gives 297, cut
                // to 41.
                c[2] = static_cast<guchar>((x ^ y) & 0xFF);
            }
        }
        gchar* buffer = nullptr;
        gsize size = 0;
        gdk_pixbuf_save_to_buffer(p, &buffer, &size, "jpeg", nullptr, "quality", "90", nullptr);
        // The encoder's buffer belongs to the caller and must be released with g_free, so the
        // bytes are copied out first.
        std::vector<std::uint8_t> out(buffer, buffer + size);
        g_free(buffer);
        g_object_unref(p);
        return out;
    }();
    return bytes;
}

// Reads the second field of statm, the resident pages, and converts it to MiB: 51200 pages of 4096
// bytes give 200. If the file can't be read, the result is 0.
double residentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

void BM_DecodeAtDisplayWidth(benchmark::State& state) {
    const auto& bytes = photo();
    for (auto _ : state) {
        // 720 is also the width given to the image nodes in the note benchmark, so this is the
        // decode cost of one of its pictures.
        benchmark::DoNotOptimize(media::decodeImageScaled(bytes, 720, 0));
    }
}
BENCHMARK(BM_DecodeAtDisplayWidth)->Unit(benchmark::kMillisecond);

// Baseline: the whole 4000 x 3000 picture, as a plain loader gives it.
void BM_DecodeFullSizeBaseline(benchmark::State& state) {
    const auto& bytes = photo();
    for (auto _ : state) {
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
        gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr);
        gdk_pixbuf_loader_close(loader, nullptr);
        // The loader owns this pixbuf, so releasing the loader frees the pixels too and no
        // separate unref is needed. The loader has to be closed first, as that finishes the
        // decode.
        benchmark::DoNotOptimize(gdk_pixbuf_loader_get_pixbuf(loader));
        g_object_unref(loader);
    }
}
BENCHMARK(BM_DecodeFullSizeBaseline)->Unit(benchmark::kMillisecond);

void BM_OpenNoteWith50Photos(benchmark::State& state) {
    if (!Gtk::Main::instance()) {
        // Static, because GTK is set up once per process and must outlive this call.
        static Gtk::Main kit(nullptr, nullptr);
    }
    bindMainContext();
    // mkdtemp writes the final name into this array, so it can't be a pointer to a string literal.
    char pattern[] = "/tmp/kv-bench-media-XXXXXX";
    const std::filesystem::path root = mkdtemp(pattern);
    db::AppDatabase database(":memory:");
    db::installSchemaCreation(database);
    notes::ThoughtsRepository notes(database);
    notes::MediaAssetsRepository assets(database);
    const auto note = runUntilComplete(notes.create("Photos"));
    const media::LocalMediaStore store(root / "media_assets");
    std::vector<thought_editor::BlockPtr> blocks;
    for (int i = 0; i < 50; ++i) {
        const auto id = thought_editor::newNodeId();
        notes::NewMediaAsset asset;
        asset.assetId = id;
        asset.thoughtId = note;
        asset.mediaType = "image";
        // The store's folder and context.mediaFolder below must name the same directory. The fifty
        // files hold equal bytes, but each has its own id.
        asset.localPath = store.writeAsset(id, photo(), "jpg", std::nullopt);
        runUntilComplete(assets.createAsset(asset));
        blocks.push_back(media::makeImageNode(id, 720));
    }
    thought_editor::Editor editor{thought_editor::Document(blocks)};
    media::MediaEmbedContext context;
    context.editor = &editor;
    context.assets = &assets;
    context.mediaFolder = root / "media_assets";
    media::MediaEmbeds embeds(context);

    // Taken after the files, database and editor exist, so their memory stays out of the
    // difference.
    const double before = residentMb();
    for (auto _ : state) {
        Gtk::Window window;
        window.set_default_size(900, 800);
        Gtk::ScrolledWindow scroller;
        Gtk::Box column(Gtk::ORIENTATION_VERTICAL, 8);
        std::vector<media::ImageBlockWidget*> widgets;
        bool drawn = false;
        window.signal_draw().connect(
            [&drawn](const Cairo::RefPtr<Cairo::Context>&) {
                drawn = true;
                // Returning false lets GTK's own drawing go on after this handler, which is
                // connected to run before it.
                return false;
            },
            false);
        // The clock starts before the widgets are created, so building them counts towards both
        // times.
        const auto start = std::chrono::steady_clock::now();
        for (const auto& block : blocks) {
            // The cast holds because the blocks above were all made by makeImageNode.
            auto* w = static_cast<media::ImageBlockWidget*>(embeds.create(block));
            widgets.push_back(w);
            column.pack_start(*w, false, false);
        }
        scroller.add(column);
        window.add(scroller);
        window.show_all();
        while (!drawn) {
            g_main_context_iteration(nullptr, TRUE);
        }
        const double firstFrame =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        const auto settled = [&] {
            for (auto* w : widgets) {
                // Any state other than loading counts as settled, so a picture that ended in
                // another state doesn't hold up the loop.
                if (w->view().viewState() == media::ImageViewState::loading) {
                    return false;
                }
            }
            return true;
        };
        while (!settled()) {
            g_main_context_iteration(nullptr, FALSE);
            // Half a millisecond between polls keeps the wait from spinning; the measured time can
            // be late by about that much.
            g_usleep(500);
        }
        const double allShown =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        state.counters["first_frame_ms"] = firstFrame;
        state.counters["all_shown_ms"] = allShown;
        // Read while the window and its widgets are still alive, so the pictures they hold are
        // counted.
        state.counters["rss_delta_mb"] = residentMb() - before;
        // Computed, not measured: about 2289 MiB at four bytes per pixel. The leading 50.0 makes
        // the product a double; as an int it would overflow.
        state.counters["full_size_pixels_mb"] = 50.0 * 4000 * 3000 * 4 / 1048576.0;
    }
    std::filesystem::remove_all(root);
}
// One iteration, since the counters describe a single opening and a further round would overwrite
// them.
BENCHMARK(BM_OpenNoteWith50Photos)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
