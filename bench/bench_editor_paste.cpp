// A paste of many lines into the document view beside the same text inserted into a bare
// GtkTextView, to the frame that shows it, and the longest stall of the main thread from the
// paste until all of it is in the buffer and drawn. Needs a display (run under xvfb-run).
#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>

#include "bench_gtk.h"
#include "bench_stall.h"
#include "design/widgets/theme_runtime.h"
#include "document/note_edit_commands.h"
#include "features/thought_editor/view/ui/document_view.h"

namespace {

using namespace kestrova::thought_editor;
using namespace kestrova::thought_editor::view;
using Clock = std::chrono::steady_clock;
using kestrova::bench::threadCpuMs;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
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

std::string pastedLines(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) {
        text += "pasted line " + std::to_string(i) + " with a few words of text\n";
    }
    return text;
}

struct Shown {
    Gtk::Window window;
    Gtk::ScrolledWindow scroller;
    explicit Shown(Gtk::Widget& child) {
        window.set_default_size(800, 900);
        scroller.add(child);
        window.add(scroller);
        window.show_all();
        untilDrawn(child);
    }
    ~Shown() {
        window.remove();
        scroller.remove();
    }
};

// The clipboard's path: a long paste is read on a thread and lands on a later turn.
void pasteAsTheClipboardDoes(DocumentView& view, const std::string& text) {
    view.pasteText(text, true);
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    while (view.pastePending() && Clock::now() < deadline) {
        Glib::MainContext::get_default()->iteration(true);
    }
}

void placeCaretAtStart(Editor& editor) {
    auto place = std::make_shared<ChangeSelectionRequest>();
    place->selection = DocumentSelection::collapsed({editor.document().at(0)->id, 0});
    editor.execute(place);
}

