/*
 * Shows a modal dialog with a calendar over an hour and minute row and gives back the chosen local
 * time. The start value is clamped, spread over the fields, and read back from them after OK, then
 * clamped again. The dialog and its fields live in the coroutine's frame, so they last while the
 * response is awaited.
 */
#include "features/composer/widgets/capture_pickers.h"

#include <gtkmm/box.h>
#include <gtkmm/calendar.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/window.h>

#include <memory>

#include "design/widgets/dialog_response.h"
#include "features/composer/logic/composer_rules.h"

namespace kestrova::composer {

namespace {

// A calendar and an hour:minute row, filled from `at`.
struct DateTimeFields {
    Gtk::Calendar calendar;
    Gtk::SpinButton hour{Gtk::Adjustment::create(0, 0, 23, 1, 1, 0)};
    Gtk::SpinButton minute{Gtk::Adjustment::create(0, 0, 59, 1, 5, 0)};
    Gtk::Box row{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Label colon{":"};

    explicit DateTimeFields(DateTime at) {
        const auto p = at.toLocal().parts();
        // Gtk::Calendar counts months from 0, so March (3) is selected as 2, and value() adds the
        // 1 back. The month is set before the day so that the day is picked within it.
        calendar.select_month(static_cast<unsigned>(p.month - 1), static_cast<unsigned>(p.year));
        calendar.select_day(static_cast<unsigned>(p.day));
        hour.set_value(p.hour);
        minute.set_value(p.minute);
        hour.set_name("picker-hour");
        minute.set_name("picker-minute");
        for (auto* spin : {&hour, &minute}) {
            spin->set_numeric(true);
            // Stepping past 23 or 59 returns to 0 without touching the calendar: the day does not
            // move along.
            spin->set_wrap(true);
            spin->set_width_chars(2);
        }
        row.set_halign(Gtk::ALIGN_CENTER);
        row.pack_start(hour, Gtk::PACK_SHRINK);
        row.pack_start(colon, Gtk::PACK_SHRINK);
        row.pack_start(minute, Gtk::PACK_SHRINK);
    }

    // Built from five fields, so any seconds in the start value are not carried over.
    DateTime value() const {
        unsigned year = 0;
        unsigned month = 0;
        unsigned day = 0;
        calendar.get_date(year, month, day);
        return DateTime::localFrom(static_cast<int>(year), static_cast<int>(month) + 1,
                                   static_cast<int>(day), hour.get_value_as_int(),
                                   minute.get_value_as_int());
    }
};

std::unique_ptr<Gtk::Dialog> makeDialog(Gtk::Widget& parent, const std::string& title) {
    auto dialog = std::make_unique<Gtk::Dialog>(title, true);
    // get_toplevel gives the topmost widget even when that is no window, hence the cast and the
    // dialog without a transient parent in that case.
    if (auto* window = dynamic_cast<Gtk::Window*>(parent.get_toplevel()))
        dialog->set_transient_for(*window);
    dialog->set_resizable(false);
    dialog->get_content_area()->set_spacing(8);
    dialog->get_content_area()->set_border_width(12);
    return dialog;
}

Task<int> run(Gtk::Dialog& dialog) {
    dialog.show_all();
    return design::dialogResponse(&dialog);
}

}  // namespace

Task<std::optional<DateTime>> pickDateAndTime(Gtk::Widget& parent, std::string title,
                                              std::optional<DateTime> initial) {
    auto dialog = makeDialog(parent, title);
    dialog->set_name("date-time-picker");
    const DateTime now = DateTime::now();
    // Declared after the dialog, so the field widgets are destroyed first, while their container
    // still exists.
    DateTimeFields fields(clampToPickerRange(initial.value_or(now), now));
    dialog->get_content_area()->pack_start(fields.calendar, Gtk::PACK_SHRINK);
    dialog->get_content_area()->pack_start(fields.row, Gtk::PACK_SHRINK);
    dialog->add_button("Cancel", Gtk::RESPONSE_CANCEL);
    dialog->add_button("OK", Gtk::RESPONSE_OK);
    dialog->set_default_response(Gtk::RESPONSE_OK);
    const int response = co_await run(*dialog);
    // Cancel and closing the window both end here.
    if (response != Gtk::RESPONSE_OK)
        co_return std::nullopt;
    // The calendar itself sets no limits, so the choice is clamped here, against a fresh now
    // because the dialog may have stayed open for a while.
    co_return clampToPickerRange(fields.value(), DateTime::now());
}

}  // namespace kestrova::composer
