// The one layer for transient overlays (snackbars, the "Copied" chip) over the routed page:
// each floating child is placed by its own rule from the overlay's size and sits above the
// page, newest uppermost. Views find it from any widget inside the window; a widget outside
// (a dialog's) falls back to the main window's overlay.
#pragma once

#include <gtkmm/overlay.h>

#include <functional>
#include <memory>
#include <vector>

#include "design/widgets/layer_overlay.h"

namespace kestrova::app {

class CopiedChip;

class GlobalOverlay : public design::LayerOverlay {
  public:
    // The rectangle a floating child takes, from the overlay's width and height.
    using Placement = std::function<Gdk::Rectangle(int width, int height)>;

    GlobalOverlay();
    ~GlobalOverlay() override;

    // The routed page; null shows an empty box.
    void setPage(Gtk::Widget* page);
    Gtk::Widget* page() const { return page_; }

    // Takes `child` and shows it on top of the floating children so far. A pass-through child
    // never takes pointer input.
    Gtk::Widget& addFloating(std::unique_ptr<Gtk::Widget> child, Placement placement,
                             bool passThrough);
    // Takes the child out at once and frees it on the next turn of the main loop, so a child
    // may remove itself from inside its own handlers. Unknown children are ignored.
    void removeFloating(Gtk::Widget* child);
    std::size_t floatingCount() const { return floating_.size(); }
    // Places every floating child again (after a child's placement changed).
    void relayout();

    // The overlay holding `context`, else the main window's (the first one made and still alive).
    static GlobalOverlay* of(Gtk::Widget& context);
    static GlobalOverlay* main();

    // The chip currently shown on this overlay (at most one).
    CopiedChip* activeChip() const { return activeChip_; }
    void setActiveChip(CopiedChip* chip) { activeChip_ = chip; }

  private:
    bool onChildPosition(Gtk::Widget* child, Gdk::Rectangle& allocation);
    struct Floating {
        std::unique_ptr<Gtk::Widget> widget;
        Placement placement;
    };
    Gtk::Widget* page_ = nullptr;
    std::unique_ptr<Gtk::Widget> emptyPage_;
    std::vector<Floating> floating_;
    std::vector<std::unique_ptr<Gtk::Widget>> retired_;
    sigc::connection reaper_;
    CopiedChip* activeChip_ = nullptr;
};

}  // namespace kestrova::app
