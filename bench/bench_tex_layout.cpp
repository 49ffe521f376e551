// Typesetting one TeX formula with the layout the editor, the replies and the PDF export draw
// math with: a fresh layout per formula (no glyph cache), as the PDF export makes them, and with
// the shared glyph cache, as a reply with many formulas does. Goal: at most 2 ms per formula.
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>
#include <pangomm/init.h>

#include "design/widgets/tex_layout.h"

namespace {

using namespace kestrova;

const char* const kFormulas[] = {
    "e^{i\\pi}+1=0",
    "\\frac{a}{b}",
    "\\sum_{i=1}^{n} i = \\frac{n(n+1)}{2}",
    "\\sqrt{x^2+y^2}",
    "x = \\frac{-b \\pm \\sqrt{b^2-4ac}}{2a}",
};

Glib::RefPtr<Pango::Context> context() {
    Pango::init();
    static PangoFontMap* map = pango_cairo_font_map_get_default();
    return Glib::wrap(pango_font_map_create_context(map));
}

void typeset(benchmark::State& st, bool cached) {
    const auto ctx = context();
    const char* tex = kFormulas[st.range(0)];
    design::TexStyle style;
    style.display = st.range(0) == 2;
    design::TexGlyphCache cache;
    for (auto _ : st) {
        auto layout = design::TexLayout::make(tex, style, ctx, cached ? &cache : nullptr);
        if (!layout) {
            st.SkipWithError("not typeset");
            break;
        }
        benchmark::DoNotOptimize(layout->width());
    }
}

void BM_TexTypeset(benchmark::State& st) {
    typeset(st, false);
}
BENCHMARK(BM_TexTypeset)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void BM_TexTypesetCached(benchmark::State& st) {
    typeset(st, true);
}
BENCHMARK(BM_TexTypesetCached)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

}  // namespace
