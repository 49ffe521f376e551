// The formula layout's geometry on a real Pango context: stacked parts are taller than a line,
// display style grows big operators, delimiters stretch with what they enclose, and the image
// form has the layout's size.
#include <gtest/gtest.h>

#include <gtkmm/label.h>
#include <gtkmm/main.h>

#include "design/widgets/tex_formula_view.h"
#include "design/widgets/tex_layout.h"

namespace kestrova::design {
namespace {

class TexLayoutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") || !gtk_init_check(nullptr, nullptr)) {
            GTEST_SKIP() << "no display";
        }
        Gtk::Main::init_gtkmm_internals();
        label_ = std::make_unique<Gtk::Label>();
    }

    TexLayout lay(const std::string& source, bool display = false) {
        TexStyle style;
        style.display = display;
        auto layout = TexLayout::make(source, style, label_->get_pango_context(), &cache_);
        EXPECT_TRUE(layout) << source;
        return layout ? *layout : TexLayout{};
    }

    std::unique_ptr<Gtk::Label> label_;
    TexGlyphCache cache_;
};

TEST_F(TexLayoutTest, StackedPartsAndStretchedDelimiters) {
    const TexLayout x = lay("x");
    const TexLayout frac = lay("\\frac{a}{b}");
    EXPECT_GT(frac.height(), x.height() * 1.3);
    EXPECT_GT(lay("x^2").ascent(), x.ascent());
    EXPECT_GT(lay("x_i").descent(), x.descent());
    EXPECT_GT(lay("\\sqrt{x}").width(), x.width());
    // Limits above and below only in display style.
    EXPECT_GT(lay("\\sum_{i=1}^{n} i", true).height(), lay("\\sum_{i=1}^{n} i").height());
    // A delimiter around a fraction is as tall as the fraction.
    const TexLayout plain = lay("(x)");
    const TexLayout fenced = lay("\\left( \\frac{\\frac{a}{b}}{c} \\right)");
    EXPECT_GT(fenced.height(), plain.height() * 1.8);
    const TexLayout matrix = lay("\\begin{pmatrix} a & b \\\\ c & d \\\\ e & f \\end{pmatrix}");
    EXPECT_GT(matrix.height(), x.height() * 2.5);

    const auto pixbuf = frac.toPixbuf(Gdk::RGBA("black"), 2);
    EXPECT_EQ(pixbuf->get_width(), static_cast<int>(std::ceil(frac.width())) + 4);
    EXPECT_EQ(pixbuf->get_height(),
              static_cast<int>(std::ceil(frac.ascent()) + std::ceil(frac.descent())) + 4);
}

TEST_F(TexLayoutTest, SourcesOutsideTheSubsetShowAsText) {
    std::string big = "\\begin{matrix}";
    for (int r = 0; r < 21; ++r) {
        for (int c = 0; c < 20; ++c) {
            big += c ? " & x" : "x";
        }
        big += " \\\\ ";
    }
    big += "\\end{matrix}";
    for (const std::string& source : {std::string("\\href{x}"), big}) {
        Gtk::Widget* widget = makeTexFormula(source, TexStyle{});
        auto* label = dynamic_cast<Gtk::Label*>(widget);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->get_text(), source);
        delete widget;
    }
    Gtk::Widget* laidOut = makeTexFormula("x", TexStyle{});
    EXPECT_NE(dynamic_cast<TexFormulaView*>(laidOut), nullptr);
    delete laidOut;
}

}  // namespace
}  // namespace kestrova::design
