// Large notes in the document view, each beside a bare GtkTextView doing the same: a key press in
// a 1 MB note (latency and the memory 100 keys leave behind), opening large notes, and a caret
// move inside one long token (pastes: bench_editor_paste). Needs a display (run under xvfb-run).
#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_gtk.h"
#include "bench_stall.h"
#include "design/theme/app_theme_data.h"
#include "document/body_json.h"
#include "document/conversions.h"
#include "document/note_edit_commands.h"
#include "features/thought_editor/view/block_text.h"
#include "features/thought_editor/view/ui/document_view.h"
#include "features/thought_editor/view/ui/editor_tag_table.h"
#include "features/thought_editor/view/ui/editor_text_style.h"

namespace {

using namespace kestrova::thought_editor;
using namespace kestrova::thought_editor::view;
using Clock = std::chrono::steady_clock;
using kestrova::bench::StallProbe;
using kestrova::bench::threadCpuMs;

bool initGtk() {
    return kestrova::bench::initPlainGtk();
}

void drain() {
    kestrova::bench::drainMainLoop();
}

// Runs the loop until `widget` has drawn once after this call.
void untilDrawn(Gtk::Widget& widget) {
    bool drawn = false;
    auto c = widget.signal_draw().connect(
        [&drawn](const Cairo::RefPtr<Cairo::Context>&) {
            drawn = true;
            return false;
        },
        true);
    widget.queue_draw();
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    while (!drawn && Clock::now() < deadline) {
        Glib::MainContext::get_default()->iteration(true);
    }
    c.disconnect();
}

long residentKb() {
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:") {
            long kb = 0;
            in >> kb;
            return kb;
        }
        in.ignore(256, '\n');
    }
    return 0;
}

// About 1 MB in 10 000 blocks of about 100 characters: headings, styled paragraphs, list items
// and tasks.
Document megabyteNote(int blocks) {
    std::vector<BlockPtr> out;
    const std::string words =
        "a longer run of ordinary words that fills the better part of one wrapped line of text ";
    for (int i = 0; i < blocks; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 10) {
            case 0:
                out.push_back(makeParagraph(AttributedText::fromUtf8("Section " + n), "header2"));
                break;
            case 1:
            case 2:
            case 3:
            case 4: {
                AttributedText t =
                    AttributedText::fromUtf8("Some bold, italic, linked " + words + n);
                t.addAttribution(Attribution::bold(), 5, 9);
                t.addAttribution(Attribution::italics(), 11, 17);
                t.addAttribution(Attribution::link("https://example.org/" + n), 19, 25);
                out.push_back(makeParagraph(t));
                break;
            }
            case 5:
            case 6:
                out.push_back(makeListItem(AttributedText::fromUtf8("item " + words + n), i % 2));
                break;
            case 7:
                out.push_back(makeTask(AttributedText::fromUtf8("task " + words + n), i % 3 == 0));
                break;
            default:
                out.push_back(makeParagraph(AttributedText::fromUtf8("plain " + words + n)));
        }
    }
    return Document(std::move(out));
}

// Types `keys` characters, each to the frame that shows it; reports the latency percentiles and
// the resident memory the keys left behind.
void typeAndMeasure(benchmark::State& state, Gtk::Widget& view, int keys) {
    drain();
    const long before = residentKb();
    std::vector<double> latencies;
    for (auto _ : state) {
        for (int k = 0; k < keys; ++k) {
            bool drawn = false;
            auto c = view.signal_draw().connect(
                [&drawn](const Cairo::RefPtr<Cairo::Context>&) {
                    drawn = true;
                    return false;
                },
                true);
            const auto start = Clock::now();
            kestrova::bench::sendKey(view, GDK_KEY_a);
            while (!drawn) {
                Glib::MainContext::get_default()->iteration(true);
            }
            c.disconnect();
            latencies.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
    }
    drain();
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        state.counters["p50_ms"] = latencies[latencies.size() / 2];
        state.counters["p95_ms"] = latencies[latencies.size() * 95 / 100];
        state.counters["max_ms"] = latencies.back();
    }
    state.counters["rss_growth_kb"] = static_cast<double>(residentKb() - before);
}

