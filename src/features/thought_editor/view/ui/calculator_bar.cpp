#include "features/thought_editor/view/ui/calculator_bar.h"

#include <gtkmm/image.h>
#include <gtkmm/separator.h>

#include <algorithm>

#include "document/formulas/inline_calculator_editor.h"
#include "features/thought_editor/view/ui/popup_card.h"

namespace kestrova::thought_editor::view {

namespace {
void setupAction(Gtk::Button& button, Gtk::Label& label) {
    label.set_max_width_chars(24);
    label.set_lines(2);
    label.set_line_wrap(true);
    label.set_ellipsize(Pango::ELLIPSIZE_END);
    label.set_justify(Gtk::JUSTIFY_CENTER);
    button.add(label);
    button.set_relief(Gtk::RELIEF_NONE);
}
}  // namespace

CalculatorBar::CalculatorBar() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6) {
    get_style_context()->add_class("kv-card");
    get_style_context()->add_class("kv-calculator-bar");
    styleAsPopupCard(*this);
    set_border_width(4);
    pack_start(
        *Gtk::manage(new Gtk::Image("accessories-calculator-symbolic", Gtk::ICON_SIZE_BUTTON)),
        false, false);
    setupAction(append_, appendText_);
    setupAction(replace_, replaceText_);
    pack_start(append_, false, false);
    pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_VERTICAL)), false, false);
    pack_start(replace_, false, false);
    auto* hint = Gtk::manage(new Gtk::Label(calculator::kShiftEnterHint));
    hint->get_style_context()->add_class("dim-label");
    hint->set_markup("<small>" + Glib::Markup::escape_text(calculator::kShiftEnterHint) +
                     "</small>");
    pack_start(*hint, false, false);
    append_.signal_clicked().connect([this] {
        if (onAppend) {
            onAppend();
        }
    });
    replace_.signal_clicked().connect([this] {
        if (onReplace) {
            onReplace();
        }
    });
}

void CalculatorBar::get_preferred_width_vfunc(int& minimum, int& natural) const {
    Gtk::Box::get_preferred_width_vfunc(minimum, natural);
    // The bar sits where children get their minimum width (the text view's child windows, a
    // table's Fixed): at the minimum its ellipsizing labels read "…", so it asks for its whole
    // text, up to a width that still fits beside the caret.
    constexpr int kWidest = 480;
    minimum = std::max(minimum, std::min(natural, kWidest));
}

void CalculatorBar::show(const calculator::InlineCalculatorResult& result,
                         calculator::InlineCalculatorShiftEnterMode shiftEnterMode) {
    const bool replaceFirst = shiftEnterMode == calculator::InlineCalculatorShiftEnterMode::replace;
    auto markup = [](const std::string& text, bool bold) {
        const auto escaped = Glib::Markup::escape_text(text);
        return bold ? "<b>" + escaped + "</b>" : escaped;
    };
    appendText_.set_markup(markup(calculator::appendActionLabel(result), !replaceFirst));
    replaceText_.set_markup(markup(calculator::replaceActionLabel(result), replaceFirst));
    // The bar is kept out of its parent's show_all, so show it and its children here.
    for (auto* child : get_children()) {
        child->show_all();
    }
    Gtk::Box::show();
}

}  // namespace kestrova::thought_editor::view
