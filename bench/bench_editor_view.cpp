// The note editor's document view against a bare GtkTextView: opening a 5 000-block note to its
// first drawn frame (the bare view loads the same text with the same tags), a key press to the
// redraw that shows it (latency percentiles), and one keystroke through the view on a
// 20 000-block note without drawing. Needs a display (run under xvfb-run).
#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "bench_gtk.h"
#include "design/widgets/theme_runtime.h"
#include "document/note_edit_commands.h"
#include "features/thought_editor/view/block_text.h"
#include "features/thought_editor/view/ui/document_view.h"
#include "features/thought_editor/view/ui/editor_tag_table.h"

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

void sendKey(Gtk::Widget& widget, guint keyval) {
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* e = gdk_event_new(type);
        e->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget.gobj())));
        e->key.keyval = keyval;
        e->key.time = GDK_CURRENT_TIME;
        GdkDisplay* display = gdk_display_get_default();
        gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
        gtk_widget_event(widget.gobj(), e);
        gdk_event_free(e);
    }
}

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
        sendKey(view, GDK_KEY_a);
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

// One typed character through the buffer, the editor and the binding on a 20 000-block note,
// without drawing: what the view adds to the model's own keystroke.
void BM_ViewKeystroke(benchmark::State& state) {
    if (!initGtk()) {
        state.SkipWithError("no display");
        return;
    }
    Editor editor(note(static_cast<int>(state.range(0))));
    DocumentView view(editor);
    // A long note loads its top first and the rest on idle, and the first edit below the loaded
    // part renders the rest at once: let the load finish so no iteration carries it.
    while (view.binding().loading()) {
        Glib::MainContext::get_default()->iteration(true);
    }
    auto buffer = view.get_buffer();
    const int line = static_cast<int>(editor.document().size() / 2);
    for (auto _ : state) {
        buffer->insert_interactive(buffer->get_iter_at_line_offset(line, 3), "x");
    }
}
// A fixed count: every character lands on the same line, and a keystroke costs more as that line
// grows, so a count left to the library made the figure depend on how many it chose.
BENCHMARK(BM_ViewKeystroke)->Arg(20000)->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace
