// The data hub's goals: exporting 10k notes (query, Markdown, names, deflate) against a bare
// libzip deflate of the same texts, the file browser's first load of 5,000 entries against a bare
// SELECT of the same rows, and its search per keystroke over 5,000 entries (p95 in the "p95_ms"
// counter). Each also runs at 10x its size.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "features/settings_screen/data_hub/services/notes_export_service.h"
#include "features/settings_screen/files/logic/river_file_sections.h"
#include "features/settings_screen/files/services/media_browser_search.h"
#include "notes/repositories/media_assets_repository.h"

namespace kestrova {
namespace {

std::string noteText(int i) {
    return "# Note " + std::to_string(i) + "\n\nSome words about the plan for week " +
           std::to_string(i % 52) + ", with a list:\n\n- first item\n- second item " +
           std::to_string(i * 7) +
           "\n- third item\n\nAnd a closing paragraph that runs on for a while so the note has "
           "a realistic length of a few hundred bytes, as most notes do.\n";
}

std::unique_ptr<db::AppDatabase> exportFixture(int notes) {
    auto database = std::make_unique<db::AppDatabase>(":memory:");
    db::installSchemaCreation(*database);
    runUntilComplete(database->transaction([notes](db::Session& s) {
        for (int f = 0; f < 20; ++f) {
            s.runUpdate("INSERT INTO rivers (name) VALUES ('Folder " + std::to_string(f) + "')",
                        {});
        }
        for (int i = 0; i < notes; ++i) {
            s.runUpdate("INSERT INTO thoughts (title, body, river_id, sync_id) VALUES (?, ?, ?, ?)",
                        {db::SqlValue("Note " + std::to_string(i % 500)), db::SqlValue(noteText(i)),
                         i % 3 == 0 ? db::SqlValue() : db::SqlValue(std::int64_t{1 + i % 20}),
                         db::SqlValue("sync-" + std::to_string(i))});
        }
        return 0;
    }));
    return database;
}

using BareFiles = std::vector<std::pair<std::string, std::string>>;

BareFiles bareFiles(int notes) {
    BareFiles files;
    for (int i = 0; i < notes; ++i) {
        files.emplace_back("Folder/Note-" + std::to_string(i) + ".md", noteText(i));
    }
    return files;
}

// The baseline: the same texts, already in memory, deflated by libzip with nothing else.
void bareLibzipDeflate(const BareFiles& files) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_source_keep(buffer);
    for (const auto& [name, text] : files) {
        const auto index =
            zip_file_add(zip, name.c_str(), zip_source_buffer(zip, text.data(), text.size(), 0), 0);
        zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
    }
    zip_close(zip);
    zip_source_free(buffer);
    zip_error_fini(&error);
}

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Each iteration also runs the bare baseline right after the export (outside the timed part), so
// "ratio" compares the two under the same load: absolute times on a shared machine swing.
void BM_ExportNotes(benchmark::State& state) {
    const int notes = static_cast<int>(state.range(0));
    auto database = exportFixture(notes);
    const BareFiles files = bareFiles(notes);
    settings_data::NotesExportService service(*database);
    std::size_t bytes = 0;
    double buildMs = 0;
    double zipMs = 0;
    double bareMs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        auto built = runUntilComplete(service.buildExportArchive({}));
        buildMs += msSince(t0);
        const auto t1 = std::chrono::steady_clock::now();
        bytes = settings_data::encodeExportZip(built.archive, DateTime::now()).size();
        zipMs += msSince(t1);
        state.PauseTiming();
        built = {};
        const auto t2 = std::chrono::steady_clock::now();
        bareLibzipDeflate(files);
        bareMs += msSince(t2);
        state.ResumeTiming();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["zip_bytes"] = static_cast<double>(bytes);
    // Where the time goes: reading the rows while their entries are prepared and deflated, then
    // handing the deflated entries to libzip and writing the archive.
    state.counters["build_ms"] = buildMs / n;
    state.counters["zip_ms"] = zipMs / n;
    state.counters["bare_ms"] = bareMs / n;
    state.counters["ratio"] = (buildMs + zipMs) / bareMs;
}
BENCHMARK(BM_ExportNotes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BareLibzipDeflate(benchmark::State& state) {
    const BareFiles files = bareFiles(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        bareLibzipDeflate(files);
    }
}
BENCHMARK(BM_BareLibzipDeflate)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Files spread over notes in 40 folders (a third of the notes at Home), each note with a body of
// a few hundred bytes, as the file browser's first load reads them.
std::unique_ptr<db::AppDatabase> mediaFixture(int files) {
    auto database = std::make_unique<db::AppDatabase>(":memory:");
    db::installSchemaCreation(*database);
    runUntilComplete(database->transaction([files](db::Session& s) {
        for (int f = 0; f < 40; ++f) {
            s.runUpdate("INSERT INTO rivers (name) VALUES (?)",
                        {db::SqlValue("Folder " + std::to_string(f))});
        }
        const int notes = std::max(1, files / 3);
        for (int i = 0; i < notes; ++i) {
            s.runUpdate(
                "INSERT INTO thoughts (title, body, river_id) VALUES (?, ?, ?)",
                {db::SqlValue("Meeting notes " + std::to_string(i)), db::SqlValue(noteText(i)),
                 i % 3 == 0 ? db::SqlValue() : db::SqlValue(std::int64_t{1 + i % 40})});
        }
        for (int i = 0; i < files; ++i) {
            s.runUpdate(
                "INSERT INTO media_assets (asset_id, thought_id, media_type, display_name, "
                "local_path, mime_type, file_extension, byte_size, updated_at) "
                "VALUES (?, ?, ?, ?, ?, 'image/png', 'png', 1024, ?)",
                {db::SqlValue("asset-" + std::to_string(i)),
                 db::SqlValue(std::int64_t{1 + i % notes}), db::SqlValue("image"),
                 db::SqlValue("Photo " + std::to_string(i)),
                 db::SqlValue("/tmp/media/asset-" + std::to_string(i) + ".png"),
                 db::SqlValue(std::int64_t{1700000000 + i})});
        }
        return 0;
    }));
    return database;
}

// The baseline: the same join on the same connection through the bare SQLite API, every column
// of the three tables stepped over and read, nothing mapped.
std::size_t bareBrowserSelect(db::AppDatabase& database) {
    return runUntilComplete(database.run([](db::Session& s) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(s.handle(),
                           "SELECT m.*, t.*, r.* FROM media_assets m "
                           "LEFT OUTER JOIN thoughts t ON t.id = m.thought_id "
                           "LEFT OUTER JOIN rivers r ON r.id = t.river_id "
                           "WHERE m.deleted = 0 AND t.deleted = 0 AND "
                           "(t.river_id IS NULL OR r.deleted = 0) ORDER BY m.updated_at DESC",
                           -1, &statement, nullptr);
        std::size_t rows = 0;
        std::size_t bytes = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            ++rows;
            const int columns = sqlite3_column_count(statement);
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(statement, c) == SQLITE_TEXT) {
                    bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, c));
                } else {
                    bytes += static_cast<std::size_t>(sqlite3_column_int64(statement, c) & 1);
                }
            }
        }
        sqlite3_finalize(statement);
        benchmark::DoNotOptimize(bytes);
        return rows;
    }));
}

