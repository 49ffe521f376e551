// The one-line entry on the home screen that opens the chat: "Ask anything about your notes" and
// the shortcut that does the same, as one button.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

namespace kestrova::ai {

class AskAnythingLine : public Gtk::Button {
  public:
    static constexpr const char* kKey = "desktop-ask-anything";

    AskAnythingLine(std::function<void()> onTap, std::string shortcutText);
    std::string shortcutText() const { return shortcut_.get_text(); }

  private:
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Label prompt_{"Ask anything about your notes"};
    Gtk::Label shortcut_;
};

}  // namespace kestrova::ai
