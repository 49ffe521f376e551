// The "Edit time" dialog of the event card and the quick sheet: "Start" and "End" fields,
// Cancel and Save. Save (or Enter in either field) hands both texts to `save`, which answers
// whether the dialog may close; a refused save keeps it open with what was typed.
#pragma once

#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include <functional>
#include <string>

namespace kestrova::calendar {

class EditTimeDialog : public Gtk::Dialog {
  public:
    using Save = std::function<bool(const std::string& start, const std::string& end)>;
    EditTimeDialog(Gtk::Window* parent, const std::string& start, const std::string& end,
                   Save save);

    Gtk::Entry& startField() { return start_; }
    Gtk::Entry& endField() { return end_; }
    void submit();

  private:
    Gtk::Entry start_;
    Gtk::Entry end_;
    Save save_;
};

}  // namespace kestrova::calendar
