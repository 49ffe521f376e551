// The reminder chip's editor: the time and the note beside it in one dialog, or removal.
#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/calendar.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>

#include "core/async/completer.h"
#include "features/thought_editor/view/ui/schedule_chips_row.h"

namespace kestrova::thought_editor::view {

namespace {

// GTK's own response codes are negative, so a positive one cannot clash with them.
constexpr int kRemoveResponse = 1;

}  // namespace

// Has three outcomes: none when dismissed, an edit without a time for removal, and an edit with a
// time and note for saving. The outer optional is what tells a dismissal from a removal.
Task<std::optional<ReminderEdit>> editReminderWithDialog(Gtk::Window* parent,
                                                         std::optional<DateTime> reminderAt,
                                                         std::string context) {
    Completer<int> answered;
    auto dialog = std::make_shared<Gtk::Dialog>("Edit reminder", true);
    dialog->set_name("editor-reminder-editor");
    if (parent != nullptr) {
        dialog->set_transient_for(*parent);
    }
    const DateTime start = (reminderAt ? *reminderAt : DateTime::now()).toLocal();
    auto* calendar = Gtk::make_managed<Gtk::Calendar>();
    calendar->select_month(static_cast<guint>(start.month() - 1), static_cast<guint>(start.year()));
    calendar->select_day(static_cast<guint>(start.day()));
    auto* hour = Gtk::make_managed<Gtk::SpinButton>();
    hour->set_range(0, 23);
    hour->set_increments(1, 6);
    hour->set_value(start.hour());
    auto* minute = Gtk::make_managed<Gtk::SpinButton>();
    minute->set_range(0, 59);
    minute->set_increments(1, 15);
    minute->set_value(start.minute());
    auto* time = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    time->pack_start(*hour, false, false);
    time->pack_start(*Gtk::make_managed<Gtk::Label>(":"), false, false);
    time->pack_start(*minute, false, false);
    auto* note = Gtk::make_managed<Gtk::Entry>();
    note->set_name("editor-reminder-note");
    note->set_placeholder_text("Why are you reminding yourself?");
    note->set_text(context);
    // Together with the default response set below, this makes Enter in the note save the
    // reminder.
    note->set_activates_default(true);
    auto* area = dialog->get_content_area();
    area->set_spacing(8);
    area->set_border_width(12);
    area->pack_start(*calendar, false, false);
    area->pack_start(*time, false, false);
    area->pack_start(*note, false, false);
    // Removal is offered only when there is a reminder to remove.
    if (reminderAt) {
        dialog->add_button("Remove reminder", kRemoveResponse);
    }
    dialog->add_button("Cancel", Gtk::RESPONSE_CANCEL);
    dialog->add_button("Save", Gtk::RESPONSE_OK);
    dialog->set_default_response(Gtk::RESPONSE_OK);
    // The handler holds only the completer, not the dialog. The guard keeps the first response, so
    // completing happens once even if another response arrives before the dialog is hidden.
    dialog->signal_response().connect([answered](int response) mutable {
        if (!answered.isCompleted()) {
            answered.complete(response);
        }
    });
    dialog->show_all();
    const int response = co_await answered.future();
    // Hiding does not destroy the widgets: this coroutine still owns dialog, so the calendar, spin
    // buttons and entry can be read below.
    dialog->hide();
    // Whatever was typed in the note is dropped on removal.
    if (response == kRemoveResponse) {
        co_return ReminderEdit{std::nullopt, ""};
    }
    if (response != Gtk::RESPONSE_OK) {
        co_return std::nullopt;
    }
    guint year = 0;
    guint month = 0;
    guint day = 0;
    calendar->get_date(year, month, day);
    // The calendar's months start at 0, so its 11 becomes 12, December.
    co_return ReminderEdit{DateTime::localFrom(static_cast<int>(year), static_cast<int>(month) + 1,
                                               static_cast<int>(day), hour->get_value_as_int(),
                                               minute->get_value_as_int()),
                           std::string(note->get_text())};
}

// Asks for the time and note together and writes them in one change. note and alive are the
// coroutine's own copies, so both stay valid while the dialog is open.
Task<void> ScheduleChipsRow::editReminder(db::Thought note, std::shared_ptr<bool> alive) {
    auto asking =
        host_.editReminder
            ? host_.editReminder(note.reminderAt, note.reminderContext.value_or(""))
            : editReminderWithDialog(window(), note.reminderAt, note.reminderContext.value_or(""));
    const auto answer = co_await std::move(asking);
    // A destroyed row or a dismissed dialog ends here, before host_ is read again.
    if (!*alive || !answer) {
        co_return;
    }
    auto writing =
        updateNoteSchedule(*host_.tasks, host_.actions, note.id, reminderScheduleChange(*answer));
    co_await std::move(writing);
}

}  // namespace kestrova::thought_editor::view
