// The widgets the embed factory makes, for the view to find again (width updates).
#pragma once

#include <gtkmm/drawingarea.h>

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

}  // namespace kestrova::thought_editor::view
