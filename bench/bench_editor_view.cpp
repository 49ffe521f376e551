// The note editor's document view against a bare GtkTextView: opening a 5 000-block note to its
// first drawn frame (the bare view loads the same text with the same tags), a key press to the
// redraw that shows it (latency percentiles), one keystroke through the view on a 20 000-block
// note without drawing, and one into a long paragraph of that note beside a bare GtkTextView.
// Needs a display (run under xvfb-run).
#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "bench_gtk.h"
#include "design/theme/app_theme_data.h"
#include "design/widgets/theme_runtime.h"
#include "document/note_edit_commands.h"
#include "features/thought_editor/view/block_text.h"
#include "features/thought_editor/view/ui/document_view.h"
#include "features/thought_editor/view/ui/editor_tag_table.h"
#include "features/thought_editor/view/ui/editor_text_style.h"

namespace {

using namespace kestrova::thought_editor;
using namespace kestrova::thought_editor::view;
using Clock = std::chrono::steady_clock;

bool initGtk() {
    return kestrova::bench::initPlainGtk();
}

void drain() {
    kestrova::bench::drainMainLoop();
}

// Mostly text, as notes are: headings, styled paragraphs, list items and a few tasks.
Document note(int blocks) {
    std::vector<BlockPtr> out;
    for (int i = 0; i < blocks; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 8) {
            case 0:
                out.push_back(makeParagraph(AttributedText::fromUtf8("Section " + n), "header2"));
                break;
            case 1:
            case 2:
            case 3: {
                AttributedText t = AttributedText::fromUtf8(
                    "Some bold and italic text, a link and a longer run of words " + n);
                t.addAttribution(Attribution::bold(), 5, 9);
                t.addAttribution(Attribution::italics(), 14, 20);
                t.addAttribution(Attribution::link("https://example.org/" + n), 24, 28);
                out.push_back(makeParagraph(t));
                break;
            }
            case 4:
            case 5:
                out.push_back(makeListItem(AttributedText::fromUtf8("list item " + n), i % 2));
                break;
            case 6:
                if (std::getenv("KV_BENCH_NO_TASKS") != nullptr) {
                    out.push_back(makeParagraph(AttributedText::fromUtf8("plain " + n)));
                    break;
                }
                out.push_back(makeTask(AttributedText::fromUtf8("task " + n), i % 3 == 0));
                break;
            default:
                out.push_back(makeParagraph(AttributedText::fromUtf8("plain line " + n)));
        }
    }
    return Document(std::move(out));
}

// Shows `widget` in a window and runs the loop until it has drawn once.
void showUntilDrawn(Gtk::Window& window, Gtk::Widget& widget) {
    bool drawn = false;
    auto c = widget.signal_draw().connect(
        [&drawn](const Cairo::RefPtr<Cairo::Context>&) {
            drawn = true;
            return false;
        },
        true);
    window.add(widget);
    window.show_all();
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!drawn && Clock::now() < deadline) {
        Glib::MainContext::get_default()->iteration(true);
    }
    c.disconnect();
}

