// Notifications: a planning pass over 10k dated notes (1k of them reminders) that finds nothing to
// change, against the bare notes query of the pass run with sqlite3 on the same file and the same
// query through the database layer; and all three at 100k notes to show the growth.
#include <benchmark/benchmark.h>
#include <glib.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/async/manual_timer_source.h"
#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "features/notifications/services/local_notifications_scheduler.h"
#include "features/notifications/services/notification_settings_repository.h"
#include "services/notifications/fake_notification_client.h"

namespace {

using kestrova::DateTime;
using kestrova::runUntilComplete;
using kestrova::db::AppDatabase;
namespace notifications = kestrova::notifications;

// Fills a temporary database file with dated notes, plans them once with a fake notification
// client, then times three things on it: a repeated planning pass, the pass's notes query through
// the database layer, and the same query through the SQLite C API. Everything hangs on this fixed
// time: the notes' dates are counted from it and both clocks return it. No date passes during a
// run, so a repeated pass has the same plan to find.
const DateTime kNow = DateTime::utcFrom(2026, 3, 5, 9, 0);

// Holds what a benchmark needs for its run. It is built before the timed loop, so filling the
// database and the first planning are not measured.
struct Fixture {
    std::filesystem::path folder;
    std::shared_ptr<AppDatabase> db;
    std::shared_ptr<kestrova::services::FakeNotificationClient> client =
        std::make_shared<kestrova::services::FakeNotificationClient>();
    std::shared_ptr<notifications::LocalNotificationsScheduler> scheduler;

    explicit Fixture(int notes) {
        // GLib returns a newly allocated path, which the guard frees after folder has taken its
        // copy.
        std::unique_ptr<char, decltype(&g_free)> dir(g_dir_make_tmp("bench-notify-XXXXXX", nullptr),
                                                     &g_free);
        folder = dir.get();
        // A real file and not an in-memory database, because bareNotesQuery opens it through a
        // second connection.
        db = std::make_shared<AppDatabase>((folder / "notes.sqlite").string());
        kestrova::db::installSchemaCreation(*db);
        // Every tenth note has a reminder; the others an event or a deadline, all ahead.
        auto filling = db->transaction([notes](kestrova::db::Session& s) {
            // The date columns are filled in whole seconds, while DateTime counts microseconds.
            const std::int64_t base = kNow.epochMicros / 1'000'000;
            for (int i = 0; i < notes; ++i) {
                // The first note lies an hour ahead and the others follow a minute apart: 10 000
                // notes reach almost 7 days ahead, 100 000 about 69 days.
                const std::int64_t at = base + 3600 + i * 60;
                // Each note gets exactly one date. Of ten notes in a row, one has a reminder, the
                // four other even ones a start date and the five odd ones a due date.
                const bool reminder = i % 10 == 0;
                s.runInsert(
                    "INSERT INTO thoughts (body, title, sync_id, start_date, due_date, "
                    "reminder_at) "
                    "VALUES ('', ?, ?, ?, ?, ?)",
                    {std::string("Note ") + std::to_string(i), "sync-" + std::to_string(i),
                     (!reminder && i % 2 == 0) ? kestrova::db::SqlValue(at)
                                               : kestrova::db::SqlValue(nullptr),
                     (!reminder && i % 2 == 1) ? kestrova::db::SqlValue(at)
                                               : kestrova::db::SqlValue(nullptr),
                     reminder ? kestrova::db::SqlValue(at) : kestrova::db::SqlValue(nullptr)});
            }
        });
        runUntilComplete(std::move(filling));
        notifications::SchedulerDependencies deps;
        deps.database = db;
        deps.settings = std::make_shared<notifications::NotificationSettingsRepository>(
            db, [] { return kNow; });
        deps.client = client;
        deps.timers = std::make_shared<kestrova::ManualTimerSource>();
        deps.clock = [] { return kNow; };
        scheduler = std::make_shared<notifications::LocalNotificationsScheduler>(std::move(deps));
        runUntilComplete(scheduler->initialize());  // plans everything once
    }
    ~Fixture() {
        // The order matters: the scheduler is stopped and released while its database is still
        // open, and the folder goes last, once the file is closed.
        scheduler->dispose();
        scheduler.reset();
        runUntilComplete(db->close());
        std::filesystem::remove_all(folder);
    }
};

void quietPass(benchmark::State& state) {
    Fixture fixture(static_cast<int>(state.range(0)));
    // Taken after the fixture's first plan, so calls made by that plan don't count as changes.
    const auto scheduled = fixture.client->scheduleCalls.size();
    for (auto _ : state) {
        runUntilComplete(fixture.scheduler->rescheduleAll());
    }
    // New schedule calls are compared with the earlier count, but a cancel call fails the run even
    // if it came from the first plan.
    if (fixture.client->scheduleCalls.size() != scheduled || !fixture.client->cancelCalls.empty()) {
        state.SkipWithError("a quiet pass changed the plan");
    }
    state.counters["pending"] = static_cast<double>(fixture.client->pending.size());
}

// The same SELECT on a connection of its own, every column read.
void bareNotesQuery(benchmark::State& state) {
    Fixture fixture(static_cast<int>(state.range(0)));
    sqlite3* raw = nullptr;
    // Read-only, as the fixture's own connection stays open on the same file.
    sqlite3_open_v2((fixture.folder / "notes.sqlite").c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    const std::string& sql = notifications::schedulableThoughtsSql();
    std::int64_t rows = 0;
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        // Prepared and finalised inside the loop, so parsing and planning the SQL are part of the
        // figure.
        sqlite3_prepare_v2(raw, sql.c_str(), -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                if (sqlite3_column_type(stmt, c) == SQLITE_TEXT) {
                    benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
                } else {
                    // Takes the columns that aren't text, NULL included, which SQLite reads as 0.
                    // The values are read in place and no row is kept.
                    benchmark::DoNotOptimize(sqlite3_column_int64(stmt, c));
                }
            }
            ++rows;
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(raw);
    // The count runs over the whole loop, so it is divided back to one query: 30 000 rows in 3
    // iterations give 10 000.
    state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
}

// The same query through the database layer (worker thread, rows materialised), the first step
// of a pass.
void BM_LayerNotesQuery(benchmark::State& state) {
    Fixture fixture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto selecting = fixture.db->customSelect(notifications::schedulableThoughtsSql());
        // Taking the size makes sure the rows have arrived before the iteration ends.
        benchmark::DoNotOptimize(runUntilComplete(std::move(selecting)).size());
    }
}
void BM_QuietPass(benchmark::State& state) {
    quietPass(state);
}
void BM_BareNotesQuery(benchmark::State& state) {
    bareNotesQuery(state);
}

// The argument is the number of notes, read back through state.range(0). The library may call a
// benchmark several times to settle its iteration count, and each call builds a new fixture, so a
// run takes much longer than the reported times.
BENCHMARK(BM_BareNotesQuery)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerNotesQuery)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuietPass)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
