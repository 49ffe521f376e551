// The widgets the embed factory makes, for the view to find again (width updates).
#pragma once

#include <gtkmm/drawingarea.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <string>
#include <vector>

#include "document/document.h"

namespace kestrova::thought_editor::view {

// A drawn embed as wide as the text area: a horizontal rule or a table's grid.
class FullWidthEmbed : public Gtk::DrawingArea {
  public:
    FullWidthEmbed(BlockPtr block, std::function<int()> width);
    const BlockPtr& block() const { return block_; }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;

  private:
    BlockPtr block_;
    std::function<int()> width_;
    std::vector<std::vector<std::string>> cells_;  // tables: first line of every cell
};

// An inline formula in its line: as wide as the formula up to the line's width, and a formula
// wider than that scrolls sideways (the text view gives anchored children what they ask for, so
// a wider one ran past the column's edge, cut).
class FormulaScroller : public Gtk::ScrolledWindow {
  public:
    FormulaScroller(Gtk::Widget& formula, std::function<int()> lineWidth);
    // Pixels of its height below the formula's baseline (its depth and its padding): a text
    // view stands an anchored child on the line's baseline, and lowers it by this to put the
    // formula's own baseline there.
    int depthBelowBaseline() const;

  protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;

  private:
    Gtk::Widget& formula_;
    std::function<int()> lineWidth_;
};

}  // namespace kestrova::thought_editor::view
