// A pager over page numbers 0, 1, 2 ... (days, weeks or months counted from 2020): it hosts
// one content widget and rebinds it to the page shown, so a gesture that runs while the page
// changes (a tile dragged past the day's edge) keeps its widget. A horizontal swipe or
// scroll turns the page; no page lies before 0. A page turned by a swipe, a scroll or
// animateTo slides in (260 ms, ease-out cubic) over a picture of the page it replaces, unless
// the desktop asks for no animations; a jump shows the page at once.
#pragma once

#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gestureswipe.h>
#include <gtkmm/overlay.h>

#include <cstdint>
#include <functional>

namespace kestrova::calendar {

class CalendarPager : public Gtk::EventBox {
  public:
    using Bind = std::function<void(std::int64_t page)>;
    CalendarPager(Gtk::Widget& content, std::int64_t page, Bind bind);
    ~CalendarPager() override;

    std::int64_t page() const { return page_; }
    // Shows `page` (clamped at 0) and reports the change; nothing when it is already shown.
    void jumpTo(std::int64_t page);
    void animateTo(std::int64_t page);
    // Called after every page change (swipe, scroll or jump).
    std::function<void(std::int64_t page)> onPageChanged;
    // While true, swipes do not turn the page (a tile is being moved).
    std::function<bool()> busy;

    // For tests: whether a slide is under way, and how far it has come (0 to 1).
    bool isSliding() const { return tick_ != 0; }
    double slideProgress() const { return progress_; }

  private:
    void turn(std::int64_t page, bool animate);
    Cairo::RefPtr<Cairo::ImageSurface> picture();
    void startSlide(int direction);
    void endSlide();
    void drawSlide(const Cairo::RefPtr<Cairo::Context>& cr);
    bool onScroll(GdkEventScroll* event);

    Gtk::Widget& content_;
    std::int64_t page_;
    Bind bind_;
    Glib::RefPtr<Gtk::GestureSwipe> swipe_;
    double scrollX_ = 0;

    Gtk::Overlay overlay_;
    Gtk::DrawingArea slide_;
    Cairo::RefPtr<Cairo::ImageSurface> from_, to_;
    int direction_ = 1;  // 1: the new page comes in from the right
    gint64 startMicros_ = 0;
    double progress_ = 1;
    guint tick_ = 0;
};

}  // namespace kestrova::calendar
