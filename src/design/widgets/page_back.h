// A routed page that leaves in its own way when the user goes back (Escape, Alt+Left, the mouse's
// back button): one that asks before it lets go of work, as its own close button does. The
// router's view calls it in place of closing the page; pages without it are simply closed.
#pragma once

namespace kestrova::design {

class LeavesOnItsOwn {
  public:
    virtual ~LeavesOnItsOwn() = default;
    // The page's own way out (it may ask first and stay).
    virtual void leavePage() = 0;
};

}  // namespace kestrova::design
