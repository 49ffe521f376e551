// Keys typed into the composed app (bench_app.h) through the X server, beside a bare GtkTextView
// given the same text, tags, window and keys. The profile is a new user's (the welcome notes,
// which link to each other) or, with KESTROVA_BENCH_PROFILE=10k, the 10k-note fixture in 200
// folders with links between the notes; one profile per process.
//
// Per key (12 keys, at 200 ms apart = 5 keys a second, and 600 ms apart, then 600 ms for the
// last key's save): every thread's CPU (`cpu_ms`, the process; `cpu_ms.main`, `cpu_ms.thread:*`),
// the pixels the window's frames put on screen as the X server's DAMAGE reports tell a client
// beside the app (`damage_px_per_key`, `largest_frame_px`), the frames that drew and those drawn
// more than 50 ms after the key (`late_frames_per_key`, `late_damage_px_per_key`), the app's own
// clip of its draws (`app_clip_px_per_key`: what it meant to repaint, not what reached the
// screen) and the main loop's longest stall. The long notes (1 MB and 20 MB of headings, styled
// paragraphs, list items and tasks): the open until the note is in the buffer and drawn, the
// resident memory after it, its growth over 12 keys, the longest stall while switching to a short
// note (`switch_longest_stall_ms`) and what stays after it;
// each 20 MB note in the stored forms users have: as the editor stores it, as Markdown only
// (`BM_AppKeysLongNoteMarkdownOnly`) and a task list of 22 560 check boxes as Markdown only
// (`BM_AppKeysLongTaskListMarkdownOnly`, an import's) and after one edit
// (`BM_AppKeysLongTaskListAfterEdit`; both last: a watchdog ends the run with a line when an open
// never returns), beside the bare view given the same text. The finders (`BM_AppKeysQuickOpen`,
// `BM_AppKeysSearchSheet`): 12 keys into quick open and the search sheet over the short note.
#include <benchmark/benchmark.h>
#include <gdk/gdkkeysyms.h>
#include <gtkmm.h>
#include <malloc.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "bench_app.h"
#include "bench_long_note.h"
#include "bench_stall.h"
#include "db/database_provider.h"
#include "design/theme/app_theme_data.h"
#include "design/widgets/theme_runtime.h"
#include "document/conversions.h"
#include "features/home_screen/widgets/home_screen.h"
#include "features/thought_editor/providers/thought_editor_providers.h"
#include "features/thought_editor/view/block_text.h"
#include "features/thought_editor/view/ui/document_view.h"
#include "features/thought_editor/view/ui/editor_tag_table.h"
#include "features/thought_editor/view/ui/editor_text_style.h"
#include "features/thought_editor/view/ui/thought_editor_page.h"
#include "home_fixture.h"
#include "notes/providers/repository_providers.h"
#include "notes/repositories/thoughts_repository.h"
#include "notes/welcome/welcome_notes.h"

