// The note page's "Not saved" badge: shown while the editor's latest write failed, in place of
// the saving badge. Its popover says what went wrong, what to do, where the copy of the text is,
// and offers "Try again".
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>
#include <gtkmm/revealer.h>

#include <functional>

#include "features/thought_editor/state/thought_editor_state.h"

namespace kestrova::thought_editor::view {

class SaveFailureBadge : public Gtk::Revealer {
  public:
    explicit SaveFailureBadge(std::function<void()> retry);

    void show(const std::optional<EditorWriteFailure>& failure);
    // For tests and the page's screenshots.
    Gtk::MenuButton& button() { return button_; }
    Gtk::Popover& details() { return popover_; }
    const Gtk::Label& message() const { return message_; }
    const Gtk::Label& copy() const { return copy_; }

  private:
    std::function<void()> retry_;
    Gtk::MenuButton button_;
    Gtk::Box face_{Gtk::ORIENTATION_HORIZONTAL, 4};
    Gtk::Label faceLabel_{"Not saved"};
    Gtk::Popover popover_;
    Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 8};
    Gtk::Label heading_{"Your latest changes are not saved"};
    Gtk::Label message_;
    Gtk::Label copy_;
    Gtk::Button again_{"Try again"};
};

}  // namespace kestrova::thought_editor::view
