// A vertical column that is at most `maxWidth` wide and otherwise as wide as it is given, so a
// form stays readable on a wide window. Centre it (halign) to keep it in the middle.
#pragma once

#include <gtkmm/box.h>

namespace kestrova::design {

class MaxWidthBox : public Gtk::Box {
  public:
    explicit MaxWidthBox(int maxWidth, int spacing = 0);
    int maxWidth() const { return maxWidth_; }

  protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;

  private:
    int maxWidth_;
};

}  // namespace kestrova::design
