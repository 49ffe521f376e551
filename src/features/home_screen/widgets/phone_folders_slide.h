// The phone folders page's slide over the list: a layer over the whole screen that, while the
// page moves, draws the list, a scrim and the page shifted left by the part still hidden, from
// pictures of the real views (the views themselves switch by visibility and cannot move). At
// rest the layer is hidden and the real page or list is shown. The left edge strip
// ("phone-folders-edge") and the page itself take horizontal drags; reduced motion opens and
// closes at once.
#pragma once

#include <cairomm/surface.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/window.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

namespace kestrova::home {

class PhoneFoldersSlide : public Gtk::DrawingArea {
  public:
    struct Ports {
        Gtk::Widget* page = nullptr;  // the folders page as it shows at rest
        Gtk::Widget* list = nullptr;  // what the page covers
        // Shows the real page (true) or the list (false) under the layer.
        std::function<void(bool page)> showPage;
    };
    explicit PhoneFoldersSlide(Ports ports);
    ~PhoneFoldersSlide() override;

    void open();
    void close();
    void hideNow();
    // Ends any movement and leaves the page shown or hidden without touching the views.
    void stop(bool pageShown);
    // Whether the page is the phone's folders page now (sideways drags on it close it).
    void setPageActive(bool active);
    // Sideways drags on the page are followed from the window the home is in (none: off).
    void attachPageDrag(Gtk::Window* window);
    // A horizontal drag step (to the right opens) and its end with the speed in px/s.
    void dragBy(double dx);
    void dragEnd(double velocity);

    double value() const { return value_; }
    bool moving() const { return get_visible(); }
    // The strip along the left edge that opens the page by a drag; the home places it.
    Gtk::EventBox& edge() { return edge_; }

  private:
    struct Shot {
        Cairo::RefPtr<Cairo::ImageSurface> surface;
        int x = 0, y = 0;
    };
    Shot capture(Gtk::Widget& widget);
    // `mayShowOther`: the real view under the layer may switch to the other side.
    void begin(bool fromPage, bool mayShowOther);
    void animateTo(double target);
    void settle();
    bool onDraw(const Cairo::RefPtr<Cairo::Context>& cr);
    double width() const;
    void sample(double x);
    double velocity() const;
    // While a drag runs, the window its press went to (and its moves go to) hands over every
    // move rather than only the last of those a busy loop finds queued; then back as it was.
    void keepEveryMove(GdkWindow* pressedIn);
    void mergeMovesAgain();

    Ports ports_;
    double value_ = 0;
    Shot page_, list_;
    bool pageShownUnder_ = false;
    bool switchPending_ = false;
    sigc::connection switchIdle_;
    sigc::connection tick_;
    double animFrom_ = 0, animTo_ = 0;
    std::int64_t animStart_ = 0;
    Gtk::EventBox edge_;
    bool edgeDown_ = false;
    double lastX_ = 0;
    std::deque<std::pair<std::int64_t, double>> samples_;
    Glib::RefPtr<Gdk::Window> everyMoveWindow_;
    bool mergedMovesBefore_ = true;
    Glib::RefPtr<Gtk::GestureDrag> pageDrag_;
    double pageDragX_ = 0;
    bool pageDragging_ = false;
    bool pageActive_ = false;
    bool pageDragOnPage_ = false;
};

}  // namespace kestrova::home
