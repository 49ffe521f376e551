// A long assistant reply laid out by the reply markdown view (blocks, styling, 40 citations with
// their sources list, two tables and inline formulas) against one plain Pango layout of the same
// text at the same width, in one run; the "ratio" counter is ours over plain. Arg 10 is a reply
// ten times as long. A second benchmark streams the reply in pieces. Needs a display (run under
// xvfb-run).
#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "bench_gtk.h"
#include "bench_stall.h"
#include "features/ai/chat/widgets/ai_markdown_view.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 600;

// About 20 KB per unit: styled paragraphs citing 40 notes, inline math, two tables.
std::string reply(int units) {
    std::string out;
    for (int u = 0; u < units; ++u) {
        out += "## Part " + std::to_string(u + 1) + "\n\n";
        for (int p = 0; p < 40; ++p) {
            out += "The **measured** value in step " + std::to_string(p) + " follows $x_" +
                   std::to_string(p) +
                   "^2 + \\frac{a}{b}$ closely, as the _notes_ "
                   "recorded over several weeks of careful and patient work show, with one outlier "
                   "that was "
                   "traced to a loose cable, a worn connector and repeated the next day without "
                   "any change to the "
                   "set-up [thought:" +
                   std::to_string(p + 1) +
                   "]. The rest of the series "
                   "agreed within the expected error of the instrument and the method, and the "
                   "summary table below lists every step with its value. Later runs "
                   "confirmed it on both instruments.\n\n";
            if (p == 13 || p == 27) {
                out += "| Step | Value | Note |\n|---|---|---|\n";
                for (int r = 0; r < 6; ++r) {
                    out += "| " + std::to_string(r) + " | $v_" + std::to_string(r) +
                           "$ | within range |\n";
                }
                out += "\n";
            }
        }
    }
    return out;
}

kestrova::ai::AiMarkdownViewDeps viewDeps() {
    kestrova::ai::AiMarkdownViewDeps deps;
    deps.openLink = [](const std::string&) {};
    return deps;
}

// The view in a scrolled window of the conversation's width, as the conversation shows it (so
// the surface stays small); `text`, when given, is set before the view is shown.
struct ShownMarkdownView {
    explicit ShownMarkdownView(const std::string* text = nullptr) {
        scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroller.set_size_request(kWidth, 800);
        if (text != nullptr) {
            view.setText(*text);
        }
        scroller.add(view);
        window.add(scroller);
        window.show_all();
    }
    Gtk::OffscreenWindow window;
    Gtk::ScrolledWindow scroller;
    kestrova::ai::AiMarkdownView view{viewDeps()};
};

// Builds the view for `text` and lets it finish laying out.
void layOutView(const std::string& text) {
    ShownMarkdownView shown(&text);
    // Text views finish their layout in idle steps: run them all.
    kestrova::bench::drainMainLoop();
    benchmark::DoNotOptimize(shown.view.get_allocated_height());
}

void layOutPlain(const std::string& text) {
    Gtk::OffscreenWindow window;
    auto layout = window.create_pango_layout(text);
    layout->set_width(kWidth * PANGO_SCALE);
    layout->set_wrap(Pango::WRAP_WORD_CHAR);
    int w = 0;
    int h = 0;
    layout->get_pixel_size(w, h);
    benchmark::DoNotOptimize(h);
}

void BM_ReplyLayoutAgainstPlainPango(benchmark::State& state) {
    if (!kestrova::bench::initThemedGtk()) {
        state.SkipWithError("no display");
        return;
    }
    const std::string text = reply(static_cast<int>(state.range(0)));
    // Fonts and glyph caches load on first use: once for both, outside the timing.
    layOutView(text);
    layOutPlain(text);
    double ours = 0;
    double plain = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        layOutView(text);
        const auto middle = Clock::now();
        layOutPlain(text);
        const auto end = Clock::now();
        const double o = std::chrono::duration<double>(middle - start).count();
        const double p = std::chrono::duration<double>(end - middle).count();
        ours += o;
        plain += p;
        state.SetIterationTime(o);
    }
    state.counters["plain_ms"] = benchmark::Counter(plain * 1000 / state.iterations());
    state.counters["ratio"] = benchmark::Counter(plain > 0 ? ours / plain : 0);
    state.counters["bytes"] = benchmark::Counter(static_cast<double>(text.size()));
}
BENCHMARK(BM_ReplyLayoutAgainstPlainPango)
    ->Arg(1)
    ->Arg(10)
    ->UseManualTime()
    ->MinTime(1.0)
    ->Unit(benchmark::kMillisecond);

