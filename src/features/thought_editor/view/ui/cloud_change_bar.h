// The editor header's cloud-change controls: the "Cloud" marker while the draft row holds a cloud
// version, and while the preview is open the side switch with accept, merge, discard and cancel.
// It reads the editor state and calls its actions; it decides nothing itself.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "features/thought_editor/state/thought_editor_state.h"

namespace kestrova::thought_editor::view {

class CloudChangeBar : public Gtk::Box {
  public:
    explicit CloudChangeBar(ThoughtEditorState& state);

    // Shows what the state holds now (call on cloud-change and history notifications).
    void refresh();

    Gtk::Button& marker() { return marker_; }
    Gtk::Button& sideSwitch() { return side_; }
    Gtk::Button& acceptButton() { return accept_; }
    Gtk::Button& mergeButton() { return merge_; }
    Gtk::Button& discardButton() { return discard_; }
    Gtk::Button& cancelButton() { return cancel_; }

  private:
    ThoughtEditorState& state_;
    Gtk::Button marker_;
    Gtk::Box markerBox_{Gtk::ORIENTATION_HORIZONTAL, 4};
    Gtk::Image markerIcon_;
    Gtk::Label markerLabel_;
    Gtk::Box preview_{Gtk::ORIENTATION_HORIZONTAL, 2};
    Gtk::Button side_;
    Gtk::Button accept_;
    Gtk::Button merge_;
    Gtk::Button discard_;
    Gtk::Button cancel_;
};

}  // namespace kestrova::thought_editor::view