namespace {

using namespace kestrova;
using namespace kestrova::bench::app_harness;
using thought_editor::view::DocumentView;
using thought_editor::view::ThoughtEditorPage;

constexpr int kDefaultKeys = 12;

// KESTROVA_BENCH_KEYS=<n> types n keys in each case instead of 12, for perf: 12 keys at 5 a
// second are about 60 ms of CPU. More keys make the typed line longer (it wraps past about 50
// more), so the figures are not the 12 keys' ones: for the profile's shares, not for the goal.
int keyCount() {
    const char* n = std::getenv("KESTROVA_BENCH_KEYS");
    const int keys = n != nullptr ? std::atoi(n) : 0;
    return keys > 0 ? keys : kDefaultKeys;
}

bool fixtureProfile() {
    const char* p = std::getenv("KESTROVA_BENCH_PROFILE");
    return p != nullptr && std::string(p) == "10k";
}

// The 10k fixture written where the app opens its database, every note linking to the next.
void prepareProfile() {
    static const bool once = [] {
        if (fixtureProfile()) {
            const auto file =
                fixtures::writeHomeFixtureProfile(profile() / "data", {10000, 200, 0});
            db::AppDatabase database(file.string());
            runUntilComplete(database.customStatement(
                "UPDATE thoughts SET body = body || char(10) || 'See [[' || "
                "(SELECT t.title FROM thoughts t WHERE t.id = thoughts.id % 10000 + 1) || "
                "'|' || (thoughts.id % 10000 + 1) || ']].'"));
            runUntilComplete(database.close());
        }
        return true;
    }();
    (void)once;
}

std::string profileLabel() {
    return fixtureProfile() ? "10k notes, 200 folders, linked" : "new user (welcome notes)";
}

home::HomeScreen* homeScreen(ComposedApp& app) {
    return findShown<home::HomeScreen>(app.window, [](home::HomeScreen&) { return true; });
}

DocumentView* shownView(Gtk::Window& window) {
    DocumentView* found = nullptr;
    findShown<ThoughtEditorPage>(window, [&found](ThoughtEditorPage& page) {
        if (page.documentView() != nullptr && page.documentView()->get_mapped()) {
            found = page.documentView();
        }
        return found != nullptr;
    });
    return found;
}

bool loaded(DocumentView& view) {
    return !view.binding().loading() &&
           view.get_buffer()->get_line_count() >= static_cast<int>(view.editor().document().size());
}

void untilDrawn(Gtk::Widget& widget) {
    bool drawn = false;
    auto c = widget.signal_draw().connect(
        [&drawn](const Cairo::RefPtr<Cairo::Context>&) {
            drawn = true;
            return false;
        },
        true);
    widget.queue_draw();
    pumpUntil([&drawn] { return drawn; }, std::chrono::seconds(60));
    c.disconnect();
}

// Opens the note in the home screen's editor (as a row's click does) and waits until it is in the
// buffer and drawn; null when it never came.
DocumentView* openNote(ComposedApp& app, std::int64_t id, std::chrono::seconds bound) {
    home::HomeScreen* home = nullptr;
    pumpUntil([&] { return (home = homeScreen(app)) != nullptr; }, std::chrono::seconds(30));
    if (home == nullptr) {
        return nullptr;
    }
    home->openThought(id, true);
    DocumentView* view = nullptr;
    const bool shown = pumpUntil(
        [&] {
            view = shownView(app.window);
            return view != nullptr && view->editor().document().size() > 0 && loaded(*view);
        },
        bound);
    if (!shown) {
        return nullptr;
    }
    untilDrawn(*view);
    return view;
}

// A short note of the profile: the newest welcome note, or a fixture note.
std::int64_t shortNoteId(ComposedApp& app) {
    auto db = app.app->container().read(databaseProvider);
    pumpUntil(
        [&] {
            return runUntilComplete(db->customSelect("SELECT id FROM thoughts LIMIT 1")).size() > 0;
        },
        std::chrono::seconds(30));
    const auto rows = runUntilComplete(
        fixtureProfile() ? db->customSelect("SELECT max(id) AS id FROM thoughts")
                         : db->customSelect("SELECT max(id) AS id FROM thoughts WHERE title = ?",
                                            {db::SqlValue(notes::welcomeNotes().back().title)}));
    return rows.empty() ? 0 : rows.front().read<std::int64_t>("id");
}

// The caret at the end of `line`, the keyboard in the view and the pointer resting over it.
void placeCaret(Gtk::TextView& view, int line) {
    auto buffer = view.get_buffer();
    auto at = buffer->get_iter_at_line(std::min(line, buffer->get_line_count() - 1));
    at.forward_to_line_end();
    buffer->place_cursor(at);
    view.grab_focus();
    view.scroll_to(buffer->get_insert());
    xPointerTo(view, 40, 40);
}

// The pointer resting over the note shows the scroller's overlay scrollbar (GTK hands the move
// in with the first key's frame), which fades out two seconds later at 60 frames a second, for
// about a second: that answers the pointer's move, once, not the keys, and is let run out before
// they are measured.
void untilScrollbarsHidden(Gtk::Window& window) {
    pumpUntil(
        [&window] {
            bool shown = false;
            forEachWidget(GTK_WIDGET(window.gobj()), [&shown](GtkWidget* w) {
                shown = shown || (GTK_IS_SCROLLBAR(w) && gtk_widget_get_mapped(w) &&
                                  gtk_widget_get_opacity(w) > 0);
            });
            return !shown;
        },
        std::chrono::seconds(8));
    // The opacity is kept in 1/255 steps: it reads 0 a few frames before the fade's tick ends.
    pumpFor(std::chrono::milliseconds(300));
}

// KESTROVA_BENCH_PERF_CTL=<fifo>: `perf record -D -1 --control fifo:<fifo>` records the measured
// keys only, not the opening of the app and the note.
void perfControl(const char* command) {
    if (const char* fifo = std::getenv("KESTROVA_BENCH_PERF_CTL"); fifo != nullptr) {
        std::ofstream(fifo) << command << '\n';
    }
}

// Twelve keys `gap` apart, then 600 ms for the last one's save, measured on `window`. The stall
// probe wakes the loop every 5 ms (about 2 % of a core here), so it runs only where a stall is
// the figure (the long notes).
void typeKeys(benchmark::State& state, Gtk::Window& window, std::chrono::milliseconds gap,
              bool probeStalls = false) {
    DamageMeter meter(window);
    ThreadCpu cpu;
    std::optional<bench::StallProbe> probe;
    if (probeStalls) {
        probe.emplace();
    }
    perfControl("enable");
    cpu.start();
    const int keys = keyCount();
    for (int k = 0; k < keys; ++k) {
        meter.keyed();
        xKey(GDK_KEY_y);
        pumpFor(gap);
    }
    pumpFor(std::chrono::milliseconds(600));
    cpu.report(state, keys);
    perfControl("disable");
    meter.report(state, keys,
                 static_cast<double>(window.get_allocated_width()) * window.get_allocated_height());
    if (probe) {
        probe->stop();
        probe->report(state);
    }
}

// The short note open with the caret at its start and the window settled; false (the run
// skipped) when it did not open.
bool openShortNoteAtItsStart(benchmark::State& state, ComposedApp& app) {
    DocumentView* view = openNote(app, shortNoteId(app), std::chrono::seconds(30));
    if (view == nullptr) {
        state.SkipWithError("the note did not open");
        return false;
    }
    placeCaret(*view, 0);
    app.settle();
    return true;
}

void BM_AppKeysShortNote(benchmark::State& state) {
    if (!initAppGtk()) {
        state.SkipWithError("no display with XTEST");
        return;
    }
    prepareProfile();
    for (auto _ : state) {
        ComposedApp app;
        if (!openShortNoteAtItsStart(state, app)) {
            return;
        }
        // The first key turns the undo button on and starts the note's history; steady keys after.
        xKey(GDK_KEY_x);
        pumpFor(std::chrono::milliseconds(1200));
        untilScrollbarsHidden(app.window);
        typeKeys(state, app.window, std::chrono::milliseconds(state.range(0)));
    }
    state.SetLabel("app, " + profileLabel());
}
BENCHMARK(BM_AppKeysShortNote)->Arg(200)->Arg(600)->Iterations(1)->Unit(benchmark::kSecond);

// The finders: quick open (Ctrl+O) and the search sheet (Ctrl+Shift+F) over the short note,
// "search" typed into the field a key at a time and taken back with Backspace (12 keys), each
// key given `gap` for its results. What reaches the screen per key is the figure: a key should
// draw the field and the rows that changed, not the window.
// `keptHits`: "search" is typed and answered before the measure, and the measured keys are a
// space and its Backspace in turn: the query stays the same once trimmed, so its hits do too, and
// the rows should not be drawn again.
void finderKeys(benchmark::State& state, std::initializer_list<unsigned> opener, const char* hint,
                bool keptHits = false) {
    if (!initAppGtk()) {
        state.SkipWithError("no display with XTEST");
        return;
    }
    prepareProfile();
    for (auto _ : state) {
        ComposedApp app;
        if (!openShortNoteAtItsStart(state, app)) {
            return;
        }
        untilScrollbarsHidden(app.window);
        xKeys(opener);
        const bool open = pumpUntil(
            [&] {
                return findShown<Gtk::Entry>(app.window, [hint](Gtk::Entry& e) {
                           return e.get_placeholder_text() == hint && e.has_focus();
                       }) != nullptr;
            },
            std::chrono::seconds(10));
        if (!open) {
            state.SkipWithError("the finder did not open");
            return;
        }
        // The sheet coming over the resting pointer shows the note's overlay scrollbar, which
        // fades two seconds later: that answers the opening, not the keys.
        pumpFor(std::chrono::milliseconds(2500));
        untilScrollbarsHidden(app.window);
        const auto gap = std::chrono::milliseconds(state.range(0));
        const std::string word = "search";
        if (keptHits) {
            for (char c : word) {
                xKey(static_cast<unsigned char>(c));
            }
            pumpFor(std::chrono::milliseconds(1500));
        }
        DamageMeter meter(app.window);
        ThreadCpu cpu;
        cpu.start();
        for (std::size_t k = 0; k < word.size(); ++k) {
            meter.keyed();
            xKey(keptHits ? GDK_KEY_space : static_cast<unsigned char>(word[k]));
            pumpFor(gap);
            if (keptHits) {
                meter.keyed();
                xKey(GDK_KEY_BackSpace);
                pumpFor(gap);
            }
        }
        for (std::size_t k = 0; !keptHits && k < word.size(); ++k) {
            meter.keyed();
            xKey(GDK_KEY_BackSpace);
            pumpFor(gap);
        }
        pumpFor(std::chrono::milliseconds(600));
        const double keys = static_cast<double>(word.size() * 2);
        cpu.report(state, keys);
        meter.report(state, keys, app.windowPx());
    }
    state.SetLabel("app, " + profileLabel());
}

void BM_AppKeysQuickOpen(benchmark::State& state) {
    finderKeys(state, {GDK_KEY_Control_L, GDK_KEY_o}, "Search thoughts and rivers");
}
BENCHMARK(BM_AppKeysQuickOpen)->Arg(200)->Arg(600)->Iterations(1)->Unit(benchmark::kSecond);

void BM_AppKeysSearchSheet(benchmark::State& state) {
    finderKeys(state, {GDK_KEY_Control_L, GDK_KEY_Shift_L, GDK_KEY_f},
               "Search with hybrid text search");
}
BENCHMARK(BM_AppKeysSearchSheet)->Arg(200)->Arg(600)->Iterations(1)->Unit(benchmark::kSecond);

void BM_AppKeysSearchSheetKeptHits(benchmark::State& state) {
    finderKeys(state, {GDK_KEY_Control_L, GDK_KEY_Shift_L, GDK_KEY_f},
               "Search with hybrid text search", true);
}
BENCHMARK(BM_AppKeysSearchSheetKeptHits)->Arg(600)->Iterations(1)->Unit(benchmark::kSecond);

// A bare GtkTextView with the editor's tags over `markdown`, in the page's column, 1280×720.
struct BareView {
    Gtk::Window window;
    Gtk::ScrolledWindow scroller;
    Gtk::TextView view;
    std::unique_ptr<thought_editor::view::EditorTagTable> tags;

