// A 200 × 20 table in the note view with a formula in every row summing a column range: the
// time from a keystroke in a cell read by every formula to the redrawn table (goal: under one
// 60 Hz frame), beside a bare drawing area that lays out and paints the same 4 000 cell texts.
// Needs a display (run under xvfb-run).
#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "bench_gtk.h"
#include "document/formulas/table_model.h"
#include "document/note_edit_commands.h"
#include "features/thought_editor/view/ui/document_view.h"
#include "features/thought_editor/view/ui/interactive_table.h"

namespace {

using namespace kestrova;
using namespace kestrova::thought_editor;
using namespace kestrova::thought_editor::view;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 200;
constexpr int kColumns = 20;

bool initGtk() {
    return kestrova::bench::initPlainGtk();
}

std::string cellText(int r, int c) {
    if (r == 0) {
        return "Column " + std::to_string(c + 1);
    }
    if (c == kColumns - 1) {
        return "=SUM(A2:A" + std::to_string(r + 1) + ")";
    }
    return std::to_string(r * kColumns + c);
}

BlockPtr bigTable() {
    auto table = std::make_shared<Block>(*formulas::createTableNode(kColumns, kRows - 1));
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            auto cell = std::make_shared<Block>(*table->rows[r][c]);
            cell->text = AttributedText::fromUtf8(cellText(r, c));
            if (c == kColumns - 1 && r > 0) {
                cell->metadata[formulas::kCellFormulaKey] = cellText(r, c);
            }
            table->rows[r][c] = cell;
        }
    }
    return table;
}

// Runs the loop until `widget` has drawn (or a deadline passes).
void untilDrawn(Gtk::Widget& widget) {
    bool drawn = false;
    auto c = widget.signal_draw().connect(
        [&drawn](const Cairo::RefPtr<Cairo::Context>&) {
            drawn = true;
            return false;
        },
        false);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!drawn && Clock::now() < deadline) {
        Glib::MainContext::get_default()->iteration(true);
    }
    c.disconnect();
}

void BM_TableCellEditToRedraw(benchmark::State& state) {
    if (!initGtk()) {
        state.SkipWithError("no display");
        return;
    }
    const auto table = bigTable();
    Editor editor(Document({table}));
    installNoteEditHandlers(editor);
    Gtk::Window window;
    window.set_default_size(1000, 900);
    Gtk::ScrolledWindow scroller;
    DocumentView view(editor);
    scroller.add(view);
    window.add(scroller);
    window.show_all();
    untilDrawn(view);
    auto* widget = dynamic_cast<InteractiveTable*>(view.binding().embedOf(table->id));
    if (widget == nullptr) {
        state.SkipWithError("no interactive table");
        return;
    }
    widget->startEditingCell({1, 0});
    untilDrawn(*widget);
    Gtk::Widget* grid = widget->get_children().front();
    int n = 0;
    double editMs = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        widget->field().set_text(std::to_string(++n));  // every formula reads A2
        editMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        untilDrawn(*grid);
    }
    // The edit alone (commit, recalculation, relayout), without waiting for the frame clock.
    state.counters["edit_ms"] = editMs / static_cast<double>(state.iterations());
    state.counters["frame_ms"] = 1000.0 / 60.0;
}
BENCHMARK(BM_TableCellEditToRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline: a bare drawing area painting the same texts in the same grid, once per
// iteration, with nothing behind it.
void BM_BareGridRedraw(benchmark::State& state) {
    if (!initGtk()) {
        state.SkipWithError("no display");
        return;
    }
    Gtk::Window window;
    window.set_default_size(1000, 900);
    Gtk::ScrolledWindow scroller;
    Gtk::DrawingArea area;
    area.set_size_request(kColumns * 90, kRows * 30);
    area.signal_draw().connect([&area](const Cairo::RefPtr<Cairo::Context>& cr) {
        auto layout = area.create_pango_layout("");
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                layout->set_text(cellText(r, c));
                cr->move_to(c * 90 + 8, r * 30 + 6);
                layout->show_in_cairo_context(cr);
            }
        }
        return true;
    });
    scroller.add(area);
    window.add(scroller);
    window.show_all();
    untilDrawn(area);
    for (auto _ : state) {
        area.queue_draw();
        untilDrawn(area);
    }
}
BENCHMARK(BM_BareGridRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
