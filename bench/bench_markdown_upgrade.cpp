// The first-start body upgrade of a library stored as markdown: 100k notes in 200 folders, the
// whole profile in markdown form. Two figures, side by side in one run:
// - BareConversion: the same 100k bodies converted in a plain loop (markdown to document, body
//   JSON and plain text), one thread, no database;
// - UpgradePass: MarkdownMigrationService::run over a fresh copy of the file while the home
//   screen's watchers listen (a folder's note list turned into list-row notes, the folder counts,
//   the live note ids) and a window's frame clock ticks. It reports the ratio to the bare loop,
//   the longest gap between two frame-clock ticks (a stall of the main thread) and how many notes
//   came out with an `updated_at` other than their own (goal: ratio ≤ 2, stall ≤ 50 ms, 0).
//   Argument 0: the stored plain text is the markdown, so every note's plain text and full-text
//   entry are rewritten; 1: it is already the derived text, so neither is.
// Run under a display (xvfb-run); without one the upgrade figure is skipped.
#include <benchmark/benchmark.h>

#include <gtkmm/drawingarea.h>
#include <gtkmm/window.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench_gtk.h"
#include "core/async/run_until_complete.h"
#include "core/text/whitespace.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "document/body_json.h"
#include "document/conversions.h"
#include "notes/providers/note_lists.h"
#include "notes/sensitive/sensitive_access.h"
#include "notes/services/markdown_migration_service.h"

namespace {

namespace fs = std::filesystem;
using namespace kestrova;
using Clock = std::chrono::steady_clock;

constexpr int kNotes = 100'000;
constexpr int kFolders = 200;

std::string markdownBody(std::mt19937& rng, int i) {
    static const char* const words[] = {"garden", "plan",  "budget", "reading", "trip", "ideas",
                                        "recipe", "notes", "review", "draft",   "list", "music"};
    const auto phrase = [&](int n) {
        std::string out;
        for (int w = 0; w < n; ++w) {
            out += (w ? " " : "") + std::string(words[rng() % 12]);
        }
        return out;
    };
    std::string body = "# " + phrase(3) + " " + std::to_string(i) + "\n\n" + phrase(14) + " **" +
                       phrase(2) + "** " + phrase(8) + ".\n\n";
    for (int item = 0; item < 3; ++item) {
        body += (i % 3 == 0 ? "- [ ] " : "- ") + phrase(5) + "\n";
    }
    body += "\n" + phrase(20) + " *" + phrase(2) + "*.\n";
    return body;
}

// Two copies of one library: in the first the stored plain text of each note is its markdown
// (the upgrade rewrites it, and the full-text index of every note with it); in the second it
// is already the text the upgrade derives (only the other columns are written).
struct Library {
    fs::path folder;
    fs::path source;
    fs::path derivedSource;
    std::vector<std::string> bodies;

    static void fill(const fs::path& file, const std::vector<std::string>& bodies,
                     const std::vector<std::string>& plaintexts) {
        db::AppDatabase database{file.string()};
        db::installSchemaCreation(database);
        runUntilComplete(database.transaction([&](db::Session& s) {
            for (int f = 0; f < kFolders; ++f) {
                s.runUpdate("INSERT INTO rivers (name, show_in_home) VALUES (?, 1)",
                            {"Folder " + std::to_string(f + 1)});
            }
            for (int i = 0; i < kNotes; ++i) {
                // Each note's own time, two years back, one minute apart.
                const std::int64_t at = 1'700'000'000 + 60LL * i;
                s.runUpdate(
                    "INSERT INTO thoughts (body, body_format, body_plaintext, title, river_id, "
                    "is_task, created_at, updated_at, sync_id) VALUES (?, 'markdown', ?, ?, ?, "
                    "?, ?, ?, ?)",
                    {bodies[i], plaintexts[i], "Note " + std::to_string(i),
                     std::int64_t{1 + i % kFolders}, std::int64_t{i % 7 == 0 ? 1 : 0}, at, at,
                     "sync-" + std::to_string(i)});
            }
        }));
        runUntilComplete(database.customStatement("PRAGMA wal_checkpoint(TRUNCATE)"));
        runUntilComplete(database.close());
    }

    Library() {
        folder =
            fs::temp_directory_path() / ("kestrova-bench-upgrade-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        source = folder / "template.sqlite";
        derivedSource = folder / "template-derived.sqlite";
        std::mt19937 rng(59);
        bodies.reserve(kNotes);
        std::vector<std::string> derived;
        derived.reserve(kNotes);
        for (int i = 0; i < kNotes; ++i) {
            bodies.push_back(markdownBody(rng, i));
            derived.emplace_back(text::trim(thought_editor::documentToPlaintext(
                thought_editor::markdownToDocument(bodies.back()))));
        }
        fill(source, bodies, bodies);
        fill(derivedSource, bodies, derived);
    }
    ~Library() { fs::remove_all(folder); }
};

Library& library() {
    static Library l;
    return l;
}

double& bareSeconds() {
    static double seconds = 0;
    return seconds;
}

void BM_BareConversion(benchmark::State& state) {
    const Library& lib = library();
    for (auto _ : state) {
        const auto start = Clock::now();
        std::size_t bytes = 0;
        for (const std::string& body : lib.bodies) {
            const thought_editor::Document document = thought_editor::markdownToDocument(body);
            bytes += thought_editor::documentToJson(document).size();
            bytes += thought_editor::documentToPlaintext(document).size();
        }
        benchmark::DoNotOptimize(bytes);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        bareSeconds() = bareSeconds() == 0 ? seconds : std::min(bareSeconds(), seconds);
    }
}
BENCHMARK(BM_BareConversion)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

// The longest gap between two ticks of a drawing window's frame clock.
class FrameProbe {
  public:
    FrameProbe() {
        window_.set_default_size(400, 300);
        window_.add(area_);
        window_.show_all();
        area_.add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
            const gint64 now = clock->get_frame_time();
            if (armed_ && last_ != 0) {
                longestUs_ = std::max(longestUs_, now - last_);
            }
            last_ = now;
            area_.queue_draw();
            return true;
        });
    }
    void arm() {
        armed_ = true;
        last_ = 0;
        longestUs_ = 0;
    }
    void disarm() { armed_ = false; }
    double longestMs() const { return static_cast<double>(longestUs_) / 1000.0; }
    bool ticking() const { return last_ != 0; }

