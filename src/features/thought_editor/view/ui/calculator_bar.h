// The inline calculator's suggestion bar: the append action, a divider, the replace action and
// the "Shift+Enter" hint, on a small card. The action Shift+Enter performs is shown in bold.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>

#include "document/formulas/inline_calculator_engine.h"

namespace kestrova::thought_editor::view {

class CalculatorBar : public Gtk::Box {
  public:
    CalculatorBar();
    void show(const calculator::InlineCalculatorResult& result,
              calculator::InlineCalculatorShiftEnterMode shiftEnterMode);
    std::function<void()> onAppend;
    std::function<void()> onReplace;

    Glib::ustring appendLabel() const { return appendText_.get_text(); }
    Glib::ustring replaceLabel() const { return replaceText_.get_text(); }
    void clickAppend() { append_.clicked(); }
    void clickReplace() { replace_.clicked(); }

  protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;

  private:
    Gtk::Button append_;
    Gtk::Button replace_;
    Gtk::Label appendText_;
    Gtk::Label replaceText_;
};

}  // namespace kestrova::thought_editor::view