// Key presses in the middle of a 1 MB note, the view scrolling itself in the centred column the
// editor page shows it in.
void BM_KeyPressIn1MbNoteView(benchmark::State& state) {
    if (!initGtk()) {
        state.SkipWithError("no display");
        return;
    }
    Editor editor(megabyteNote(10000));
    installNoteEditHandlers(editor);
    Gtk::Window window;
    window.set_default_size(800, 900);
    Gtk::ScrolledWindow scroller;
    scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    Gtk::Bin& column = kestrova::bench::pageColumn();
    DocumentView view(editor);
    column.add(view);
    scroller.add(column);
    window.add(scroller);
    window.show_all();
    untilDrawn(view);
    const auto middle = editor.document().size() / 2 + 2;
    const auto& target = editor.document().at(middle);
    auto place = std::make_shared<ChangeSelectionRequest>();
    place->selection = DocumentSelection::collapsed({target->id, 8});
    editor.execute(place);
    view.grab_focus();
    // Let the caret's block come into view first.
    for (int i = 0; i < 20; ++i) {
        untilDrawn(view);
    }
    typeAndMeasure(state, view, static_cast<int>(state.range(0)));
    column.remove();
    window.remove();
}
BENCHMARK(BM_KeyPressIn1MbNoteView)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

// The baseline: a bare GtkTextView in a scroller with the same characters and tags.
void BM_KeyPressIn1MbNoteBare(benchmark::State& state) {
    if (!initGtk()) {
        state.SkipWithError("no display");
        return;
    }
    const Document doc = megabyteNote(10000);
    Gtk::Window window;
    window.set_default_size(800, 900);
    Gtk::ScrolledWindow scroller;
    Gtk::TextView view;
    view.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    auto buffer = view.get_buffer();
    EditorTagTable tags(buffer);
    std::u32string all;
    for (std::size_t i = 0; i < doc.size(); ++i) {
        if (i > 0) {
            all.push_back(U'\n');
        }
        all += bufferChars(doc.at(i)->text);
    }
    buffer->set_text(toUtf8(all));
    for (std::size_t i = 0; i < doc.size(); ++i) {
        const int line = static_cast<int>(i);
        auto end = line + 1 < buffer->get_line_count() ? buffer->get_iter_at_line(line + 1)
                                                       : buffer->end();
        tags.tagLine(*doc.at(i), buffer->get_iter_at_line(line), end, 0, true);
    }
    scroller.add(view);
    window.add(scroller);
    window.show_all();
    untilDrawn(view);
    buffer->place_cursor(buffer->get_iter_at_line_offset(static_cast<int>(doc.size() / 2 + 2), 8));
    view.scroll_to(buffer->get_insert());
    view.grab_focus();
    for (int i = 0; i < 20; ++i) {
        untilDrawn(view);
    }
    typeAndMeasure(state, view, static_cast<int>(state.range(0)));
    window.remove();
}
BENCHMARK(BM_KeyPressIn1MbNoteBare)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

// An 800 x 900 window already shown, with the scroller an opened view goes into, and the opens'
// times to their first drawn frame and until every line is laid out, reported as medians beside
// their minimum.
struct OpenRig {
    Gtk::Window window;
    Gtk::ScrolledWindow scroller;
    std::vector<double> first;
    std::vector<double> settled;

