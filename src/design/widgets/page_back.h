// A routed page that leaves in its own way when the user goes back (Escape, Alt+Left, the mouse's
// back button): one that asks before it lets go of work, as its own close button does. The
// router's view calls it in place of closing the page; pages without it are simply closed.
#pragma once

namespace kestrova::design {

// A routed page with pages of its own (a hub's sub-pages): going back steps out of the inner page
// first, one page as its own back arrow does; only from its first page does the route close.
class StepsBackWithin {
  public:
    virtual ~StepsBackWithin() = default;
    // Whether it went one inner page back (false on its first page).
    virtual bool stepBack() = 0;
    // Closing it whole (Escape on a drawer) would drop work on its inner page: the page asks
    // first and stays; true when it did so (the drawer stays open).
    virtual bool asksBeforeClosing() { return false; }
};

class LeavesOnItsOwn {
  public:
    virtual ~LeavesOnItsOwn() = default;
    // The page's own way out (it may ask first and stay).
    virtual void leavePage() = 0;
    // Whether leaving now would drop work the user has not kept (leavePage asks about it).
    virtual bool holdsWork() const { return true; }
};

}  // namespace kestrova::design