    explicit BareView(const std::string& markdown) {
        window.set_default_size(1280, 720);
        view.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
        auto buffer = view.get_buffer();
        tags = std::make_unique<thought_editor::view::EditorTagTable>(buffer);
        tags->applyStyle(thought_editor::view::editorTextStyleFor(
            design::buildAppThemeData(design::ThemeRuntime::instance().mode())));
        const thought_editor::Document doc = thought_editor::markdownToDocument(markdown);
        std::u32string all;
        for (std::size_t i = 0; i < doc.size(); ++i) {
            if (i > 0) {
                all.push_back(U'\n');
            }
            all += thought_editor::view::bufferChars(doc.at(i)->text);
        }
        buffer->set_text(thought_editor::view::toUtf8(all));
        for (std::size_t i = 0; i < doc.size(); ++i) {
            const int line = static_cast<int>(i);
            auto end = line + 1 < buffer->get_line_count() ? buffer->get_iter_at_line(line + 1)
                                                           : buffer->end();
            tags->tagLine(*doc.at(i), buffer->get_iter_at_line(line), end, 0);
        }
        Gtk::Bin& column = bench::pageColumn();
        column.add(view);
        scroller.add(column);
        window.add(scroller);
        window.show_all();
        window.present();
        untilDrawn(view);
    }
    ~BareView() {
        window.remove();
        bench::drainMainLoop();
    }
};

std::string welcomeBody() {
    const auto& note = notes::welcomeNotes().back();
    return note.title + "\n" + note.body;
}

void BM_BareTextViewKeysShortNote(benchmark::State& state) {
    if (!initAppGtk()) {
        state.SkipWithError("no display with XTEST");
        return;
    }
    for (auto _ : state) {
        BareView bare(welcomeBody());
        placeCaret(bare.view, 0);
        pumpUntil([&] { return bare.window.is_active(); }, std::chrono::seconds(10));
        pumpFor(std::chrono::milliseconds(500));
        xKey(GDK_KEY_x);
        pumpFor(std::chrono::milliseconds(600));
        untilScrollbarsHidden(bare.window);
        typeKeys(state, bare.window, std::chrono::milliseconds(state.range(0)));
    }
    state.SetLabel("bare GtkTextView, the same note and tags");
}
BENCHMARK(BM_BareTextViewKeysShortNote)
    ->Arg(200)
    ->Arg(600)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

using kestrova::bench::longNoteMarkdown;

// malloc's figures over every arena: what is allocated (small chunks and mapped blocks) and what
// is freed but still held by the arenas (resident until trimmed).
struct HeapFigures {
    double usedMb = 0;
    double freeMb = 0;
};
HeapFigures heapFigures() {
    const struct mallinfo2 m = mallinfo2();
    constexpr double mb = 1024.0 * 1024.0;
    return {static_cast<double>(m.uordblks + m.hblkhd) / mb, static_cast<double>(m.fordblks) / mb};
}

// The stored forms a long note is opened from: the editor's own (made here, the blocks stored as
// the editor writes them), the task list as stored after one edit in the editor (opened, a key
// typed and saved, switched away, before the measure), and Markdown only (the body column alone,
// as an import or an older profile left it: the app reads the Markdown when the block form is
// absent), for the long note and for the task list.
enum class StoredForm { editorMade, taskListAfterEdit, markdownOnly, taskListMarkdownOnly };

bool isTaskList(StoredForm form) {
    return form == StoredForm::taskListAfterEdit || form == StoredForm::taskListMarkdownOnly;
}

bool isMarkdownOnly(StoredForm form) {
    return form == StoredForm::markdownOnly || form == StoredForm::taskListMarkdownOnly;
}

const char* caseName(StoredForm form) {
    switch (form) {
        case StoredForm::editorMade:
            return "BM_AppKeysLongNote";
        case StoredForm::taskListAfterEdit:
            return "BM_AppKeysLongTaskListAfterEdit";
        case StoredForm::markdownOnly:
            return "BM_AppKeysLongNoteMarkdownOnly";
        case StoredForm::taskListMarkdownOnly:
            return "BM_AppKeysLongTaskListMarkdownOnly";
    }
    return "";
}

// Ends the process with a line saying so when a fixture's open never returns (a frozen main loop
// cannot be waited out by the loop itself): the figures printed before it stay.
class OpenWatchdog {
  public:
    OpenWatchdog(std::string what, std::chrono::seconds bound)
        : thread_([this, what = std::move(what), bound](const std::stop_token& stop) {
              std::mutex m;
              std::condition_variable_any cv;
              std::unique_lock lock(m);
              if (!cv.wait_for(lock, stop, bound, [] { return false; }) && !stop.stop_requested()) {
                  std::fprintf(stdout,
                               "%s: timed out after %lld s at %s (the main loop did not come "
                               "back)\n",
                               what.c_str(), static_cast<long long>(bound.count()), step_.load());
                  std::fflush(stdout);
                  std::_Exit(3);
              }
          }) {}
    // What the bench is doing now, for the line.
    void step(const char* now) { step_ = now; }