// A paste of many plain lines into an empty note, to the frame that shows it (the top of the
// paste; the rest follows between frames).
void BM_PasteLinesIntoView(benchmark::State& state) {
    if (!kestrova::bench::initPlainGtk()) {
        state.SkipWithError("no display");
        return;
    }
    const std::string text = pastedLines(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = std::make_unique<Editor>(Document({makeParagraph(AttributedText{})}));
        installNoteEditHandlers(*editor);
        auto view = std::make_unique<DocumentView>(*editor);
        auto shown = std::make_unique<Shown>(*view);
        placeCaretAtStart(*editor);
        kestrova::bench::drainMainLoop();
        state.ResumeTiming();
        const auto before = Clock::now();
        pasteAsTheClipboardDoes(*view, text);
        const double landed = msSince(before);
        untilDrawn(*view);
        state.PauseTiming();
        state.counters["landed_ms"] = landed;
        state.counters["draw_ms"] = msSince(before) - landed;
        if (editor->document().size() < static_cast<std::size_t>(state.range(0))) {
            state.SkipWithError("paste lost lines");
        }
        // Taken down outside the timing: 200 000 blocks take a while to free.
        shown.reset();
        view.reset();
        editor.reset();
        kestrova::bench::drainMainLoop();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PasteLinesIntoView)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The baseline: the same text inserted into a bare GtkTextView.
void BM_PasteLinesBare(benchmark::State& state) {
    if (!kestrova::bench::initPlainGtk()) {
        state.SkipWithError("no display");
        return;
    }
    const std::string text = pastedLines(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        Gtk::TextView view;
        view.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
        auto shown = std::make_unique<Shown>(view);
        state.ResumeTiming();
        auto buffer = view.get_buffer();
        buffer->insert(buffer->end(), text);
        untilDrawn(view);
        state.PauseTiming();
        shown.reset();
        kestrova::bench::drainMainLoop();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PasteLinesBare)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The longest single stall of the main thread from the paste (its landing included) until all of
// it is in the buffer and drawn, probed every 5 ms; and the longest after it landed.
void BM_PasteLinesLongestStall(benchmark::State& state) {
    if (!kestrova::bench::initPlainGtk()) {
        state.SkipWithError("no display");
        return;
    }
    const std::string text = pastedLines(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Editor editor(Document({makeParagraph(AttributedText{})}));
        installNoteEditHandlers(editor);
        DocumentView view(editor);
        Shown shown(view);
        placeCaretAtStart(editor);
        kestrova::bench::drainMainLoop();
        double longest = 0;
        double longestAfter = 0;
        double landingTurn = 0;
        double longestCpu = 0;  // the main thread's own time in a gap: the machine's load aside
        int over100 = 0;
        bool landed = false;
        auto last = Clock::now();
        double lastCpu = threadCpuMs();
        auto probe = Glib::signal_timeout().connect(
            [&] {
                const double gap = msSince(last);
                const double cpu = threadCpuMs();
                longest = std::max(longest, gap);
                if (landed && !view.pastePending()) {
                    longestAfter = std::max(longestAfter, gap);
                } else if (!landed && !view.pastePending()) {
                    landingTurn = gap;  // the gap that ends with the paste in the note
                }
                longestCpu = std::max(longestCpu, cpu - lastCpu);
                over100 += gap > 100 ? 1 : 0;
                last = Clock::now();
                lastCpu = cpu;
                landed = !view.pastePending();
                return true;
            },
            5, Glib::PRIORITY_HIGH);
        const auto start = Clock::now();
        last = start;
        lastCpu = threadCpuMs();
        pasteAsTheClipboardDoes(view, text);
        state.counters["landed_ms"] = msSince(start);
        const auto deadline = Clock::now() + std::chrono::seconds(600);
        while (view.binding().loading() && Clock::now() < deadline) {
            Glib::MainContext::get_default()->iteration(true);
        }
        untilDrawn(view);
        probe.disconnect();
        state.counters["total_s"] = msSince(start) / 1000;
        state.counters["longest_stall_ms"] = longest;
        state.counters["longest_stall_after_landing_ms"] = longestAfter;
        state.counters["landing_turn_ms"] = landingTurn;
        state.counters["longest_stall_cpu_ms"] = longestCpu;
        state.counters["stalls_over_100ms"] = over100;
        if (view.get_buffer()->get_line_count() < static_cast<int>(state.range(0))) {
            state.SkipWithError("paste lost lines");
        }
    }
}
BENCHMARK(BM_PasteLinesLongestStall)
    ->Arg(20000)
    ->Arg(200000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// A theme change with a pasted note open, once all of it is in the buffer: the turn that
// switches (every line's look) and the frame after it.
void BM_ThemeSwitchWithPastedLines(benchmark::State& state) {
    if (!kestrova::bench::initPlainGtk()) {
        state.SkipWithError("no display");
        return;
    }
    using kestrova::design::AppThemeMode;
    auto& theme = kestrova::design::ThemeRuntime::instance();
    theme.apply(AppThemeMode::softWhite, false);
    const std::string text = pastedLines(static_cast<int>(state.range(0)));
    Editor editor(Document({makeParagraph(AttributedText{})}));
    installNoteEditHandlers(editor);
    DocumentView view(editor);
    Shown shown(view);
    placeCaretAtStart(editor);
    pasteAsTheClipboardDoes(view, text);
    const auto deadline = Clock::now() + std::chrono::seconds(600);
    while (view.binding().loading() && Clock::now() < deadline) {
        Glib::MainContext::get_default()->iteration(true);
    }
    untilDrawn(view);
    kestrova::bench::drainMainLoop();
    bool dark = false;
    for (auto _ : state) {
        dark = !dark;
        const auto start = Clock::now();
        theme.apply(dark ? AppThemeMode::softDark : AppThemeMode::softWhite, false);
        state.counters["switch_ms"] = msSince(start);
        untilDrawn(view);
        state.counters["to_frame_ms"] = msSince(start);
    }
    theme.apply(AppThemeMode::softWhite, false);
}
BENCHMARK(BM_ThemeSwitchWithPastedLines)->Arg(200000)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
