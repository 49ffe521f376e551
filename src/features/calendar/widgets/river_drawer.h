// The folder drawer at the right of the wide week grid: "Home" and every folder with the
// week's visible and total counts; a tap switches a folder's entries off or on. Collapsed it
// is a strip of coloured rings.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <vector>

#include "design/color.h"
#include "features/calendar/logic/month_layout.h"

namespace kestrova::calendar {

class WeekCalendarView;

struct RiverDrawerItem {
    std::string label;
    RiverKey key;
    design::Argb color = 0;
    bool isActive = false;
    int totalCount = 0;
    int visibleCount = 0;
    friend bool operator==(const RiverDrawerItem&, const RiverDrawerItem&) = default;
};

class RiverDrawer : public Gtk::Box {
  public:
    explicit RiverDrawer(WeekCalendarView& view);
    void refresh();
    const std::vector<RiverDrawerItem>& items() const { return items_; }
    // The row of an item (tests press it).
    Gtk::Button* row(std::size_t index) {
        return index < rows_.size() ? rows_[index].get() : nullptr;
    }

  private:
    WeekCalendarView& view_;
    Gtk::Button toggle_;
    Gtk::ScrolledWindow scroller_;
    Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 0};
    std::vector<RiverDrawerItem> items_;
    std::vector<RiverDrawerItem> shownItems_;
    bool shownExpanded_ = true;
    std::vector<std::unique_ptr<Gtk::Button>> rows_;
};

}  // namespace kestrova::calendar
