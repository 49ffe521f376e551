// What typing costs the editor's persistence, key by key, as the app does it: each key is
// followed by the draft write, the save and the history checkpoint its timers start (the
// manual clock moves past all of them), on a database of 10k notes. Two notes: a short one
// (two lines) and one of 1 MB (10 000 paragraphs), a key typed into its middle paragraph.
// Counters: `cpu_ms_per_key` (this process's CPU, every thread, per key), `rss_growth_mb` (resident
// memory after the 12 keys less before them, the note opened and settled first). The first
// repetition also fills SQLite's page cache (32 MB at most) and maps the database's pages; the
// median of the later ones is the steady figure. The short note is typed into once more with the
// home list of the 10k notes listening, as the app's home screen does (`list_values`: the values
// the list's query gave over the keys).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "bench_editor_stores.h"
#include "core/async/main_loop.h"
#include "core/async/manual_timer_source.h"
#include "core/async/run_until_complete.h"
#include "core/async/stream_subscription.h"
#include "db/creation/schema_creation.h"
#include "features/thought_editor/state/thought_editor_state.h"
#include "notes/providers/note_lists.h"
#include "notes/sensitive/sensitive_access.h"

namespace {

using namespace kestrova;
using namespace kestrova::thought_editor;

constexpr int kNotes = 10'000;
constexpr int kKeys = 12;

std::string words(std::mt19937& rng, std::size_t bytes) {
    static const char* const pool[] = {"river", "note",  "garden", "stone",  "light",  "paper",
                                       "cloud", "field", "market", "window", "silver", "morning"};
    std::string out;
    while (out.size() < bytes) {
        out += pool[rng() % 12];
        out += ' ';
    }
    return out;
}

double residentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e6;
}

// The resident pages of one kind (`RssAnon`, `RssFile`) from /proc/self/status, in MB.
double residentOfKindMb(const std::string& kind) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(kind + ":", 0) == 0) {
            return std::stod(line.substr(kind.size() + 1)) / 1e3;
        }
    }
    return 0;
}

// Bytes malloc has handed out and not had back, in MB.
double heapInUseMb() {
    const auto info = ::mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / 1e6;
}

double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct World : bench::EditorBenchStores {
    std::int64_t shortNote = 0;
    std::int64_t largeNote = 0;
    std::int64_t hugeNote = 0;     // made on first use: 20 MB
    std::int64_t bracketNote = 0;  // made on first use: one line of 50 000 "[" and 50 000 "]("

    World() : EditorBenchStores("keys") {
        std::mt19937 rng(11);
        runUntilComplete(database->transaction([&rng](db::Session& s) {
            for (int i = 0; i < kNotes; ++i) {
                const std::string title = "Note " + std::to_string(i);
                const std::string body = words(rng, 600);
                s.runUpdate(
                    "INSERT INTO thoughts (title, preview, body, body_plaintext, sync_id) "
                    "VALUES (?, ?, ?, ?, ?)",
                    {title, title, body, body, "sync-" + std::to_string(i)});
            }
        }));
        shortNote = runUntilComplete(thoughts->create("Groceries\nmilk and bread"));
        std::string large = "Large\n";
        for (int i = 0; i < 10'000; ++i) {
            large += words(rng, 96) + "\n\n";
        }
        largeNote = runUntilComplete(thoughts->create(large));
    }
};

World& world() {
    static World w;
    return w;
}

std::int64_t hugeNote(World& w) {
    if (w.hugeNote == 0) {
        std::mt19937 rng(13);
        std::string huge = "Huge\n";
        for (int i = 0; i < 200'000; ++i) {
            huge += words(rng, 96) + "\n\n";
        }
        w.hugeNote = runUntilComplete(w.thoughts->create(huge));
    }
    return w.hugeNote;
}

