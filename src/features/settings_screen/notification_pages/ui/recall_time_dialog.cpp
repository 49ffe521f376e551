/*
 * Builds a modal hour-and-minute picker and converts between a 24-hour value and what the controls
 * show. The constructor prepares the controls and then calls setTime, which splits the hour into a
 * clock face number and a half of the day where needed. hour() joins the two again, so callers
 * deal in 0..23 on either clock.
 */
#include "features/settings_screen/notification_pages/ui/recall_time_dialog.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>

namespace kestrova::settings {

RecallTimeDialog::RecallTimeDialog(Gtk::Window* parent, int hour, int minute, bool use24HourClock)
    : use24_(use24HourClock) {
    set_title("Recall notification time");
    set_modal(true);
    set_resizable(false);
    if (parent != nullptr) {
        set_transient_for(*parent);
    }
    add_button("Cancel", Gtk::RESPONSE_CANCEL);
    add_button("OK", Gtk::RESPONSE_OK);
    set_default_response(Gtk::RESPONSE_OK);

    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    row->set_margin_start(18);
    row->set_margin_end(18);
    row->set_margin_top(18);
    row->set_margin_bottom(12);
    row->set_halign(Gtk::ALIGN_CENTER);
    hour_.set_numeric(true);
    hour_.set_increments(1, 1);
    hour_.set_wrap(true);
    hour_.set_range(use24_ ? 0 : 1, use24_ ? 23 : 12);
    hour_.set_tooltip_text("Hour");
    minute_.set_numeric(true);
    minute_.set_increments(1, 5);
    minute_.set_wrap(true);
    minute_.set_range(0, 59);
    minute_.set_tooltip_text("Minute");
    // Minutes always show two digits, as the page writes them.
    minute_.signal_output().connect([this] {
        const int value = minute_.get_value_as_int();
        minute_.set_text((value < 10 ? "0" : "") + std::to_string(value));
        // True tells GTK the text is already written; otherwise its default formatting would turn
        // "07" back into "7".
        return true;
    });
    row->pack_start(hour_, Gtk::PACK_SHRINK);
    row->pack_start(*Gtk::make_managed<Gtk::Label>(":"), Gtk::PACK_SHRINK);
    row->pack_start(minute_, Gtk::PACK_SHRINK);
    // The order of these rows matters: setTime and hour() treat index 0 as AM and index 1 as PM.
    if (!use24_) {
        period_.append("AM");
        period_.append("PM");
        row->pack_start(period_, Gtk::PACK_SHRINK);
    }
    get_content_area()->pack_start(*row, Gtk::PACK_SHRINK);
    // Comes after the ranges and the AM/PM rows, since a spin button clamps to its range and a
    // combo box can only select a row it has.
    setTime(hour, minute);
    row->show_all();
}

void RecallTimeDialog::setTime(int hour, int minute) {
    if (use24_) {
        hour_.set_value(hour);
    } else {
        // Midnight and noon both show as 12: hour 0 gives 12 AM, 12 gives 12 PM and 15 gives 3 PM.
        hour_.set_value(hour % 12 == 0 ? 12 : hour % 12);
        period_.set_active(hour < 12 ? 0 : 1);
    }
    minute_.set_value(minute);
}

int RecallTimeDialog::hour() const {
    const int shown = hour_.get_value_as_int();
    if (use24_) {
        return shown;
    }
    const bool pm = period_.get_active_row_number() == 1;
    // The remainder turns a shown 12 into 0 before the half day is added: 12 AM gives 0, 12 PM
    // gives 12 and 3 PM gives 15.
    return shown % 12 + (pm ? 12 : 0);
}

int RecallTimeDialog::minute() const {
    return minute_.get_value_as_int();
}

}  // namespace kestrova::settings
