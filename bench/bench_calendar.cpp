// The calendar's feeds and its week grid. The notes feed (10k and 100k dated notes, a tenth in
// folders) runs the project's read beside the same join stepped on bare SQLite; the external
// feed (10k and 100k events, two attendees each) beside the same four reads on bare SQLite; both
// print the ratio. The week grid lays out and paints 300 entries into an image (under a display).
#include <benchmark/benchmark.h>
#include <gtkmm/offscreenwindow.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench_gtk.h"
#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "db/query/session.h"
#include "db/tables/external_events.h"
#include "features/calendar/providers/calendar_integration_providers.h"
#include "features/calendar/widgets/week_calendar_view.h"
#include "notes/repositories/thoughts_repository.h"

namespace {

using Clock = std::chrono::steady_clock;
using kestrova::DateTime;
using kestrova::runUntilComplete;
using kestrova::db::AppDatabase;
using kestrova::db::Session;
namespace cal = kestrova::calendar;

// Fills the whole database in a single transaction, so a large count costs one commit instead of
// one per note. The lambda captures locals by reference, which holds because runUntilComplete
// returns only after the transaction has finished with them. The in-memory data lives and dies
// with the returned object.
std::unique_ptr<AppDatabase> datedNotes(int count) {
    auto db = std::make_unique<AppDatabase>(":memory:");
    // Has to come before the transaction, whose inserts need the tables to exist.
    kestrova::db::installSchemaCreation(*db);
    kestrova::notes::ThoughtsRepository repo(*db);
    runUntilComplete(db->transaction([&](Session& s) {
        const DateTime now = DateTime::now();
        for (int r = 1; r <= 12; ++r) {
            s.runUpdate("INSERT INTO rivers (id, name) VALUES (?, ?)",
                        {kestrova::db::toSqlValue(std::int64_t{r}),
                         kestrova::db::toSqlValue("River " + std::to_string(r))});
        }
        for (int i = 0; i < count; ++i) {
            kestrova::notes::NewThoughtFields fields;
            // The month stays January while the day argument runs from 1 to 365, so the spread
            // over the year rests on localFrom carrying surplus days into later months. Hours run
            // from 9 to 16.
            fields.startDate = DateTime::localFrom(2025, 1, 1 + i % 365, 9 + i % 8);
            fields.endDate = *fields.startDate + std::chrono::hours(1);
            if (i % 10 == 0) {
                // Only multiples of 10 get here, so i % 12 is always even and the ids used are the
                // odd ones from 1 to 11: i = 10 gives 11, i = 20 gives 9. All of them exist among
                // the 12 rivers inserted above.
                fields.riverId = 1 + i % 12;
            }
            repo.insertThought(s, "Event " + std::to_string(i), fields, now);
        }
        // Undated notes the feed leaves out.
        for (int i = 0; i < count / 10; ++i) {
            repo.insertThought(s, "Plain " + std::to_string(i), {}, now);
        }
    }));
    return db;
}

// Steps every row and reads every column, as a mapping layer must.
std::size_t stepAll(sqlite3_stmt* stmt) {
    // Not a true byte count: it mixes text lengths with the low bits of integers. Its purpose is
    // to make the result depend on the values read, so that the reads can't be dropped as unused.
    std::size_t bytes = 0;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER:
                    // Keeping just the low bit uses the value while adding at most 1, so large or
                    // negative integers can't distort the sum.
                    bytes += static_cast<std::size_t>(sqlite3_column_int64(stmt, c) & 1);
                    break;
                case SQLITE_TEXT:
                    // Builds a std::string so that the bare side also pays for copying the text
                    // out of SQLite, whose pointer is valid only until the next step.
                    bytes +=
                        std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)))
                            .size();
                    break;
                default:
                    break;
            }
        }
    }
    sqlite3_reset(stmt);
    return bytes;
}

// Compiles the statement anew on each call, so the bare time includes preparing the SQL as well as
// stepping it. The statement belongs to this function and is finalized before it returns.
std::size_t bareQuery(Session& s, const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(s.handle(), sql.c_str(), -1, &stmt, nullptr);
    const std::size_t n = stepAll(stmt);
    sqlite3_finalize(stmt);
    return n;
}

void report(benchmark::State& state, double project, double bare) {
    state.counters["project_ms"] = project * 1e3 / static_cast<double>(state.iterations());
    state.counters["bare_ms"] = bare * 1e3 / static_cast<double>(state.iterations());
    state.counters["ratio"] = bare > 0 ? project / bare : 0;
}