    OpenRig() {
        window.set_default_size(800, 900);
        window.add(scroller);
        window.show_all();
        drain();
    }
    ~OpenRig() { window.remove(); }
    static double msSince(Clock::time_point start) {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    // Empties the scroller between iterations, off the clock.
    void clear(benchmark::State& state) {
        state.PauseTiming();
        scroller.remove();
        drain();
        state.ResumeTiming();
    }
    void report(benchmark::State& state) {
        std::sort(first.begin(), first.end());
        std::sort(settled.begin(), settled.end());
        state.counters["first_frame_ms"] = first[first.size() / 2];
        state.counters["min_first_frame_ms"] = first.front();
        state.counters["settled_ms"] = settled[settled.size() / 2];
        state.counters["min_settled_ms"] = settled.front();
    }
};

// Opening the 1 MB note to its first drawn frame, in a window already shown (`first_frame_ms`),
// and until all of it is in the buffer (the view loads what lies below the top in slices).
void BM_Open1MbNoteView(benchmark::State& state) {
    if (!initGtk()) {
        state.SkipWithError("no display");
        return;
    }
    const Document doc = megabyteNote(static_cast<int>(state.range(0)));
    OpenRig rig;
    for (auto _ : state) {
        Editor editor(doc);
        const auto start = Clock::now();
        DocumentView view(editor);
        rig.scroller.add(view);
        view.show();
        untilDrawn(view);
        rig.first.push_back(OpenRig::msSince(start));
        while (view.binding().loading()) {
            Glib::MainContext::get_default()->iteration(true);
        }
        drain();  // and GTK has laid out every line
        rig.settled.push_back(OpenRig::msSince(start));
        rig.clear(state);
    }
    rig.report(state);
}
BENCHMARK(BM_Open1MbNoteView)->Arg(10000)->Iterations(5)->Unit(benchmark::kMillisecond);

// The baseline: a bare GtkTextView given the same characters and tags in one pass, to its first
// drawn frame.
void BM_Open1MbNoteBare(benchmark::State& state) {
    if (!initGtk()) {
        state.SkipWithError("no display");
        return;
    }
    const Document doc = megabyteNote(static_cast<int>(state.range(0)));
    OpenRig rig;
    for (auto _ : state) {
        const auto start = Clock::now();
        Gtk::TextView view;
        view.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
        auto buffer = view.get_buffer();
        EditorTagTable tags(buffer);
        tags.applyStyle(editorTextStyleFor(
            kestrova::design::buildAppThemeData(kestrova::design::AppThemeMode::softWhite)));
        std::u32string all;
        for (std::size_t i = 0; i < doc.size(); ++i) {
            if (i > 0) {
                all.push_back(U'\n');
            }
            all += bufferChars(doc.at(i)->text);
        }
        buffer->set_text(toUtf8(all));
        for (std::size_t i = 0; i < doc.size(); ++i) {
            const int line = static_cast<int>(i);
            auto end = line + 1 < buffer->get_line_count() ? buffer->get_iter_at_line(line + 1)
                                                           : buffer->end();
            tags.tagLine(*doc.at(i), buffer->get_iter_at_line(line), end, 0, true);
        }
        rig.scroller.add(view);
        view.show();
        untilDrawn(view);
        rig.first.push_back(OpenRig::msSince(start));
        drain();  // GTK lays out the lines below the first screen on idle
        rig.settled.push_back(OpenRig::msSince(start));
        rig.clear(state);
    }
    rig.report(state);
}
BENCHMARK(BM_Open1MbNoteBare)->Arg(10000)->Iterations(5)->Unit(benchmark::kMillisecond);

// The floor under the editor's memory for the 20 MB note of bench_editor_note_keys (the same
// 200 000 paragraphs of the same words): the resident memory a bare GtkTextView adds with that
// text in its buffer, shown and laid out, above the process before the text was made.
void BM_Open20MbNoteBareMemory(benchmark::State& state) {
    if (!initGtk()) {
        state.SkipWithError("no display");
        return;
    }
    static const char* const pool[] = {"river", "note",  "garden", "stone",  "light",  "paper",
                                       "cloud", "field", "market", "window", "silver", "morning"};
    for (auto _ : state) {
        drain();
        const long before = residentKb();
        {
            Gtk::Window window;
            window.set_default_size(800, 900);
            Gtk::ScrolledWindow scroller;
            window.add(scroller);
            Gtk::TextView view;
            view.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
            {
                std::mt19937 rng(13);
                std::string text = "Huge\n";
                for (int i = 0; i < 200'000; ++i) {
                    const std::size_t start = text.size();
                    while (text.size() - start < 96) {
                        text += pool[rng() % 12];
                        text += ' ';
                    }
                    text += "\n\n";
                }
                state.counters["text_mb"] = static_cast<double>(text.size()) / 1e6;
                view.get_buffer()->set_text(text);
            }
            scroller.add(view);
            window.show_all();
            untilDrawn(view);
            drain();  // the lines below the first screen are laid out on idle
            state.counters["rss_open_mb"] = static_cast<double>(residentKb() - before) / 1e3;
            scroller.remove();
        }
        drain();
    }
}
BENCHMARK(BM_Open20MbNoteBareMemory)->Iterations(1)->Unit(benchmark::kSecond);

// Reading a pasted note's stored forms (body JSON and markdown) back into a document, as opening
// it does: the page's state does this on a worker for a long note, so it is no main-thread stall.
void BM_ReadStoredPastedNote(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < state.range(0); ++i) {
        text += (i > 0 ? "\n" : "") + ("pasted line " + std::to_string(i) + " with a few words");
    }
    const Document doc = documentFromPastedMarkdown(text);
    StoredBody body;
    body.body = documentToMarkdown(doc);
    body.bodyJson = documentToJson(doc);
    body.bodyFormat = "superdoc";
    for (auto _ : state) {
        benchmark::DoNotOptimize(thoughtToDocument(body));
    }
    state.counters["json_mb"] = static_cast<double>(body.bodyJson->size()) / 1e6;
}
BENCHMARK(BM_ReadStoredPastedNote)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The page's packing: the view scrolling itself in a centred column of the scroller.
struct PageLike {
    Gtk::Window window;
    Gtk::ScrolledWindow scroller;
    Gtk::Bin& column = kestrova::bench::pageColumn();
    explicit PageLike(Gtk::Widget& view) {
        window.set_default_size(800, 900);
        scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        column.add(view);
        scroller.add(column);
        window.add(scroller);
    }
    ~PageLike() {
        column.remove();  // the view is the caller's
        window.remove();
    }
};