void BM_OpenDocumentView(benchmark::State& state) {
    if (!initGtk()) {
        state.SkipWithError("no display");
        return;
    }
    const Document doc = note(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Editor editor(doc);
        Gtk::Window window;
        window.set_default_size(800, 900);
        Gtk::ScrolledWindow scroller;
        DocumentView view(editor);
        scroller.add(view);
        showUntilDrawn(window, scroller);
        state.PauseTiming();
        window.remove();
        scroller.remove();
        drain();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenDocumentView)->Arg(5000)->Unit(benchmark::kMillisecond);

// The baseline: a plain GtkTextView given the same characters and the same tags by offsets.
void BM_OpenBareTextView(benchmark::State& state) {
    if (!initGtk()) {
        state.SkipWithError("no display");
        return;
    }
    const Document doc = note(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Gtk::Window window;
        window.set_default_size(800, 900);
        Gtk::ScrolledWindow scroller;
        Gtk::TextView view;
        view.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
        auto buffer = view.get_buffer();
        EditorTagTable tags(buffer);  // the same tag set, made the same way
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
            tags.tagLine(*doc.at(i), buffer->get_iter_at_line(line), end, 0);
        }
        scroller.add(view);
        showUntilDrawn(window, scroller);
        state.PauseTiming();
        window.remove();
        scroller.remove();
        drain();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenBareTextView)->Arg(5000)->Unit(benchmark::kMillisecond);

// Key press to the frame that shows the typed character, in the middle of a 5 000-block note.
void BM_KeyPressToRedraw(benchmark::State& state) {
    if (!initGtk()) {
        state.SkipWithError("no display");
        return;
    }
    Editor editor(note(static_cast<int>(state.range(0))));
    installNoteEditHandlers(editor);
    Gtk::Window window;
    window.set_default_size(800, 900);
    Gtk::ScrolledWindow scroller;
    DocumentView view(editor);
    scroller.add(view);
    showUntilDrawn(window, scroller);
    const auto& target = editor.document().at(editor.document().size() / 2);
    auto place = std::make_shared<ChangeSelectionRequest>();
    place->selection = DocumentSelection::collapsed({target->id, 4});
    editor.execute(place);
    view.grab_focus();
    drain();
    bool drawn = false;
    auto c = view.signal_draw().connect(
        [&drawn](const Cairo::RefPtr<Cairo::Context>&) {
            drawn = true;
            return false;
        },
        true);
    std::vector<double> latencies;
    for (auto _ : state) {
        drawn = false;
        const auto start = Clock::now();
        kestrova::bench::sendKey(view, GDK_KEY_a);
        while (!drawn) {
            Glib::MainContext::get_default()->iteration(true);
        }
        latencies.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    c.disconnect();
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        state.counters["p50_ms"] = latencies[latencies.size() / 2];
        state.counters["p95_ms"] = latencies[latencies.size() * 95 / 100];
    }
    window.remove();
}
BENCHMARK(BM_KeyPressToRedraw)->Arg(5000)->Iterations(200)->Unit(benchmark::kMillisecond);

// A paragraph of `chars` characters of words, for the keystroke in a long paragraph.
std::string wordsOf(std::size_t chars) {
    std::string text;
    for (int i = 0; text.size() < chars; ++i) {
        text += "word" + std::to_string(i % 97) + " ";
    }
    text.resize(chars);
    return text;
}

// The note of 20 000 blocks whose middle block is a paragraph of `chars` characters.
Document noteWithParagraph(std::size_t chars) {
    Document doc = note(20000);
    std::vector<BlockPtr> blocks;
    for (std::size_t i = 0; i < doc.size(); ++i) {
        blocks.push_back(doc.at(i));
    }
    blocks[blocks.size() / 2] = makeParagraph(AttributedText::fromUtf8(wordsOf(chars)));
    return Document(std::move(blocks));
}

// One typed character through the buffer, the editor and the binding on a 20 000-block note,
// without drawing: what the view adds to the model's own keystroke. Second argument 0: all typed
// into one short line; otherwise each into the middle of a paragraph of that many characters.
void BM_ViewKeystroke(benchmark::State& state) {
    if (!initGtk()) {
        state.SkipWithError("no display");
        return;
    }
    const auto chars = static_cast<std::size_t>(state.range(1));
    Editor editor(chars == 0 ? note(static_cast<int>(state.range(0))) : noteWithParagraph(chars));
    DocumentView view(editor);
    // A long note loads its top first and the rest on idle, and the first edit below the loaded
    // part renders the rest at once: let the load finish so no iteration carries it.
    while (view.binding().loading()) {
        Glib::MainContext::get_default()->iteration(true);
    }
    auto buffer = view.get_buffer();
    const int line = static_cast<int>(editor.document().size() / 2);
    const int offset = chars == 0 ? 3 : static_cast<int>(chars / 2);
    for (auto _ : state) {
        buffer->insert_interactive(buffer->get_iter_at_line_offset(line, offset), "x");
    }
}
// A fixed count: every character lands on the same line, and a keystroke costs more as that line
// grows, so a count left to the library made the figure depend on how many it chose.
BENCHMARK(BM_ViewKeystroke)
    ->Args({20000, 0})
    ->Args({20000, 800})
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

// Brings `line` into the scroller's view, as typing there would find it.
void scrollToLine(Gtk::ScrolledWindow& scroller, Gtk::TextView& view, int line) {
    drain();
    int y = 0, height = 0;
    view.get_line_yrange(view.get_buffer()->get_iter_at_line(line), y, height);
    scroller.get_vadjustment()->set_value(std::max(0, y - 100));
    drain();
}

// Types one character into the middle of the paragraph on `line` and runs the main loop until it
// is idle, so GTK's relayout of that paragraph is in the figure.
void typeIntoParagraph(benchmark::State& state, Gtk::TextView& view, int line, std::size_t chars) {
    auto buffer = view.get_buffer();
    const int offset = static_cast<int>(chars / 2);
    for (auto _ : state) {
        buffer->insert_interactive(buffer->get_iter_at_line_offset(line, offset), "x");
        drain();
    }
}

// A key typed into the middle of a paragraph of 10 or 800 characters on a 20 000-block note, the
// note edit handlers installed (inline patterns, the calculator), the view shown in the page's
// packing (scrolling itself in a centred column of the scroller), as in the app. The relayout of
// the paragraph is in the figure.
void BM_ViewKeystrokeInParagraph(benchmark::State& state) {
    if (!initGtk()) {
        state.SkipWithError("no display");
        return;
    }
    const auto chars = static_cast<std::size_t>(state.range(0));
    Editor editor(noteWithParagraph(chars));
    installNoteEditHandlers(editor);
    Gtk::Window window;
    window.set_default_size(800, 900);
    Gtk::ScrolledWindow scroller;
    Gtk::Bin& column = kestrova::bench::pageColumn();
    DocumentView view(editor);
    column.add(view);
    scroller.add(column);
    showUntilDrawn(window, scroller);
    while (view.binding().loading() || view.binding().revealing()) {
        Glib::MainContext::get_default()->iteration(true);
    }
    const int line = static_cast<int>(editor.document().size() / 2);
    auto place = std::make_shared<ChangeSelectionRequest>();
    place->selection = DocumentSelection::collapsed({editor.document().at(line)->id, chars / 2});
    editor.execute(place);
    view.grab_focus();
    scrollToLine(scroller, view, line);
    typeIntoParagraph(state, view, line, chars);
    column.remove();
    window.remove();
}
BENCHMARK(BM_ViewKeystrokeInParagraph)
    ->Arg(10)
    ->Arg(800)
    ->Iterations(100)
    ->Unit(benchmark::kMicrosecond);

// The baseline: a bare GtkTextView holding the same text with the same fonts and line tags, in the
// same packing and width, given the same insert.
void BM_BareKeystrokeInParagraph(benchmark::State& state) {
    if (!initGtk()) {
        state.SkipWithError("no display");
        return;
    }
    const auto chars = static_cast<std::size_t>(state.range(0));
    const Document doc = noteWithParagraph(chars);
    std::u32string all;
    for (std::size_t i = 0; i < doc.size(); ++i) {
        if (i > 0) {
            all.push_back(U'\n');
        }
        all += bufferChars(doc.at(i)->text);
    }
    Gtk::Window window;
    window.set_default_size(800, 900);
    Gtk::ScrolledWindow scroller;
    Gtk::TextView view;
    view.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    auto buffer = view.get_buffer();
    EditorTagTable tags(buffer);  // the same fonts and line tags as the view's
    tags.applyStyle(editorTextStyleFor(
        kestrova::design::buildAppThemeData(kestrova::design::ThemeRuntime::instance().mode())));
    buffer->set_text(toUtf8(all));
    for (std::size_t i = 0; i < doc.size(); ++i) {
        const int at = static_cast<int>(i);
        auto end =
            at + 1 < buffer->get_line_count() ? buffer->get_iter_at_line(at + 1) : buffer->end();
        tags.tagLine(*doc.at(i), buffer->get_iter_at_line(at), end, 0);
    }
    Gtk::Bin& column = kestrova::bench::pageColumn();
    column.add(view);
    scroller.add(column);
    showUntilDrawn(window, scroller);
    drain();
    const int line = static_cast<int>(doc.size() / 2);
    view.get_buffer()->place_cursor(
        view.get_buffer()->get_iter_at_line_offset(line, static_cast<int>(chars / 2)));
    view.grab_focus();
    scrollToLine(scroller, view, line);
    typeIntoParagraph(state, view, line, chars);
    column.remove();
    window.remove();
}
BENCHMARK(BM_BareKeystrokeInParagraph)
    ->Arg(10)
    ->Arg(800)
    ->Iterations(100)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