// The file browser's first load: every entry with its note and folder. Each iteration also runs
// the bare SELECT right after (outside the timed part) for the ratio under the same load.
void BM_FileBrowserFirstLoad(benchmark::State& state) {
    auto database = mediaFixture(static_cast<int>(state.range(0)));
    notes::MediaAssetsRepository repository(*database);
    double loadMs = 0;
    double bareMs = 0;
    std::size_t entries = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        entries = runUntilComplete(repository.browserEntries()).size();
        loadMs += msSince(t0);
        state.PauseTiming();
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(bareBrowserSelect(*database));
        bareMs += msSince(t1);
        state.ResumeTiming();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["load_ms"] = loadMs / n;
    state.counters["bare_ms"] = bareMs / n;
    state.counters["ratio"] = loadMs / bareMs;
}
BENCHMARK(BM_FileBrowserFirstLoad)
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

std::vector<notes::MediaBrowserAssetEntry> mediaEntries(int count) {
    const char* types[] = {"image", "file", "audio"};
    const char* extensions[] = {"png", "pdf", "m4a", "docx", "csv"};
    std::vector<notes::MediaBrowserAssetEntry> out;
    for (int i = 0; i < count; ++i) {
        notes::MediaBrowserAssetEntry e;
        e.asset.mediaType = types[i % 3];
        e.asset.displayName = (i % 4 ? "Quarterly report " : "Photo ") + std::to_string(i);
        e.asset.fileExtension = extensions[i % 5];
        e.asset.mimeType =
            i % 5 == 1 ? std::optional<std::string>("application/pdf") : std::nullopt;
        e.thought = db::Thought{};
        e.thought->title = "Meeting notes " + std::to_string(i % 300);
        e.river = db::River{};
        e.river->name = "Folder " + std::to_string(i % 40);
        out.push_back(std::move(e));
    }
    return out;
}

void BM_MediaSearchPerKeystroke(benchmark::State& state) {
    const auto entries = mediaEntries(static_cast<int>(state.range(0)));
    // The page prepares the entries once when they load; each keystroke then only scores.
    const auto indexStart = std::chrono::steady_clock::now();
    const settings_files::MediaBrowserSearchIndex index(entries);
    state.counters["index_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - indexStart)
            .count();
    const std::string typed = "quartrly rep";  // a typo, so fuzzy scoring runs too
    std::vector<double> samples;
    for (auto _ : state) {
        for (std::size_t n = 1; n <= typed.size(); ++n) {
            const auto start = std::chrono::steady_clock::now();
            auto result = index.searchRefs(typed.substr(0, n));
            benchmark::DoNotOptimize(result);
            samples.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
        }
    }
    std::sort(samples.begin(), samples.end());
    state.counters["p95_ms"] = samples[samples.size() * 95 / 100];
}
BENCHMARK(BM_MediaSearchPerKeystroke)
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// What the file browser does per keystroke before it makes tiles: the search, then the results
// grouped into sections (copied once, sorted by precomputed keys).
void BM_FileBrowserKeystroke(benchmark::State& state) {
    const auto entries = mediaEntries(static_cast<int>(state.range(0)));
    const settings_files::MediaBrowserSearchIndex index(entries);
    const std::string typed = "quartrly rep";
    std::vector<double> samples;
    for (auto _ : state) {
        for (std::size_t n = 1; n <= typed.size(); ++n) {
            const auto start = std::chrono::steady_clock::now();
            auto sections =
                settings_files::buildRiverFileSections(index.searchRefs(typed.substr(0, n)));
            benchmark::DoNotOptimize(sections);
            samples.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
        }
    }
    std::sort(samples.begin(), samples.end());
    state.counters["p95_ms"] = samples[samples.size() * 95 / 100];
}
BENCHMARK(BM_FileBrowserKeystroke)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace kestrova