  private:
    std::atomic<const char*> step_{"the start"};
    std::jthread thread_;
};

void appKeysLongNote(benchmark::State& state, StoredForm form) {
    if (!initAppGtk()) {
        state.SkipWithError("no display with XTEST");
        return;
    }
    prepareProfile();
    const int blocks = isTaskList(form) ? 22560 : static_cast<int>(state.range(0));
    const std::string markdown =
        isTaskList(form) ? bench::longTaskListMarkdown() : longNoteMarkdown(blocks);
    for (auto _ : state) {
        ComposedApp app;
        const std::int64_t shortId = shortNoteId(app);
        const std::int64_t id = runUntilComplete(
            app.app->container().read(notes::thoughtsRepositoryProvider)->create(markdown));
        app.settle();
        auto db = app.app->container().read(databaseProvider);
        if (isMarkdownOnly(form)) {
            runUntilComplete(db->customStatement(
                "UPDATE thoughts SET body_json = NULL, body_format = 'markdown' WHERE id = " +
                std::to_string(id)));
        } else if (form == StoredForm::taskListAfterEdit) {
            OpenWatchdog watchdog("BM_AppKeysLongTaskListAfterEdit (the edit before the measure)",
                                  std::chrono::minutes(5));
            watchdog.step("the open");
            DocumentView* first = openNote(app, id, std::chrono::minutes(4));
            if (first == nullptr) {
                state.SkipWithError("the task list did not open for its edit (timed out)");
                return;
            }
            watchdog.step("the key");
            placeCaret(*first, blocks / 2);
            app.settle(std::chrono::seconds(1));
            xKey(GDK_KEY_y);
            pumpFor(std::chrono::milliseconds(600));
            watchdog.step("the switch to a short note and the save");
            openNote(app, shortId, std::chrono::minutes(4));
            runUntilComplete(
                app.app->container().read(thought_editor::pendingNoteWritesProvider)->waitForAll());
            app.settle();
        }
        if (form != StoredForm::editorMade) {
            const auto stored = runUntilComplete(db->customSelect(
                "SELECT length(body) AS b, length(coalesce(body_json, '')) AS j FROM thoughts "
                "WHERE id = ?",
                {db::SqlValue(id)}));
            if (!stored.empty()) {
                state.counters["stored_body_mb"] =
                    static_cast<double>(stored.front().read<std::int64_t>("b")) / (1 << 20);
                state.counters["stored_blocks_mb"] =
                    static_cast<double>(stored.front().read<std::int64_t>("j")) / (1 << 20);
            }
        }
        // The note stands for one already in the database: what its creation here left in
        // malloc's arenas is handed back, as a fresh start would not hold it.
        runUntilComplete(app.app->container().read(databaseProvider)->run([](db::Session&) {}));
        malloc_trim(0);
        const long rssBefore = residentKb();
        const HeapFigures heapBefore = heapFigures();
        bench::StallProbe openProbe;
        const auto start = Clock::now();
        std::optional<OpenWatchdog> watchdog;
        if (form != StoredForm::editorMade) {
            watchdog.emplace(std::string(caseName(form)) + " (open, keys and switch)",
                             std::chrono::minutes(8));
        }
        if (watchdog) {
            watchdog->step("the open");
        }
        DocumentView* view = openNote(app, id, std::chrono::minutes(6));
        openProbe.stop();
        if (view == nullptr) {
            state.SkipWithError("the long note did not open (timed out)");
            return;
        }
        state.counters["open_s"] = std::chrono::duration<double>(Clock::now() - start).count();
        state.counters["open_longest_stall_ms"] = openProbe.longest;
        placeCaret(*view, blocks / 2);
        app.settle(std::chrono::seconds(3));
        const long rssOpen = residentKb();
        const long rssFileOpen = statusKb("RssFile:");
        const HeapFigures heapOpen = heapFigures();
        state.counters["heap_used_open_growth_mb"] = heapOpen.usedMb - heapBefore.usedMb;
        state.counters["rss_before_open_mb"] = static_cast<double>(rssBefore) / 1024;
        state.counters["rss_file_open_mb"] = static_cast<double>(rssFileOpen) / 1024;
        state.counters["heap_free_open_mb"] = heapOpen.freeMb;
        state.counters["sqlite_heap_open_mb"] =
            static_cast<double>(sqlite3_memory_used()) / (1024 * 1024);
        if (watchdog) {
            watchdog->step("the 12 keys");
        }
        typeKeys(state, app.window, std::chrono::milliseconds(600), true);
        app.settle(std::chrono::seconds(2));
        const long rssKeys = residentKb();
        // Where the growth is: the database's mapped pages, SQLite's own heap (its page cache)
        // and the rest of the heaps.
        state.counters["rss_file_growth_12_keys_mb"] =
            static_cast<double>(statusKb("RssFile:") - rssFileOpen) / 1024;
        state.counters["sqlite_heap_after_keys_mb"] =
            static_cast<double>(sqlite3_memory_used()) / (1024 * 1024);
        const HeapFigures heapKeys = heapFigures();
        state.counters["heap_used_growth_12_keys_mb"] = heapKeys.usedMb - heapOpen.usedMb;
        state.counters["heap_free_after_keys_mb"] = heapKeys.freeMb;
        if (watchdog) {
            watchdog->step("the switch to a short note");
        }
        std::optional<bench::StallProbe> switchProbe;
        switchProbe.emplace();
        openNote(app, shortId, std::chrono::seconds(60));
        app.settle(std::chrono::seconds(3));
        switchProbe->stop();
        state.counters["switch_longest_stall_ms"] = switchProbe->longest;
        switchProbe.reset();
        state.counters["sqlite_heap_after_switch_mb"] =
            static_cast<double>(sqlite3_memory_used()) / (1024 * 1024);
        const HeapFigures heapSwitched = heapFigures();
        state.counters["heap_used_kept_after_switch_mb"] = heapSwitched.usedMb - heapBefore.usedMb;
        state.counters["heap_free_after_switch_mb"] = heapSwitched.freeMb;
        // Once the closed note's last writes are done (its handed-over draft and save, and what
        // else of it waits on the database worker): what is kept then is not a queue.
        const auto drainStart = Clock::now();
        runUntilComplete(
            app.app->container().read(thought_editor::pendingNoteWritesProvider)->waitForAll());
        runUntilComplete(app.app->container().read(databaseProvider)->run([](db::Session&) {}));
        app.settle(std::chrono::seconds(1));
        state.counters["writes_drained_after_switch_s"] =
            std::chrono::duration<double>(Clock::now() - drainStart).count() + 3;
        state.counters["rss_kept_after_writes_mb"] =
            static_cast<double>(residentKb() - rssBefore) / 1024;

        state.counters["heap_used_kept_after_writes_mb"] = heapFigures().usedMb - heapBefore.usedMb;
        state.counters["rss_open_mb"] = static_cast<double>(rssOpen) / 1024;
        state.counters["rss_open_growth_mb"] = static_cast<double>(rssOpen - rssBefore) / 1024;
        state.counters["rss_growth_12_keys_mb"] = static_cast<double>(rssKeys - rssOpen) / 1024;
        state.counters["rss_kept_after_switch_mb"] =
            static_cast<double>(residentKb() - rssBefore) / 1024;
        // Freed memory the app left resident once the closed note's writes were done: what a
        // trim gives back now (last, as it changes what it measures).
        const long rssUntrimmed = residentKb();
        malloc_trim(0);
        state.counters["rss_a_trim_gives_back_mb"] =
            static_cast<double>(rssUntrimmed - residentKb()) / 1024;
    }
    state.SetLabel(std::string("app, ") +
                   (form == StoredForm::editorMade          ? "stored by the editor, "
                    : form == StoredForm::taskListAfterEdit ? "task list after one edit, "
                    : form == StoredForm::markdownOnly      ? "Markdown only, "
                                                            : "task list as Markdown only, ") +
                   profileLabel());
}

void BM_AppKeysLongNote(benchmark::State& state) {
    appKeysLongNote(state, StoredForm::editorMade);
}
BENCHMARK(BM_AppKeysLongNote)->Arg(10000)->Arg(200000)->Iterations(1)->Unit(benchmark::kSecond);

void BM_AppKeysLongNoteMarkdownOnly(benchmark::State& state) {
    appKeysLongNote(state, StoredForm::markdownOnly);
}
BENCHMARK(BM_AppKeysLongNoteMarkdownOnly)->Arg(200000)->Iterations(1)->Unit(benchmark::kSecond);

void bareKeysLongNote(benchmark::State& state, const std::string& text, int blocks) {
    for (auto _ : state) {
        const long rssBefore = residentKb();
        const auto start = Clock::now();
        BareView bare(text);
        state.counters["open_s"] = std::chrono::duration<double>(Clock::now() - start).count();
        placeCaret(bare.view, blocks / 2);
        pumpFor(std::chrono::seconds(2));
        const long rssOpen = residentKb();
        typeKeys(state, bare.window, std::chrono::milliseconds(600), true);
        state.counters["rss_open_growth_mb"] = static_cast<double>(rssOpen - rssBefore) / 1024;
        state.counters["rss_growth_12_keys_mb"] =
            static_cast<double>(residentKb() - rssOpen) / 1024;
    }
}

void BM_BareTextViewKeysLongTaskList(benchmark::State& state) {
    if (!initAppGtk()) {
        state.SkipWithError("no display with XTEST");
        return;
    }
    bareKeysLongNote(state, bench::longTaskListMarkdown(), 22560);
    state.SetLabel("bare GtkTextView, the same task list and tags");
}
BENCHMARK(BM_BareTextViewKeysLongTaskList)->Iterations(1)->Unit(benchmark::kSecond);

void BM_BareTextViewKeysLongNote(benchmark::State& state) {
    if (!initAppGtk()) {
        state.SkipWithError("no display with XTEST");
        return;
    }
    const int blocks = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const std::string text = longNoteMarkdown(blocks);
        const long rssBefore = residentKb();
        const auto start = Clock::now();
        BareView bare(text);
        state.counters["open_s"] = std::chrono::duration<double>(Clock::now() - start).count();
        placeCaret(bare.view, blocks / 2);
        pumpFor(std::chrono::seconds(2));
        const long rssOpen = residentKb();
        typeKeys(state, bare.window, std::chrono::milliseconds(600), true);
        state.counters["rss_open_growth_mb"] = static_cast<double>(rssOpen - rssBefore) / 1024;
        state.counters["rss_growth_12_keys_mb"] =
            static_cast<double>(residentKb() - rssOpen) / 1024;
    }
    state.SetLabel("bare GtkTextView, the same text and tags");
}
BENCHMARK(BM_BareTextViewKeysLongNote)
    ->Arg(10000)
    ->Arg(200000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// Last: their watchdogs end the process when a task list's open never returns.
void BM_AppKeysLongTaskListMarkdownOnly(benchmark::State& state) {
    appKeysLongNote(state, StoredForm::taskListMarkdownOnly);
}
BENCHMARK(BM_AppKeysLongTaskListMarkdownOnly)->Iterations(1)->Unit(benchmark::kSecond);

void BM_AppKeysLongTaskListAfterEdit(benchmark::State& state) {
    appKeysLongNote(state, StoredForm::taskListAfterEdit);
}
BENCHMARK(BM_AppKeysLongTaskListAfterEdit)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