// Opening a 20 MB note (200 000 blocks) in a window already shown, as the app opens a note: the
// longest single stall of the main thread (the view's construction included) until all of it is
// in the buffer and drawn, probed every 5 ms. A short note is opened and closed first, so the
// figure holds no first use of fonts and styles.
void BM_Open20MbNoteLongestStall(benchmark::State& state) {
    if (!initGtk()) {
        state.SkipWithError("no display");
        return;
    }
    const Document doc = megabyteNote(static_cast<int>(state.range(0)));
    const int expectedLines = static_cast<int>(doc.size());
    // The view scrolls itself, as in the page (without its centred column).
    Gtk::Window window;
    window.set_default_size(800, 900);
    Gtk::ScrolledWindow scroller;
    window.add(scroller);
    {
        Editor small(megabyteNote(30));
        DocumentView warm(small);
        scroller.add(warm);
        window.show_all();
        untilDrawn(warm);
        scroller.remove();
        drain();
    }
    for (auto _ : state) {
        Editor editor(doc);
        StallProbe probe;
        const auto start = Clock::now();
        const double startCpu = threadCpuMs();
        auto view = std::make_unique<DocumentView>(editor);
        // The construction is one turn of the loop: counted whole, with its own CPU time.
        const double constructMs =
            std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        state.counters["construct_ms"] = constructMs;
        probe.count(constructMs, threadCpuMs() - startCpu);
        probe.restart();
        scroller.add(*view);
        view->show();
        const auto deadline = Clock::now() + std::chrono::seconds(600);
        while (
            (view->get_buffer()->get_line_count() < expectedLines || view->binding().loading()) &&
            Clock::now() < deadline) {
            Glib::MainContext::get_default()->iteration(true);
        }
        untilDrawn(*view);
        state.counters["total_s"] = std::chrono::duration<double>(Clock::now() - start).count();
        probe.stop();
        probe.report(state);
        scroller.remove();
        view.reset();
        drain();
    }
    window.remove();
}
BENCHMARK(BM_Open20MbNoteLongestStall)
    ->Arg(20000)
    ->Arg(200000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

std::string longToken(int chars) {
    std::string out;
    out.reserve(static_cast<std::size_t>(chars));
    for (int i = 0; i < chars; ++i) {
        out.push_back(static_cast<char>('a' + i % 26));
    }
    return out;
}

// Caret moves (Right) inside one token of 200 000 characters, each to the frame that shows it.
void caretMoves(benchmark::State& state, Gtk::Widget& view) {
    std::vector<double> latencies;
    for (auto _ : state) {
        for (int k = 0; k < 20; ++k) {
            bool drawn = false;
            auto c = view.signal_draw().connect(
                [&drawn](const Cairo::RefPtr<Cairo::Context>&) {
                    drawn = true;
                    return false;
                },
                true);
            const auto start = Clock::now();
            kestrova::bench::sendKey(view, GDK_KEY_Right);
            const auto deadline = Clock::now() + std::chrono::seconds(60);
            while (!drawn && Clock::now() < deadline) {
                Glib::MainContext::get_default()->iteration(true);
            }
            c.disconnect();
            latencies.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
    }
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        state.counters["p50_ms"] = latencies[latencies.size() / 2];
        state.counters["p95_ms"] = latencies[latencies.size() * 95 / 100];
    }
}

void BM_CaretMoveInLongTokenView(benchmark::State& state) {
    if (!initGtk()) {
        state.SkipWithError("no display");
        return;
    }
    Editor editor(Document(
        {makeParagraph(AttributedText::fromUtf8("before")),
         makeParagraph(AttributedText::fromUtf8(longToken(static_cast<int>(state.range(0))))),
         makeParagraph(AttributedText::fromUtf8("after"))}));
    installNoteEditHandlers(editor);
    const auto start = Clock::now();
    DocumentView view(editor);
    PageLike page(view);
    page.window.show_all();
    untilDrawn(view);
    state.counters["open_ms"] =
        std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // Moves once every segment of the line is shown (its open is BM_OpenLongLineLongestStall).
    while (view.binding().revealing()) {
        Glib::MainContext::get_default()->iteration(true);
    }
    untilDrawn(view);
    auto place = std::make_shared<ChangeSelectionRequest>();
    place->selection = DocumentSelection::collapsed({editor.document().at(1)->id, 10});
    editor.execute(place);
    view.grab_focus();
    untilDrawn(view);
    caretMoves(state, view);
}
BENCHMARK(BM_CaretMoveInLongTokenView)->Arg(200000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CaretMoveInLongTokenBare(benchmark::State& state) {
    if (!initGtk()) {
        state.SkipWithError("no display");
        return;
    }
    Gtk::Window window;
    window.set_default_size(800, 900);
    Gtk::ScrolledWindow scroller;
    Gtk::TextView view;
    // Second argument 1: wrapping by character, as the view wraps such a line.
    view.set_wrap_mode(state.range(1) == 1 ? Gtk::WRAP_CHAR : Gtk::WRAP_WORD_CHAR);
    const auto start = Clock::now();
    view.get_buffer()->set_text("before\n" + longToken(static_cast<int>(state.range(0))) +
                                "\nafter");
    scroller.add(view);
    window.add(scroller);
    window.show_all();
    untilDrawn(view);
    state.counters["open_ms"] =
        std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    auto buffer = view.get_buffer();
    buffer->place_cursor(buffer->get_iter_at_line_offset(1, 10));
    view.grab_focus();
    untilDrawn(view);
    caretMoves(state, view);
    window.remove();
}
BENCHMARK(BM_CaretMoveInLongTokenBare)
    ->Args({200000, 1})
    ->Args({200000, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Until the view has every segment shown and has drawn.
void untilSettled(DocumentView& view) {
    const auto deadline = Clock::now() + std::chrono::seconds(600);
    while ((view.binding().loading() || view.binding().revealing()) && Clock::now() < deadline) {
        Glib::MainContext::get_default()->iteration(true);
    }
    untilDrawn(view);
}

Document longLineNote(int chars) {
    return Document({makeParagraph(AttributedText::fromUtf8("before")),
                     makeParagraph(AttributedText::fromUtf8(longToken(chars))),
                     makeParagraph(AttributedText::fromUtf8("after"))});
}

// Opening a note whose middle line is one token of `chars` characters in the page's packing:
// the longest stall from the view's construction until all of it is shown and drawn.
void BM_OpenLongLineLongestStall(benchmark::State& state) {
    if (!initGtk()) {
        state.SkipWithError("no display");
        return;
    }
    const Document doc = longLineNote(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Editor editor(doc);
        StallProbe probe;
        const auto start = Clock::now();
        auto view = std::make_unique<DocumentView>(editor);
        state.counters["construct_ms"] =
            std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        probe.tick();
        PageLike page(*view);
        page.window.show_all();
        untilSettled(*view);
        probe.tick();
        state.counters["total_s"] = std::chrono::duration<double>(Clock::now() - start).count();
        probe.report(state);
    }
}
BENCHMARK(BM_OpenLongLineLongestStall)
    ->Arg(200000)
    ->Arg(5000000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// A paste of one token of `chars` characters into the middle of a short line of a shown note:
// as the paste command (`/0`), or as the clipboard's text goes through the view (`/1`:
// `DocumentView::pasteText`, which reads a long paste on a thread and lands it later).
void BM_PasteLongLineLongestStall(benchmark::State& state) {
    if (!initGtk()) {
        state.SkipWithError("no display");
        return;
    }
    const std::string token = longToken(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Editor editor(longLineNote(40));
        installNoteEditHandlers(editor);
        DocumentView view(editor);
        PageLike page(view);
        page.window.show_all();
        untilDrawn(view);
        auto place = std::make_shared<ChangeSelectionRequest>();
        place->selection = DocumentSelection::collapsed({editor.document().at(1)->id, 20});
        editor.execute(place);
        drain();
        StallProbe probe;
        const auto start = Clock::now();
        if (state.range(1) == 1) {
            view.pasteText(token, true);
            while (view.pastePending()) {
                Glib::MainContext::get_default()->iteration(true);
            }
        } else {
            auto paste = std::make_shared<PasteEditorTextAtSelectionRequest>();
            paste->text = token;
            editor.execute(paste);
        }
        probe.tick();
        untilSettled(view);
        probe.tick();
        state.counters["total_s"] = std::chrono::duration<double>(Clock::now() - start).count();
        probe.report(state);
        if (editor.document().at(1)->text.length() < token.size()) {
            state.SkipWithError("paste lost text");
        }
    }
}
BENCHMARK(BM_PasteLongLineLongestStall)
    ->Args({200000, 0})
    ->Args({5000000, 0})
    ->Args({5000000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// Keys typed after a pasted run of brackets that never closes a link (50 000 "[" then 50 000
// "]("), each to the frame that shows it, in the page's packing with the note's edit handlers.
void BM_TypeAfterBracketRuns(benchmark::State& state) {
    if (!initGtk()) {
        state.SkipWithError("no display");
        return;
    }
    std::string runs(50'000, '[');
    for (int i = 0; i < 50'000; ++i) {
        runs += "](";
    }
    Editor editor(longLineNote(40));
    installNoteEditHandlers(editor);
    DocumentView view(editor);
    PageLike page(view);
    page.window.show_all();
    untilDrawn(view);
    auto place = std::make_shared<ChangeSelectionRequest>();
    place->selection = DocumentSelection::collapsed({editor.document().at(1)->id, 20});
    editor.execute(place);
    view.pasteText(runs, true);
    while (view.pastePending()) {
        Glib::MainContext::get_default()->iteration(true);
    }
    untilSettled(view);
    view.grab_focus();
    typeAndMeasure(state, view, 12);
}
BENCHMARK(BM_TypeAfterBracketRuns)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