// About 30 KB of plain paragraphs with 40 inline formulas: small ones, every fifth a sum too wide
// for the column (shown as wrapping source), and one paragraph of prose caught between two dollar
// signs. The figure to hold: at most 3x the plain Pango layout of the same text.
std::string formulaReply() {
    std::string wide;
    for (char c = 'a'; c <= 'p'; ++c)
        wide += std::string(wide.empty() ? "" : " + ") + c + "_{" + c + "}^{2}";
    std::string out;
    for (int p = 0; p < 40; ++p) {
        const std::string formula =
            p % 5 == 4 ? wide : "x_" + std::to_string(p) + "^2 + \\frac{a}{b}";
        out += "Step " + std::to_string(p) + " gives $" + formula +
               "$ as the notes recorded over several weeks of careful work, with one outlier "
               "traced to a loose cable and repeated the next day without any change to the "
               "set-up. The rest of the series agreed within the expected error of the "
               "instrument and the method, and later runs confirmed it on both instruments, "
               "so the figure stands as written in the summary of the whole project.\n\n";
    }
    out += "It costs $5";
    while (out.size() < 30'000)
        out += " and the next figure follows";
    out += " 7$ in all.\n";
    return out;
}

void BM_FormulaReplyAgainstPlainPango(benchmark::State& state) {
    if (!kestrova::bench::initThemedGtk()) {
        state.SkipWithError("no display");
        return;
    }
    const std::string text = formulaReply();
    layOutView(text);
    layOutPlain(text);
    double ours = 0;
    double plain = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        layOutView(text);
        const auto middle = Clock::now();
        layOutPlain(text);
        const auto end = Clock::now();
        const double o = std::chrono::duration<double>(middle - start).count();
        ours += o;
        plain += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(o);
    }
    state.counters["plain_ms"] = benchmark::Counter(plain * 1000 / state.iterations());
    state.counters["ratio"] = benchmark::Counter(plain > 0 ? ours / plain : 0);
    state.counters["bytes"] = benchmark::Counter(static_cast<double>(text.size()));
}
BENCHMARK(BM_FormulaReplyAgainstPlainPango)
    ->UseManualTime()
    ->MinTime(1.0)
    ->Unit(benchmark::kMillisecond);

// The same formula reply as it lands in a shown view (a finished reply given whole), by the
// main loop's turns: the longest turn, from the text given to the last layout step, counts. The
// figure to hold: at most 35 ms a turn.
void BM_FormulaReplyLongestTurn(benchmark::State& state) {
    if (!kestrova::bench::initThemedGtk()) {
        state.SkipWithError("no display");
        return;
    }
    const std::string text = formulaReply();
    layOutView(text);  // fonts and glyph caches, outside the timing
    double longest = 0;
    double longestCpu = 0;
    double given = 0;
    double laterLongest = 0;
    for (auto _ : state) {
        ShownMarkdownView shown;
        kestrova::bench::drainMainLoop();
        kestrova::bench::StallProbe probe;
        const auto start = Clock::now();
        probe.restart();
        shown.view.setText(text);
        given = std::max(given,
                         std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        probe.tick();  // the turn that gave the text
        kestrova::bench::StallProbe later;
        // Until the view has shown all of it: its layout steps run in later turns.
        kestrova::bench::drainMainLoop();
        while (Glib::MainContext::get_default()->pending() ||
               Clock::now() - start < std::chrono::milliseconds(300)) {
            Glib::MainContext::get_default()->iteration(false);
        }
        probe.tick();
        later.tick();
        probe.stop();
        laterLongest = std::max(laterLongest, later.longest);
        longest = std::max(longest, probe.longest);
        longestCpu = std::max(longestCpu, probe.longestCpu);
        benchmark::DoNotOptimize(shown.view.get_allocated_height());
        state.SetIterationTime(probe.longest / 1000);
    }
    state.counters["longest_turn_ms"] = longest;
    state.counters["longest_turn_cpu_ms"] = longestCpu;
    state.counters["set_text_ms"] = given;
    state.counters["after_ms"] = laterLongest;
    state.counters["bytes"] = benchmark::Counter(static_cast<double>(text.size()));
}
BENCHMARK(BM_FormulaReplyLongestTurn)
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);

// The same reply arriving in 200-byte pieces, each laid out before the next: the time per piece
// should follow the piece, not the reply (a piece mostly touches the last paragraph).
void BM_StreamedReplyPerPiece(benchmark::State& state) {
    if (!kestrova::bench::initThemedGtk()) {
        state.SkipWithError("no display");
        return;
    }
    const std::string text = reply(static_cast<int>(state.range(0)));
    constexpr std::size_t kPiece = 200;
    double total = 0;
    std::size_t pieces = 0;
    for (auto _ : state) {
        ShownMarkdownView shown;
        auto& view = shown.view;
        // The first half arrives at once; the pieces of the second half are timed.
        view.setText(text.substr(0, text.size() / 2));
        kestrova::bench::drainMainLoop();
        for (std::size_t cut = text.size() / 2 + kPiece; cut < text.size(); cut += kPiece) {
            const auto start = Clock::now();
            view.setText(text.substr(0, cut));
            kestrova::bench::drainMainLoop();
            total += std::chrono::duration<double>(Clock::now() - start).count();
            ++pieces;
        }
        state.SetIterationTime(total);
    }
    state.counters["ms_per_piece"] =
        benchmark::Counter(pieces > 0 ? total * 1000 / static_cast<double>(pieces) : 0);
}
BENCHMARK(BM_StreamedReplyPerPiece)
    ->Arg(1)
    ->Arg(10)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
