// A horizontal row of controls that fits a narrow place: optional children leave the row when the
// width runs short (the lowest priority first) and come back when it grows, so the row asks its
// parent only for its essential part. A page header built on it never forces a narrow pane to
// scroll sideways (and so cut the text below it off at the pane's edge). A revealer whose child is
// concealed (a badge that shows only now and then) gives its room to the others while hidden, so
// an expanding child beside it (a note's title) is not cut short by a badge nobody sees.
#pragma once

#include <gtkmm/box.h>

#include <map>
#include <set>

namespace kestrova::design {

class ShrinkingRow : public Gtk::Box {
  public:
    explicit ShrinkingRow(int spacing = 0);

    // `child` may leave the row; of two optional children the one with the higher priority
    // stays longer.
    void setOptional(Gtk::Widget& child, int priority);
    // Whether `child` has a place in the row at its current width.
    bool placed(const Gtk::Widget& child) const;

  protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum,
                                              int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;

  private:
    bool concealed(const Gtk::Widget& child) const;
    void watchReveal(Gtk::Widget& child);

    std::map<const Gtk::Widget*, int> optional_;
    std::set<const Gtk::Widget*> watched_;
};

}  // namespace kestrova::design
