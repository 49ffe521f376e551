// Inline math stands on the line's baseline as the words around it do: the formula's own baseline
// (not the bottom of its box, which holds its depth) meets the text's. Measured on what the view
// draws: the ink of the words and of the formula.
#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <optional>
#include <string>

#include "design/widgets/tex_formula_view.h"
#include "view_fixture.h"

namespace kestrova::thought_editor::view::testing {
namespace {

// The lowest row (in the view's coordinates) with dark ink in the columns x0..x1; none without.
std::optional<int> inkBottom(GdkPixbuf* shot, int x0, int x1) {
    const int channels = gdk_pixbuf_get_n_channels(shot);
    const int stride = gdk_pixbuf_get_rowstride(shot);
    const guchar* pixels = gdk_pixbuf_get_pixels(shot);
    for (int y = gdk_pixbuf_get_height(shot) - 1; y >= 0; --y) {
        for (int x = std::max(0, x0); x < std::min(x1, gdk_pixbuf_get_width(shot)); ++x) {
            const guchar* p = pixels + y * stride + x * channels;
            if (p[0] + p[1] + p[2] < 3 * 120) {
                return y;
            }
        }
    }
    return std::nullopt;
}

design::TexFormulaView* formulaIn(Gtk::Widget& widget) {
    if (auto* formula = dynamic_cast<design::TexFormulaView*>(&widget)) {
        return formula;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (auto* found = formulaIn(*child)) {
                return found;
            }
        }
    }
    return nullptr;
}

class InlineMathBaseline : public ViewFixture {};

TEST_F(InlineMathBaseline, TheFormulasBaselineMeetsTheTextsInANote) {
    // Formulas with and without depth below their baseline (a subscript, a fraction).
    for (const std::string tex : {"x", "x_i", "\\frac{a}{b}"}) {
        SCOPED_TRACE(tex);
        AttributedText text = AttributedText::fromUtf8("Tax ");
        text.appendPlaceholder(MathPlaceholder{tex, false});
        open(Document({makeParagraph(std::move(text), "paragraph", "p1")}));
        // Measured as loaded, then once typing on the line has tagged it again.
        for (const bool typed : {false, true}) {
            SCOPED_TRACE(typed ? "typed on" : "loaded");
            if (typed) {
                caret("p1", 5);
                type("s");
                ASSERT_EQ(editor->document().at(0)->text.length(), 6u);
            }
            design::TexFormulaView* formula = nullptr;
            ASSERT_TRUE(gtk_test::pumpUntil(
                [&] {
                    for (Gtk::Widget* child : view->get_children()) {
                        if ((formula = formulaIn(*child)) != nullptr) {
                            break;
                        }
                    }
                    return formula != nullptr && formula->get_mapped() &&
                           formula->get_allocated_height() > 1;
                },
                5000))
                << "the formula is not shown in the view";
            ASSERT_TRUE(gtk_test::drawNow(*view));
            GtkWidget* viewWidget = GTK_WIDGET(view->gobj());
            int vx = 0;
            int vy = 0;
            gtk_widget_translate_coordinates(viewWidget, gtk_widget_get_toplevel(viewWidget), 0, 0,
                                             &vx, &vy);
            GdkPixbuf* shot = gdk_pixbuf_get_from_window(
                gtk_widget_get_window(GTK_WIDGET(window->gobj())), vx, vy,
                view->get_allocated_width(), view->get_allocated_height());
            ASSERT_NE(shot, nullptr);
            // "Tax" has no letter below the baseline: its ink ends on it.
            Gdk::Rectangle a;
            Gdk::Rectangle c;
            view->get_iter_location(view->get_buffer()->begin(), a);
            view->get_iter_location(view->get_buffer()->get_iter_at_offset(3), c);
            int ax = 0;
            int cx = 0;
            int y = 0;
            view->buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, a.get_x(), a.get_y(), ax, y);
            view->buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, c.get_x(), c.get_y(), cx, y);
            const auto textBaseline = inkBottom(shot, ax, cx);
            ASSERT_TRUE(textBaseline);
            // Where the formula draws its baseline, from where it stands in the view.
            int fx = 0;
            int fy = 0;
            formula->translate_coordinates(*view, 0, 0, fx, fy);
            const double formulaBaseline = fy + formula->baseline();
            EXPECT_NEAR(formulaBaseline, *textBaseline + 1, 1.5)
                << "the text's ink ends at " << *textBaseline << ", the formula's baseline is at "
                << formulaBaseline;
            if (tex == "x") {
                // A lone x has no depth either: its ink ends where the text's does.
                const auto formulaInk = inkBottom(shot, fx, fx + formula->get_allocated_width());
                ASSERT_TRUE(formulaInk);
                EXPECT_NEAR(*formulaInk, *textBaseline, 1) << "the formula's ink";
            }
            g_object_unref(shot);
        }
        window->remove();
        view.reset();
    }
}

}  // namespace
}  // namespace kestrova::thought_editor::view::testing