  private:
    Gtk::Window window_;
    Gtk::DrawingArea area_;
    bool armed_ = false;
    gint64 last_ = 0;
    gint64 longestUs_ = 0;
};

Task<notes::MarkdownMigrationStats> upgrade(db::AppDatabase* database) {
    notes::MarkdownMigrationService service(*database);
    auto running = service.run();
    co_return co_await std::move(running);
}

void BM_UpgradePass(benchmark::State& state) {
    if (!bench::initThemedGtk()) {
        state.SkipWithError("no display");
        return;
    }
    const Library& lib = library();
    const fs::path work = lib.folder / "kestrova_db.sqlite";
    FrameProbe probe;
    double stall = 0;
    double idleStall = 0;
    double idsMs = 0;
    std::int64_t moved = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const char* suffix : {"", "-wal", "-shm"}) {
            fs::remove(work.string() + suffix);
        }
        fs::copy_file(state.range(0) == 0 ? lib.source : lib.derivedSource, work);
        auto database = std::make_unique<db::AppDatabase>(work.string());
        db::installSchemaCreation(*database);
        const auto shown = sensitive::SensitiveAccess::shown();
        int listEmissions = 0;
        bool listUpgraded = false;
        notes::NoteListHolder list(*database, notes::watchNoteListRows(*database, 1, shown),
                                   [&](const std::vector<db::Thought>& shownNotes) {
                                       ++listEmissions;
                                       listUpgraded = std::all_of(
                                           shownNotes.begin(), shownNotes.end(),
                                           [](const db::Thought& t) { return t.version == 2; });
                                   });
        int countEmissions = 0;
        auto counts = notes::watchRiverThoughtCounts(*database, shown).listen([&](auto) {
            ++countEmissions;
        });
        // As the home screen's live note ids (activeThoughtIdsProvider): the set is built on the
        // database worker; the main thread times what it does with the result.
        std::size_t liveIds = 0;
        auto ids =
            database
                ->watchQuery<std::set<std::int64_t>>(
                    [](db::Session& s) {
                        std::set<std::int64_t> live;
                        for (const db::ResultRow& row :
                             s.select("SELECT id FROM thoughts WHERE deleted = 0 ORDER BY id")) {
                            live.insert(live.end(), row.read<std::int64_t>("id"));
                        }
                        return live;
                    },
                    {"thoughts"})
                .listen([&](std::set<std::int64_t> live) {
                    const auto from = Clock::now();
                    liveIds = live.size();
                    { const std::set<std::int64_t> gone = std::move(live); }
                    idsMs = std::max(
                        idsMs,
                        std::chrono::duration<double, std::milli>(Clock::now() - from).count());
                });
        while (listEmissions == 0 || countEmissions == 0 || liveIds == 0 || !probe.ticking()) {
            Glib::MainContext::get_default()->iteration(true);
        }

        // The same probe with nothing to do: what the machine's load alone costs the frames.
        probe.arm();
        const auto idleUntil = Clock::now() + std::chrono::seconds(3);
        while (Clock::now() < idleUntil) {
            Glib::MainContext::get_default()->iteration(true);
        }
        idleStall = std::max(idleStall, probe.longestMs());
        state.ResumeTiming();

        probe.arm();
        const auto start = Clock::now();
        const auto stats = runUntilComplete(upgrade(database.get()));
        // The list showing the upgraded rows belongs to the pass.
        while (!listUpgraded) {
            Glib::MainContext::get_default()->iteration(true);
        }
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        probe.disarm();
        stall = std::max(stall, probe.longestMs());

        state.PauseTiming();
        if (stats.written != kNotes) {
            state.SkipWithError("not every note was upgraded");
        }
        const auto changed = runUntilComplete(database->customSelect(
            "SELECT COUNT(*) AS n FROM thoughts WHERE updated_at <> 1700000000 + 60 * (id - 1) "
            "OR body_format <> 'superdoc'"));
        moved = std::max(moved, changed.at(0).read<std::int64_t>("n"));
        counts.cancel();
        ids.cancel();
        runUntilComplete(database->close());
        state.ResumeTiming();
    }
    state.counters["seconds"] = seconds;
    state.counters["bare_seconds"] = bareSeconds();
    state.counters["ratio_to_bare"] = bareSeconds() > 0 ? seconds / bareSeconds() : 0;
    state.counters["longest_frame_gap_ms"] = stall;
    state.counters["idle_frame_gap_ms"] = idleStall;
    state.counters["ids_refresh_ms"] = idsMs;
    state.counters["updated_at_changed"] = static_cast<double>(moved);
}
BENCHMARK(BM_UpgradePass)
    ->ArgName("plaintext_already_derived")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
