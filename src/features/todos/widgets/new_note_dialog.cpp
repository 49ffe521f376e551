/*
 * Builds two modal dialogs from Gtk widgets and hands back the user's answer through callbacks.
 * Both functions return as soon as the dialog is shown, so whatever the handlers need later is
 * held by value or by shared pointer. In the note dialog the chips write into one shared
 * DialogState while the title stays in its entry until the response handler joins the two and
 * calls `create`. The column menu keeps no state: its buttons hide the dialog and report a single
 * flag.
 */
#include "features/todos/widgets/new_note_dialog.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/calendar.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/popover.h>
#include <gtkmm/togglebutton.h>

#include <memory>

#include "core/text/whitespace.h"
#include "features/todos/logic/todo_board_rules.h"

namespace kestrova::todos {

namespace {

// Shared by the chip, toggle and response handlers, which run after showNewNoteDialog has returned
// and its locals are gone.
struct DialogState {
    NewNoteResult result;
};

void addDateChip(Gtk::FlowBox& chips, DateChip kind, std::shared_ptr<DialogState> state) {
    auto* chip = Gtk::make_managed<Gtk::Button>(dateChipLabel(kind, std::nullopt));
    chip->set_name(std::string("new-note-chip-") + dateChipLabel(kind, std::nullopt));
    auto* popover = Gtk::make_managed<Gtk::Popover>(*chip);
    auto* calendar = Gtk::make_managed<Gtk::Calendar>();
    popover->add(*calendar);
    // The explicit reference return type matters: callers read and assign the field of the shared
    // result itself, where a plain `auto` return would give them a copy. A kind that is neither
    // due nor start falls through to `end`.
    auto slot = [kind, state]() -> std::optional<DateTime>& {
        return kind == DateChip::due
                   ? state->result.due
                   : (kind == DateChip::start ? state->result.start : state->result.end);
    };
    // Opens on the date already picked, or on today. Gtk::Calendar counts months from 0 while
    // DateTime counts from 1, so March goes in as 2; the month is set first because select_day
    // acts within the month shown.
    chip->signal_clicked().connect([popover, calendar, slot] {
        const DateTime shown = slot().value_or(DateTime::now()).toLocal();
        calendar->select_month(shown.month() - 1, shown.year());
        calendar->select_day(shown.day());
        calendar->show();
        popover->popup();
    });
    calendar->signal_day_selected_double_click().connect([=] {
        guint year = 0, month = 0, day = 0;
        calendar->get_date(year, month, day);
        const int now = DateTime::now().toLocal().year();
        // The picker's range: 1 January five years back to 1 January ten years ahead.
        if (static_cast<int>(year) >= now - 5 &&
            (static_cast<int>(year) < now + 10 ||
             (static_cast<int>(year) == now + 10 && month == 0 && day == 1))) {
            // The day is stored as 12:00 local time. If today is in 2030, 1 January 2025 to 1
            // January 2040 is accepted; 2 January 2040 leaves the date and the label as they were,
            // and the popover still closes.
            slot() = DateTime::localFrom(static_cast<int>(year), static_cast<int>(month) + 1,
                                         static_cast<int>(day), 12);
            chip->set_label(dateChipLabel(kind, slot()));
            chip->get_style_context()->add_class(kind == DateChip::start ? "chip-green"
                                                                         : "chip-red");
        }
        popover->popdown();
    });
    chips.add(*chip);
}

}  // namespace

void showNewNoteDialog(Gtk::Window* parent, std::function<void(NewNoteResult)> create) {
    auto dialog = std::make_shared<Gtk::Dialog>("New note", true);
    dialog->set_name("new-note-dialog");
    if (parent != nullptr) {
        dialog->set_transient_for(*parent);
        // Parent width less 48, held between 360 and 900: a 1280 px parent gives 900, 700 gives
        // 652 and 380 gives 360. The height of -1 leaves it to the content.
        dialog->set_default_size(std::min(900, std::max(360, parent->get_width() - 48)), -1);
    }
    auto state = std::make_shared<DialogState>();
    auto* box = dialog->get_content_area();
    box->set_spacing(10);
    box->set_border_width(16);
    auto* entry = Gtk::make_managed<Gtk::Entry>();
    entry->set_placeholder_text("Title");
    entry->set_name("new-note-title");
    box->pack_start(*entry, Gtk::PACK_SHRINK);
    auto* chips = Gtk::make_managed<Gtk::FlowBox>();
    chips->set_selection_mode(Gtk::SELECTION_NONE);
    chips->set_column_spacing(10);
    auto* task = Gtk::make_managed<Gtk::ToggleButton>("Task");
    task->signal_toggled().connect([task, state] { state->result.isTask = task->get_active(); });
    chips->add(*task);
    for (DateChip kind : {DateChip::due, DateChip::start, DateChip::end}) {
        addDateChip(*chips, kind, state);
    }
    box->pack_start(*chips, Gtk::PACK_SHRINK);
    dialog->add_button("Cancel", Gtk::RESPONSE_CANCEL);
    auto* createButton = dialog->add_button("Create", Gtk::RESPONSE_OK);
    // The entry starts empty and "changed" fires only on edits, so the button has to be disabled
    // by hand here.
    createButton->set_sensitive(false);
    entry->signal_changed().connect([entry, createButton] {
        createButton->set_sensitive(!text::trim(entry->get_text().raw()).empty());
    });
    // Enter obeys the same rule as the button by asking for its sensitivity, then takes the same
    // response path.
    entry->signal_activate().connect([dialog, createButton] {
        if (createButton->get_sensitive()) {
            dialog->response(Gtk::RESPONSE_OK);
        }
    });
    // Every way out of the dialog lands here, so the response is compared with OK and the title is
    // trimmed and tested again before `create` runs.
    dialog->signal_response().connect([dialog, entry, state, create](int response) {
        const std::string title(text::trim(entry->get_text().raw()));
        dialog->hide();
        if (response == Gtk::RESPONSE_OK && !title.empty() && create) {
            state->result.title = title;
            create(state->result);
        }
        // Released after this handler returns.
        Glib::signal_idle().connect_once([dialog] {});
    });
    dialog->show_all();
    entry->grab_focus();
}

void showColumnMenu(Gtk::Window* parent, bool hasRiver, std::function<void(bool edit)> chosen) {
    auto dialog = std::make_shared<Gtk::Dialog>("River", true);
    if (parent != nullptr) {
        dialog->set_transient_for(*parent);
    }
    auto* box = dialog->get_content_area();
    box->set_border_width(12);
    const auto option = [&](const char* label, bool edit) {
        auto* button = Gtk::make_managed<Gtk::Button>(label);
        button->set_relief(Gtk::RELIEF_NONE);
        // The outer lambda's reference captures are used only while this function runs; the click
        // handler outlives it and therefore copies what it needs. The dialog is hidden before
        // `chosen` runs, so a modal window is not left over whatever that opens.
        button->signal_clicked().connect([dialog, chosen, edit] {
            dialog->hide();
            if (chosen) {
                chosen(edit);
            }
            Glib::signal_idle().connect_once([dialog] {});
        });
        box->pack_start(*button, Gtk::PACK_SHRINK);
    };
    if (hasRiver) {
        option("Edit river", true);
    }
    option(hasRiver ? "Go to River" : "Go to Home", false);
    dialog->signal_response().connect([dialog](int) {
        dialog->hide();
        Glib::signal_idle().connect_once([dialog] {});
    });
    dialog->show_all();
}

}  // namespace kestrova::todos
