// RecapMonthPager: the month card's carousel, pages side by side that each take the pager's
// full width. The pages follow a horizontal drag or a two-finger swipe and settle on a page
// when it ends (a fling turns one page); the page index, which the dots read, follows one
// frame after the pages settled. A drag it takes is claimed, so it never closes the sheet.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/scrolledwindow.h>

#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "core/async/lifetime_guard.h"

namespace kestrova::recaps::ui {

class RecapMonthPager : public Gtk::ScrolledWindow {
  public:
    RecapMonthPager();
    ~RecapMonthPager() override;

    void addPage(Gtk::Widget& page);
    int pageCount() const { return static_cast<int>(pages_.size()); }
    // The settled page (the dots' index).
    int page() const { return page_; }
    // The page shown, fractional while the pages move.
    double position() const;
    // Turns to `index` (animated unless motion is reduced).
    void goTo(int index);
    // Called with the new index once it follows the pages.
    void onPageChanged(std::function<void(int)> callback) { pageChanged_ = std::move(callback); }

    // The drag's steps in logical pixels (offset from the press) and seconds; tests drive them
    // as the gesture does.
    void dragBegin();
    void dragUpdate(double offsetX, double seconds);
    void dragEnd(double seconds);

  protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;
    bool on_scroll_event(GdkEventScroll* event) override;

  private:
    void settle(double velocityX);
    void animateTo(int index);
    bool step(const Glib::RefPtr<Gdk::FrameClock>& clock);
    void setPosition(double position);
    void settled(int index);

    Gtk::Box strip_{Gtk::ORIENTATION_HORIZONTAL, 0};
    std::vector<Gtk::Widget*> pages_;
    Glib::RefPtr<Gtk::GestureDrag> drag_;
    int page_ = 0;
    // Where the pages rest (or last came to rest): page_ follows it one frame later, and a
    // relayout in between must put the pages back here, not on the page being left.
    int restingPage_ = 0;
    int pageWidth_ = 0;
    // Drag state: where the pages were at the press, whether this drag is ours, recent samples.
    double dragStart_ = 0;
    bool dragging_ = false;
    bool claimed_ = false;
    bool swallowRelease_ = false;
    std::deque<std::pair<double, double>> samples_;  // (seconds, offset)
    // Settling animation.
    guint tick_ = 0;
    double from_ = 0, to_ = 0;
    gint64 startedAt_ = 0;
    sigc::connection scrollIdle_, resize_;
    std::function<void(int)> pageChanged_;
    LifetimeGuard guard_;
};

}  // namespace kestrova::recaps::ui