// Both reads go through db->run and runUntilComplete, so the cost of dispatching is on both sides
// of the ratio. The benchmark's own time column covers the two together; only the counters tell
// them apart.
void BM_CalendarNotesFeed(benchmark::State& state) {
    auto db = datedNotes(static_cast<int>(state.range(0)));
    // Built once before the loop, so the bare time leaves out composing the SQL text.
    const std::string sql = cal::datedNotesSql(*db);
    double project = 0, bare = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        auto entries =
            runUntilComplete(db->run([&](Session& s) { return cal::readDatedNotes(s, *db); }));
        const auto b = Clock::now();
        benchmark::DoNotOptimize(
            runUntilComplete(db->run([&](Session& s) { return bareQuery(s, sql); })));
        const auto c = Clock::now();
        // Sits after the last clock reading, and the entries are destroyed later still, so freeing
        // them counts towards neither total.
        benchmark::DoNotOptimize(entries);
        project += std::chrono::duration<double>(b - a).count();
        bare += std::chrono::duration<double>(c - b).count();
    }
    report(state, project, bare);
}
BENCHMARK(BM_CalendarNotesFeed)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Inserts parents before the rows that refer to them: accounts, calendars, events, then attendees.
// The ids are given explicitly so that later rows can name them without reading them back.
std::unique_ptr<AppDatabase> externalEvents(int count) {
    auto db = std::make_unique<AppDatabase>(":memory:");
    kestrova::db::installSchemaCreation(*db);
    runUntilComplete(db->transaction([&](Session& s) {
        s.runUpdate(
            "INSERT INTO external_calendar_accounts (id, provider, account_id, email) VALUES "
            "(1, 'google', 'a', 'me@example.org'), (2, 'microsoft', 'b', 'me@example.com')",
            {});
        s.runUpdate(
            "INSERT INTO external_calendars (id, account_ref_id, provider, provider_calendar_id, "
            "name) VALUES (1, 1, 'google', 'c1', 'Work'), (2, 2, 'microsoft', 'c2', 'Home')",
            {});
        // Starts at 1 because i is also the row id. Account and calendar use the same 1 + i % 2,
        // which keeps each event's calendar under its own account: odd events go to pair 2, even
        // ones to pair 1.
        for (int i = 1; i <= count; ++i) {
            const DateTime start = DateTime::localFrom(2025, 1, 1 + i % 365, 8 + i % 9);
            s.runUpdate(
                "INSERT INTO external_events (id, provider, account_ref_id, calendar_ref_id, "
                "provider_event_id, title, start_at, end_at) VALUES (?, 'google', ?, ?, ?, ?, ?, "
                "?)",
                {kestrova::db::toSqlValue(std::int64_t{i}),
                 kestrova::db::toSqlValue(std::int64_t{1 + i % 2}),
                 kestrova::db::toSqlValue(std::int64_t{1 + i % 2}),
                 kestrova::db::toSqlValue("e" + std::to_string(i)),
                 kestrova::db::toSqlValue("Meeting " + std::to_string(i)),
                 kestrova::db::toSqlValue(start),
                 kestrova::db::toSqlValue(start + std::chrono::hours(1))});
            for (int k = 0; k < 2; ++k) {
                s.runUpdate(
                    "INSERT INTO external_event_attendees (external_event_id, email, "
                    "display_name) VALUES (?, ?, ?)",
                    {kestrova::db::toSqlValue(std::int64_t{i}),
                     kestrova::db::toSqlValue("p" + std::to_string(k) + "@example.org"),
                     kestrova::db::toSqlValue("Person " + std::to_string(k))});
            }
        }
    }));
    return db;
}

// The feed's four reads stepped on bare SQLite.
std::size_t bareExternal(Session& s) {
    std::size_t n = 0;
    // Each view is copied into a std::string because bareQuery passes c_str() to SQLite, and a
    // string_view need not end in a null character.
    for (std::string_view sql : kestrova::db::externalCalendarEventViewsSql()) {
        n += bareQuery(s, std::string(sql));
    }
    return n;
}

