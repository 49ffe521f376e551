// The phone list's two fades: the one under the header, which hides the rows scrolling beneath
// it, and the composer's backdrop along the bottom edge, which darkens what scrolls under the
// capture box and lets the pointer through.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>

namespace kestrova::home {

// What stands over the list's top (the header and the lines under it), as one column. On the
// phone it paints the fade behind its children; it lies over the list there, so a press on it
// never reaches the rows beneath.
class PhoneTopFade : public Gtk::Box {
  public:
    PhoneTopFade();
    ~PhoneTopFade() override;
    void setFaded(bool faded);

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    bool faded_ = false;
    sigc::connection theme_;
};

class HomeComposerBackdrop : public Gtk::DrawingArea {
  public:
    HomeComposerBackdrop();
    ~HomeComposerBackdrop() override;

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    sigc::connection theme_;
};

}  // namespace kestrova::home
