// The recall page's time picker: a small modal dialog with the hour and minute (and the half of
// the day on a 12-hour clock).
#pragma once

#include <gtkmm/comboboxtext.h>
#include <gtkmm/dialog.h>
#include <gtkmm/spinbutton.h>

#include <memory>
#include <optional>

namespace kestrova::settings {

class RecallTimeDialog : public Gtk::Dialog {
  public:
    RecallTimeDialog(Gtk::Window* parent, int hour, int minute, bool use24HourClock);

    // The picked time as hour 0..23 and minute.
    int hour() const;
    int minute() const;
    // Sets the controls as a user would (tests).
    void setTime(int hour, int minute);

  private:
    bool use24_;
    Gtk::SpinButton hour_;
    Gtk::SpinButton minute_;
    Gtk::ComboBoxText period_;
};

}  // namespace kestrova::settings
