// A pager over page numbers 0, 1, 2 ... (days, weeks or months counted from 2020): it hosts
// one content widget and rebinds it to the page shown, so a gesture that runs while the page
// changes (a tile dragged past the day's edge) keeps its widget. A horizontal swipe or
// scroll turns the page; no page lies before 0.
#pragma once

#include <gtkmm/eventbox.h>
#include <gtkmm/gestureswipe.h>

#include <cstdint>
#include <functional>

namespace kestrova::calendar {

class CalendarPager : public Gtk::EventBox {
  public:
    using Bind = std::function<void(std::int64_t page)>;
    CalendarPager(Gtk::Widget& content, std::int64_t page, Bind bind);

    std::int64_t page() const { return page_; }
    // Shows `page` (clamped at 0) and reports the change; nothing when it is already shown.
    void jumpTo(std::int64_t page);
    void animateTo(std::int64_t page) { jumpTo(page); }
    // Called after every page change (swipe, scroll or jump).
    std::function<void(std::int64_t page)> onPageChanged;
    // While true, swipes do not turn the page (a tile is being moved).
    std::function<bool()> busy;

  private:
    bool onScroll(GdkEventScroll* event);

    std::int64_t page_;
    Bind bind_;
    Glib::RefPtr<Gtk::GestureSwipe> swipe_;
    double scrollX_ = 0;
};

}  // namespace kestrova::calendar
