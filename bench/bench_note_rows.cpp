// The note rows: one row laid out and painted, a list frame of 40 rows (goal: well under 4 ms),
// and the context card's backlinks at 100 000 notes through the link index, beside the LIKE scan
// over every body that answered before (the bare SQL on the same file). The row figures need a
// display: run under xvfb-run.
#include <benchmark/benchmark.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/main.h>
#include <gtkmm/settings.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "bench_gtk.h"
#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "design/widgets/theme_runtime.h"
#include "features/home_screen/providers/context_card_data.h"
#include "features/home_screen/widgets/note_row_paint.h"
#include "notes/logic/note_links.h"

namespace {

namespace fs = std::filesystem;
using namespace kestrova;

// Two groups of timings share this file. The row benchmarks paint forty made-up notes into an
// off-screen image through the Rows fixture, which holds the notes, the list entries pointing at
// them and the text cache. The backlink benchmarks both open the file made by linkedNotes and walk
// through the same targets, once with a plain SQL scan and once with a NoteLinkIndex. GTK has to
// be initialised before a Rows is built, as it contains a widget.
constexpr int kNotes = 100'000;

bool initGtk() {
    return bench::initThemedGtk();
}

// Forty varied rows: plain notes, tasks with due dates, events, pinned notes, links.
std::vector<db::Thought> rowNotes() {
    std::vector<db::Thought> notes(40);
    const DateTime now = DateTime::now();
    // The remainders overlap on purpose of variety: note 9 is an open task, due in nine hours, an
    // event and pinned, while note 1 has just a due date.
    for (int i = 0; i < 40; ++i) {
        db::Thought& n = notes[i];
        n.id = i + 1;
        n.title = "Note " + std::to_string(i) + " about the garden, the budget and the trip";
        n.preview =
            i % 5 == 0 ? "See [docs](https://example.org/" + std::to_string(i) + ")" : *n.title;
        // Notes lie eight hours apart, so the last one, i = 39, is 13 days old.
        n.createdAt = DateTime::fromMicros(now.epochMicros - i * 86'400'000'000LL / 3);
        n.isTask = i % 3 == 0;
        n.status = i % 6 == 0 ? "done" : "open";
        if (i % 4 == 1) {
            n.dueDate = DateTime::fromMicros(now.epochMicros + i * 3'600'000'000LL);
        }
        if (i % 7 == 2) {
            n.startDate = now;
            n.endDate = DateTime::fromMicros(now.epochMicros + 3'600'000'000LL);
        }
        if (i % 9 == 0) {
            n.pinnedAt = now;
        }
    }
    return notes;
}

// The entries point into notes, so that vector must not grow or be replaced once the constructor
// has run. Member order matters too: notes is filled before the constructor reads it, and surface
// exists before cr is created on it.
struct Rows {
    std::vector<db::Thought> notes = rowNotes();
    std::vector<home::NoteListEntry> entries;
    Gtk::DrawingArea widget;
    Cairo::RefPtr<Cairo::ImageSurface> surface =
        Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 360, 2400);
    Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create(surface);
    home::RowTextCache texts;  // as the list keeps it between frames
    Rows() {
        for (const db::Thought& n : notes) {
            home::NoteListEntry e;
            e.thought = &n;
            entries.push_back(e);
        }
    }
};

void BM_NoteRowPaint(benchmark::State& state) {
    if (!initGtk()) {
        state.SkipWithError("no display");
        return;
    }
    Rows rows;
    const DateTime now = DateTime::now();
    const home::NoteRowFlags flags;
    std::size_t i = 0;
    for (auto _ : state) {
        // Walks round the forty rows, so the figure is an average over the different kinds and not
        // the cost of one. They are painted over each other at y = 0.
        const home::NoteListEntry& e = rows.entries[i++ % rows.entries.size()];
        home::paintNoteRow(rows.widget, rows.cr, e, 0, 360, flags, now, &rows.texts);
    }
    rows.surface->flush();
}
BENCHMARK(BM_NoteRowPaint)->Unit(benchmark::kMicrosecond);

void BM_NoteListFrame40Rows(benchmark::State& state) {
    if (!initGtk()) {
        state.SkipWithError("no display");
        return;
    }
    Rows rows;
    for (auto _ : state) {
        // One iteration is a whole frame: the background is cleared, then the rows are stacked by
        // adding up their heights. The time is read once, so the rows of a frame agree on what now
        // is.
        const DateTime now = DateTime::now();
        rows.cr->set_source_rgb(1, 1, 1);
        rows.cr->paint();
        double y = 0;
        for (const home::NoteListEntry& e : rows.entries) {
            home::NoteRowFlags flags;
            // Ids start at 1, so the hovered row is the seventh. The flags are made anew for each
            // row, which keeps the hover from carrying over.
            flags.hovered = e.thought->id == 7;
            home::paintNoteRow(rows.widget, rows.cr, e, y, 360, flags, now, &rows.texts);
            y += home::noteRowHeight(e);
        }
    }
    rows.surface->flush();
}
BENCHMARK(BM_NoteListFrame40Rows)->Unit(benchmark::kMillisecond);

// 100 000 notes of about 300 characters; one in ten links to one of the first thousand notes
// (a wiki link or a note address), so note k has a few dozen backlinks.
std::shared_ptr<db::AppDatabase> linkedNotes() {
    const fs::path dir = fs::temp_directory_path() / "kestrova-bench-note-rows";
    fs::create_directories(dir);
    const fs::path file = dir / "links-100k.sqlite";
    // Checked before the database is opened, because opening creates the file. The file stays in
    // the temporary folder for later runs, so a change to kNotes or to the note text shows once it
    // has been deleted.
    const bool fresh = !fs::exists(file);
    auto database = std::make_shared<db::AppDatabase>(file.string());
    db::installSchemaCreation(*database);
    if (fresh) {
        // One transaction for the whole fill, so the 100 000 inserts share a single commit.
        runUntilComplete(database->transaction([](db::Session& s) {
            const std::string filler(260, 'x');
            for (int i = 1; i <= kNotes; ++i) {
                std::string body = "Note " + std::to_string(i) + " " + filler;
                if (i % 10 == 0) {
                    // Targets run from 1 to 1000: note 10 links to 2, note 9990 to 1000 and note
                    // 10000 to 1. That makes ten links to each target.
                    const std::string target = std::to_string(i / 10 % 1000 + 1);
                    // The link form follows the target: odd targets get wiki links and even ones
                    // get addresses, as note 10000 writes [[t|1]] and note 10 the address of 2.
                    body += i % 20 == 0 ? " [[t|" + target + "]]"
                                        : " [t](kestrova://thought/" + target + ")";
                }
                s.runInsert("INSERT INTO thoughts(body, title, body_plaintext) VALUES (?, ?, ?)",
                            {body, "Note " + std::to_string(i), body});
            }
            return 0;
        }));
    }
    return database;
}

void BM_BacklinksLikeScanBaseline(benchmark::State& state) {
    auto database = linkedNotes();
    std::int64_t target = 0;
    for (auto _ : state) {
        // Steps 1, 2, 3 and so on, going back to 1 after 1000; the twenty iterations use targets 1
        // to 20.
        target = target % 1000 + 1;
        const std::string k = notes::escapeLikePattern(std::to_string(target));
        const std::string address =
            notes::escapeLikePattern("kestrova://thought/" + std::to_string(target));
        // The patterns start with a wildcard, so SQLite can't narrow the search by an index on the
        // text and has to test the bodies one by one. The values must stay in the order of the
        // question marks.
        auto rows = runUntilComplete(database->customSelect(
            "SELECT id FROM thoughts WHERE deleted = 0 AND id != ? AND (body LIKE ? ESCAPE '\\' "
            "OR body LIKE ? ESCAPE '\\' OR body_json LIKE ? ESCAPE '\\') ORDER BY updated_at "
            "DESC LIMIT 200",
            {target, "%|" + k + "]]%", "%" + address + "%", "%" + address + "\"%"}));
        benchmark::DoNotOptimize(rows);
    }
    runUntilComplete(database->close());
}
BENCHMARK(BM_BacklinksLikeScanBaseline)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_BacklinksThroughLinkIndex(benchmark::State& state) {
    auto database = linkedNotes();
    auto index = std::make_shared<notes::NoteLinkIndex>();
    // Runs before the loop on the index object the loop uses, so what this first call has to
    // prepare is not timed. The data holds ten links to note 1, from notes 10000, 20000 and so on
    // up to 100000, to compare the counter with.
    const auto first = runUntilComplete(notes::cardBacklinks(*database, index, 1, true));
    state.counters["backlinks_of_1"] = static_cast<double>(first.size());
    std::int64_t target = 0;
    for (auto _ : state) {
        target = target % 1000 + 1;
        auto found = runUntilComplete(notes::cardBacklinks(*database, index, target, true));
        benchmark::DoNotOptimize(found);
    }
    runUntilComplete(database->close());
}
BENCHMARK(BM_BacklinksThroughLinkIndex)->Unit(benchmark::kMillisecond);

}  // namespace
