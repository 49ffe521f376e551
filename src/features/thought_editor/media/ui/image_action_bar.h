// The floating bar of a picture's actions (a capsule of buttons; icons only when compact, the
// labels then as tooltips) and the same actions as a right-click menu.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>

#include <functional>
#include <vector>

#include "features/thought_editor/media/image_controls.h"

namespace kestrova::media {

class ImageActionBar : public Gtk::EventBox {
  public:
    ImageActionBar();
    void setActions(std::vector<ImageAction> actions, bool compact);
    const std::vector<Gtk::Button*>& buttons() const { return buttons_; }
    bool compact() const { return compact_; }

  private:
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 2};
    std::vector<Gtk::Button*> buttons_;
    bool compact_ = false;
};

// Pops the actions up at the pointer of `event`; a chosen item runs its action.
void showImageActionMenu(Gtk::Widget& widget, const GdkEventButton* event,
                         std::vector<ImageAction> actions);

}  // namespace kestrova::media
