// The router's view: every page of the router's stack as a layer of one Gtk::Overlay, the pages
// under the top kept alive (their state stays) and hidden below the top opaque page. Page changes
// cross-fade on the frame clock with the timing of app/router/page_transitions.h (the settings
// overlay also slides in from the left; scales GTK 3 cannot draw are left to the fade); with
// gtk-enable-animations off they switch at once.
//
// Opaque pages get the window background behind them. A non-opaque page (the desktop settings
// overlay) lies over a dimming barrier: its widget should take only the room of its panel (by its
// alignment), so that clicks beside it reach the barrier, which closes the page.
#pragma once

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/overlay.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "app/router/app_router.h"
#include "app/router/page_transitions.h"
#include "app/router/ui/screen_registry.h"
#include "design/widgets/layer_overlay.h"

namespace kestrova {

// Draws a page that grows out of a launcher: `page` is a picture of the page at the view's full
// size (`width` × `height`), `origin` the launcher's box in the view's coordinates and `t` the
// route's animation value (0 closed, 1 open; the reverse runs it back down).
using ExpandPainter = std::function<void(const Cairo::RefPtr<Cairo::Context>& cr,
                                         const Cairo::RefPtr<Cairo::Surface>& page, double width,
                                         double height, LaunchRect origin, double t)>;

class RouterView : public design::LayerOverlay {
  public:
    RouterView(AppRouter& router, ScreenRegistry& screens = appScreenRegistry());
    ~RouterView() override;
    RouterView(const RouterView&) = delete;
    RouterView& operator=(const RouterView&) = delete;

    AppRouter& router() { return router_; }
    // The built widget of a page of the stack (null for unknown keys).
    Gtk::Widget* pageWidget(std::uint64_t pageKey) const;
    // True while a transition runs.
    bool isAnimating() const;
    // Pops the top page when it is an overlay (a page that is not opaque) and gives true, or
    // steps back within it when it has pages of its own; false when the top page is a full
    // screen.
    bool closeTopOverlay();
    // The user's "back" (Escape, Alt+Left, the mouse's back button), once the focused widget
    // and its parents have passed on the key: an overlay closes, any other page but home goes
    // back to the page below it, or to home when it is the only one. False on home.
    bool goBack();
    // How star-map pages opened from their icon are drawn while they open and close; unset,
    // they cross-fade like other pages.
    void setExpandPainter(ExpandPainter painter) { expandPainter_ = std::move(painter); }

  protected:
    // Places sliding pages (the settings overlay comes in from the left).
    bool on_get_child_position(Gtk::Widget* widget, Gdk::Rectangle& allocation) override;
    void on_size_allocate(Gtk::Allocation& allocation) override;

  private:
    struct Page;
    struct Animation;

    void onNavigation(const NavigationChange& change);
    const RouteEntry* findEntry(std::uint64_t pageKey) const;
    void drain();
    void apply(const NavigationChange& change);
    void addPage(RouteEntry entry, bool animate);
    void removePage(std::uint64_t pageKey, bool animate);
    void clearAllBut(std::uint64_t pageKey);
    void startAnimation(std::uint64_t pageKey, AnimationDirection direction);
    bool onTick(const Glib::RefPtr<Gdk::FrameClock>& clock);
    void applyProgress(Page& page, double progress, AnimationDirection direction);
    void updateVisibility();
    double shortestSide() const;
    void onHierarchyChanged(Gtk::Widget* previousToplevel);
    void addExpandLayer(Page& page, const LaunchRect& windowOrigin);
    bool drawExpand(Page& page, const Cairo::RefPtr<Cairo::Context>& cr);
    bool onWindowKey(GdkEventKey* event);
    void onWindowBackButton();

    AppRouter& router_;
    ScreenRegistry& screens_;
    Gtk::EventBox base_;      // the overlay's main child; pages are layers above it
    bool allocated_ = false;  // given a size at least once
    std::map<std::uint64_t, std::unique_ptr<Page>> pages_;
    std::vector<std::uint64_t> order_;  // bottom first, matching the router's stack
    std::map<std::uint64_t, Animation> animations_;
    std::optional<guint> tickId_;
    std::deque<NavigationChange> queued_;
    bool handling_ = false;
    RouterListener listener_;
    sigc::connection windowKey_;
    // The mouse's back button, seen before any widget under the pointer: a text view or a list
    // takes every press it gets, and the back button would never reach the window.
    Glib::RefPtr<Gtk::GestureMultiPress> windowBackButton_;
    ExpandPainter expandPainter_;
};

}  // namespace kestrova