std::int64_t bracketNote(World& w) {
    if (w.bracketNote == 0) {
        std::string line(50'000, '[');
        for (int i = 0; i < 50'000; ++i) {
            line += "](";
        }
        w.bracketNote = runUntilComplete(w.thoughts->create("Brackets\n" + line));
    }
    return w.bracketNote;
}

// Lets every write the timers started reach the database and come back: the timers are moved on
// until none is left, the save has stored the text and the draft and the save of the last key were
// written (a 20 MB note's conversions take seconds on the workers, so a count of loop turns is not
// enough). `writes` counts the writes the state reported; `expected` is how many must have been.
struct Writes {
    int drafts = 0;
    int saves = 0;
};

void drain(World& w) {
    runUntilComplete(w.database->run([](db::Session&) {}));
    pumpMainLoop();
}

void settle(World& w, ThoughtEditorState& state, ManualTimerSource& timers, const Writes& writes,
            Writes expected) {
    for (int i = 0; i < 100'000; ++i) {
        drain(w);
        const bool written = writes.drafts >= expected.drafts && writes.saves >= expected.saves;
        if (written && !state.isSaving() && !state.hasUnsavedChanges() &&
            timers.activeCount() == 0 && w.pending->pendingCount(state.activeThoughtId()) == 0) {
            // What the last replies started (the history checkpoint's transaction) ends too.
            for (int k = 0; k < 20; ++k) {
                drain(w);
            }
            return;
        }
        if (timers.activeCount() > 0 && !state.isSaving()) {
            timers.advance(std::chrono::seconds(5));
        } else {
            ::usleep(1000);
        }
    }
}

// What the home list does meanwhile: nothing (no list open), the whole list read again after
// each save, or (the app's list) the saved note's row alone.
enum class HomeList { none, whole, patched };

// Listens to the home list's query and turns every value into list rows, as the list's holder
// does; the rows of the last value are kept, like the shown list's.
struct ListedHome {
    ListedHome(World& w, HomeList kind) : world(w) {
        if (kind == HomeList::none) {
            return;
        }
        const auto access = sensitive::SensitiveAccess::shown();
        auto rows = notes::watchNoteListRows(
            *w.database, std::nullopt, access,
            kind == HomeList::whole ? notes::ListSaves::rereadWhole : notes::ListSaves::patchRows);
        subscription = rows.listen([this](notes::ListedRows value) {
            ++values;
            spawn(map(std::move(value)), "bench list rows");
        });
    }
    Task<void> map(notes::ListedRows value) {
        auto mapping = notes::thoughtsFromListRows(*world.database, std::move(value));
        shown = co_await std::move(mapping);
    }
    World& world;
    StreamSubscription subscription;
    std::vector<db::Thought> shown;
    int values = 0;
};

void typeKeys(benchmark::State& st, bool large, bool huge = false,
              HomeList homeList = HomeList::none, bool brackets = false) {
    World& w = world();
    const std::int64_t id = brackets ? bracketNote(w)
                            : huge   ? hugeNote(w)
                            : large  ? w.largeNote
                                     : w.shortNote;
    large = large || huge;
    for (auto _ : st) {
        ListedHome home(w, homeList);
        const double rssClosed = residentMb();
        const double heapClosed = heapInUseMb();
        auto timers = std::make_shared<ManualTimerSource>();
        ThoughtEditorServices services = w.services(timers);
        ThoughtEditorState state(id, services);
        Writes writes;
        state.setWriteObserver([&writes](ThoughtEditorState::WriteKind kind, const auto&) {
            ++(kind == ThoughtEditorState::WriteKind::draft ? writes.drafts : writes.saves);
        });
        state.init();
        while (state.isLoading()) {
            drain(w);
        }
        settle(w, state, *timers, writes, writes);
        ::usleep(100'000);
        const double rssBefore = residentMb();
        const double heapBefore = heapInUseMb();
        const double anonBefore = residentOfKindMb("RssAnon");
        const double fileBefore = residentOfKindMb("RssFile");
        st.counters["rss_open_mb"] = rssBefore - rssClosed;
        const double cpuBefore = cpuSeconds();
        for (int k = 0; k < kKeys; ++k) {
            const auto& doc = state.document();
            const BlockPtr target = doc.at(large ? doc.size() / 2 : doc.size() - 1);
            auto typing = std::make_shared<InsertTextRequest>();
            typing->position = {target->id, target->text.length()};
            typing->text = "z";
            state.editor().execute(typing);
            const Writes expected{writes.drafts + 1, writes.saves + 1};
            timers->advance(std::chrono::seconds(5));
            settle(w, state, *timers, writes, expected);
        }
        const double cpu = cpuSeconds() - cpuBefore;
        // The freed memory goes back on a worker thread after a large save (a few ms).
        ::usleep(100'000);
        const double rss = residentMb() - rssBefore;
        st.counters["cpu_ms_per_key"] = cpu * 1000 / kKeys;
        if (homeList != HomeList::none) {
            st.counters["list_values"] = home.values;
        }
        st.counters["rss_growth_mb"] = rss;
        st.counters["anon_growth_mb"] = residentOfKindMb("RssAnon") - anonBefore;
        st.counters["file_growth_mb"] = residentOfKindMb("RssFile") - fileBefore;
        st.counters["rss_after_keys_mb"] = residentMb() - rssClosed;
        st.counters["heap_after_keys_mb"] = heapInUseMb() - heapClosed;
        st.counters["heap_growth_mb"] = heapInUseMb() - heapBefore;
        state.dispose();
        runUntilComplete(w.pending->waitFor(id));
    }
}

void BM_KeysWithSavesShortNote(benchmark::State& st) {
    typeKeys(st, false);
}
BENCHMARK(BM_KeysWithSavesShortNote)->Iterations(1)->Repetitions(4)->Unit(benchmark::kMillisecond);

// The same keys with the home list of the 10k notes open: read whole after every save (as it was)
// against the saved note's row alone (as the app's list does now).
void BM_KeysWithSavesShortNoteWholeHomeList(benchmark::State& st) {
    typeKeys(st, false, false, HomeList::whole);
}
BENCHMARK(BM_KeysWithSavesShortNoteWholeHomeList)
    ->Iterations(1)
    ->Repetitions(4)
    ->Unit(benchmark::kMillisecond);

void BM_KeysWithSavesShortNoteHomeList(benchmark::State& st) {
    typeKeys(st, false, false, HomeList::patched);
}
BENCHMARK(BM_KeysWithSavesShortNoteHomeList)
    ->Iterations(1)
    ->Repetitions(4)
    ->Unit(benchmark::kMillisecond);

void BM_KeysWithSaves1MbNote(benchmark::State& st) {
    typeKeys(st, true);
}
BENCHMARK(BM_KeysWithSaves1MbNote)->Iterations(1)->Repetitions(4)->Unit(benchmark::kMillisecond);

// `rss_open_mb` and `rss_after_keys_mb`: resident memory above the process before the note was
// opened (goal: at most 4 times the text's 20 MB).
void BM_KeysWithSaves20MbNote(benchmark::State& st) {
    typeKeys(st, true, true);
}
BENCHMARK(BM_KeysWithSaves20MbNote)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

// Keys at the end of a pasted run of brackets that never closes a link, with their writes.
void BM_KeysWithSavesBracketRuns(benchmark::State& st) {
    typeKeys(st, false, false, HomeList::none, true);
}
BENCHMARK(BM_KeysWithSavesBracketRuns)
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