void BM_CalendarExternalFeed(benchmark::State& state) {
    auto db = externalEvents(static_cast<int>(state.range(0)));
    double project = 0, bare = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        auto views = runUntilComplete(
            db->run([&](Session& s) { return kestrova::db::readExternalCalendarEventViews(s); }));
        const auto b = Clock::now();
        benchmark::DoNotOptimize(
            runUntilComplete(db->run([&](Session& s) { return bareExternal(s); })));
        const auto c = Clock::now();
        benchmark::DoNotOptimize(views);
        project += std::chrono::duration<double>(b - a).count();
        bare += std::chrono::duration<double>(c - b).count();
    }
    report(state, project, bare);
}
BENCHMARK(BM_CalendarExternalFeed)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// A week of the grid with `count` entries: layout and the paint of the viewport's slice into an
// image surface, every frame after the first (whose paint is reported on its own).
void BM_CalendarWeekFrame(benchmark::State& state) {
    // SkipWithError only marks the run as failed, so the return is needed to keep the GTK code
    // below from running without a display.
    if (!kestrova::bench::initThemedGtk()) {
        state.SkipWithError("no display");
        return;
    }
    const auto zone = cal::CalendarZone::local();
    const DateTime monday = zone.startOfWeek(DateTime::localFrom(2025, 3, 3));
    cal::WeekViewInputs inputs;
    inputs.weekStart = monday;
    const auto count = static_cast<int>(state.range(0));
    // Every sixth entry has just a due date, so 300 entries give 50 of those and 250 with a start
    // and an end. The day is i % 7, which spreads them evenly over the week.
    for (int i = 0; i < count; ++i) {
        kestrova::db::Thought t;
        t.id = i + 1;
        t.title = "Entry " + std::to_string(i);
        if (i % 6 == 0) {
            t.dueDate = zone.addCalendarDays(monday, i % 7) + std::chrono::minutes(60 * (i % 24));
        } else {
            // Starts lie 0 to 1290 minutes into the day and lengths run from 30 to 90, so the
            // latest end is at 1380 minutes, short of 24 hours. Entry 7 falls on the first day,
            // starts at 210 minutes and lasts 60.
            t.startDate = zone.addCalendarDays(monday, i % 7) + std::chrono::minutes(30 * (i % 44));
            t.endDate = *t.startDate + std::chrono::minutes(30 + 15 * (i % 5));
        }
        // The optional is spelled out because a plain integer and std::nullopt have no common type
        // for the conditional.
        t.riverId = i % 4 == 0 ? std::optional<std::int64_t>(i % 9) : std::nullopt;
        inputs.entries.push_back(cal::CalendarCommitmentEntry::ofThought(t, std::nullopt));
    }
    Gtk::OffscreenWindow window;
    cal::WeekCalendarView view(zone, inputs, {});
    window.set_default_size(1200, 800);
    window.add(view);
    window.show_all();
    // Handles the pending events without blocking, so that the grid has its real allocation before
    // its width and height are read for the surface.
    while (Gtk::Main::events_pending()) {
        Gtk::Main::iteration(false);
    }
    auto& grid = view.grid();
    // Covers the full grid and not just the viewport, so the clip below can use scroll positions
    // as surface coordinates directly.
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, grid.get_allocated_width(),
                                               grid.get_allocated_height());
    // A frame paints what the viewport shows (GTK clips the grid's draw to it), about half the
    // 24 hours in an 800 px window.
    const auto adjustment = view.scroller().get_vadjustment();
    // Creates a new context each time because cairo clips only ever shrink within one; the flush
    // keeps any pending drawing inside the measured time.
    const auto frame = [&] {
        auto cr = Cairo::Context::create(surface);
        cr->rectangle(0, adjustment->get_value(), grid.get_allocated_width(),
                      adjustment->get_page_size());
        cr->clip();
        gtk_widget_draw(GTK_WIDGET(grid.gobj()), cr->cobj());
        surface->flush();
    };
    const auto first = Clock::now();
    frame();  // nothing cached yet
    const double firstPaint = std::chrono::duration<double>(Clock::now() - first).count();
    double layout = 0, paint = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        // Passes the same inputs every time, so iterations are comparable. The time up to b counts
        // as layout and the frame after it as paint.
        view.setInputs(inputs);  // the layout of every build
        const auto b = Clock::now();
        frame();
        layout += std::chrono::duration<double>(b - a).count();
        paint += std::chrono::duration<double>(Clock::now() - b).count();
    }
    // A single measurement taken before the loop, hence not divided by the iterations like the two
    // averages below.
    state.counters["first_paint_ms"] = firstPaint * 1e3;
    state.counters["entries"] = count;
    state.counters["layout_ms"] = layout * 1e3 / static_cast<double>(state.iterations());
    state.counters["paint_ms"] = paint * 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CalendarWeekFrame)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

}  // namespace
