/*
 * Turns the open note into a row of buttons and carries out what a tap on one asks for. refresh()
 * drops the old buttons and builds new ones from the note the host returns. A tap that needs an
 * answer spawns a coroutine with its own copy of the note, which asks through a host callback or a
 * built-in dialog and then starts the write. The dialogs in this file share one pattern: the
 * response signal fills a Completer and the coroutine awaits its future. The row can be destroyed
 * during that wait, so these coroutines check the shared alive_ flag afterwards.
 */
#include "features/thought_editor/view/ui/schedule_chips_row.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/calendar.h>
#include <gtkmm/dialog.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/window.h>

#include "core/async/completer.h"

namespace kestrova::thought_editor::view {
namespace {

const char* chipIcon(ScheduleChipKind kind, bool ticked) {
    switch (kind) {
        case ScheduleChipKind::commitment:
            return ticked ? "checkbox-checked-symbolic" : "checkbox-symbolic";
        case ScheduleChipKind::due:
            return "emblem-important-symbolic";
        case ScheduleChipKind::reminder:
            return "alarm-symbolic";
        case ScheduleChipKind::start:
            return "media-playback-start-symbolic";
        case ScheduleChipKind::end:
            return "media-playback-stop-symbolic";
    }
    return "image-missing-symbolic";
}

const char* fieldLabel(ScheduleChipKind kind) {
    switch (kind) {
        case ScheduleChipKind::due:
            return "Due date";
        case ScheduleChipKind::start:
            return "Start time";
        case ScheduleChipKind::end:
            return "End time";
        case ScheduleChipKind::reminder:
            return "Reminder";
        case ScheduleChipKind::commitment:
            break;
    }
    return "";
}

// A dialog answers on the next idle, never inside its own response signal.
template <typename T>
void answerLater(std::shared_ptr<Gtk::Dialog> dialog, Completer<T> answered, T value) {
    // The window goes at once, while the answer waits for the idle: completing the future can
    // resume the awaiting coroutine, which may open the next dialog. The idle slot keeps its own
    // reference to the dialog and drops it after the answer is delivered.
    dialog->hide();
    Glib::signal_idle().connect_once([dialog, answered, value]() mutable {
        answered.complete(value);
        dialog.reset();
    });
}

// Resolves to edit, clear, or none for a dismissal. The label is taken by value because a
// coroutine can outlast its caller's string; parent is a raw pointer and is used only before the
// wait.
Task<std::optional<DateEditAction>> askEditWithDialog(Gtk::Window* parent, std::string label,
                                                      bool hasValue) {
    Completer<std::optional<DateEditAction>> answered;
    auto dialog = std::make_shared<Gtk::Dialog>(label, true);
    if (parent != nullptr) {
        dialog->set_transient_for(*parent);
    }
    const auto texts = dateSheetTexts(label);
    auto* area = dialog->get_content_area();
    area->set_spacing(4);
    area->set_margin_start(12);
    area->set_margin_end(12);
    area->set_margin_top(12);
    area->set_margin_bottom(12);
    struct Row {
        const char* icon;
        std::string title;
        std::string subtitle;
        int response;
        bool enabled;
    };
    // The numbers are the dialog's response codes. GTK's predefined codes are negative, so 1 and 2
    // cannot be mistaken for a closed window, and 0 joins the remaining codes in meaning no
    // action. Without a value to remove, the clear row is shown but greyed out.
    const Row rows[] = {
        {"x-office-calendar-symbolic", texts.set, "Pick a new date & time", 1, true},
        {"edit-clear-symbolic", texts.clear, texts.clearSub, 2, hasValue},
        {"window-close-symbolic", "Cancel", "", 0, true}};
    for (const auto& row : rows) {
        auto* button = Gtk::manage(new Gtk::Button());
        auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
        line->pack_start(*Gtk::manage(new Gtk::Image(row.icon, Gtk::ICON_SIZE_BUTTON)), false,
                         false);
        auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        auto* title = Gtk::manage(new Gtk::Label(row.title));
        title->set_xalign(0);
        texts->pack_start(*title, false, false);
        if (!row.subtitle.empty()) {
            auto* sub = Gtk::manage(new Gtk::Label(row.subtitle));
            sub->set_xalign(0);
            sub->get_style_context()->add_class("dim-label");
            texts->pack_start(*sub, false, false);
        }
        line->pack_start(*texts, true, true);
        button->add(*line);
        button->set_relief(Gtk::RELIEF_NONE);
        button->set_sensitive(row.enabled);
        button->get_accessible()->set_name(row.title);
        button->signal_clicked().connect(
            [d = dialog.get(), response = row.response] { d->response(response); });
        area->pack_start(*button, false, false);
    }
    dialog->signal_response().connect([dialog, answered](int response) {
        // Typed as the full optional because answerLater deduces T from both the completer and the
        // value, and the two have to agree.
        std::optional<DateEditAction> action;
        if (response == 1) {
            action = DateEditAction::edit;
        } else if (response == 2) {
            action = DateEditAction::clear;
        }
        answerLater(dialog, answered, action);
    });
    dialog->show_all();
    co_return co_await answered.future();
}

Task<std::optional<DateTime>> pickWithDialog(Gtk::Window* parent, std::optional<DateTime> current) {
    Completer<std::optional<DateTime>> answered;
    auto dialog = std::make_shared<Gtk::Dialog>("Pick a date & time", true);
    if (parent != nullptr) {
        dialog->set_transient_for(*parent);
    }
    // The widgets show local time, so the start value is converted before its fields are read, and
    // the answer is built back with localFrom. With no current value the picker opens at the
    // present moment.
    const DateTime start = (current ? *current : DateTime::now()).toLocal();
    auto* calendar = Gtk::manage(new Gtk::Calendar());
    // Gtk::Calendar counts months from 0 and DateTime from 1: March is 3 here, 2 in the calendar,
    // and 3 again after the + 1 in the response handler.
    calendar->select_month(static_cast<guint>(start.month() - 1), static_cast<guint>(start.year()));
    calendar->select_day(static_cast<guint>(start.day()));
    auto* hour = Gtk::manage(new Gtk::SpinButton());
    // The range has to come before the value: a new spin button runs from 0 to 0 and would clamp
    // an hour of 14 to 0.
    hour->set_range(0, 23);
    hour->set_increments(1, 6);
    hour->set_value(start.hour());
    auto* minute = Gtk::manage(new Gtk::SpinButton());
    minute->set_range(0, 59);
    minute->set_increments(1, 15);
    minute->set_value(start.minute());
    auto* time = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    time->pack_start(*hour, false, false);
    time->pack_start(*Gtk::manage(new Gtk::Label(":")), false, false);
    time->pack_start(*minute, false, false);
    dialog->get_content_area()->pack_start(*calendar, false, false);
    dialog->get_content_area()->pack_start(*time, false, false, 6);
    dialog->add_button("Cancel", Gtk::RESPONSE_CANCEL);
    dialog->add_button("OK", Gtk::RESPONSE_OK);
    dialog->signal_response().connect([dialog, answered, calendar, hour, minute](int response) {
        std::optional<DateTime> picked;
        // Cancel, Escape and closing the window all leave picked empty. Only five fields are read,
        // so the seconds of the previous value are not carried over.
        if (response == Gtk::RESPONSE_OK) {
            guint year = 0;
            guint month = 0;
            guint day = 0;
            calendar->get_date(year, month, day);
            picked = DateTime::localFrom(static_cast<int>(year), static_cast<int>(month) + 1,
                                         static_cast<int>(day), hour->get_value_as_int(),
                                         minute->get_value_as_int());
        }
        answerLater(dialog, answered, picked);
    });
    dialog->show_all();
    co_return co_await answered.future();
}

Task<bool> confirmRestoreWithDialog(Gtk::Window* parent) {
    Completer<bool> answered;
    auto dialog =
        std::make_shared<Gtk::MessageDialog>("Restore this thought to its river?", false,
                                             Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE, true);
    if (parent != nullptr) {
        dialog->set_transient_for(*parent);
    }
    dialog->set_secondary_text(
        "It will return to the river it came from and show up with your active thoughts.");
    dialog->add_button("Cancel", Gtk::RESPONSE_CANCEL);
    dialog->add_button("Restore", Gtk::RESPONSE_ACCEPT)
        ->get_style_context()
        ->add_class("suggested-action");
    std::shared_ptr<Gtk::Dialog> base = dialog;
    dialog->signal_response().connect([base, answered](int response) {
        answerLater(base, answered, response == Gtk::RESPONSE_ACCEPT);
    });
    // add_button and set_secondary_text show their own widgets, so the plain show() is enough.
    dialog->show();
    co_return co_await answered.future();
}

}  // namespace

ScheduleChipsRow::ScheduleChipsRow(ScheduleChipsHost host)
    : host_(std::move(host)), css_(Gtk::CssProvider::create()) {
    // Chips: rounded, tinted by their kind; pills fully rounded.
    css_->load_from_data(
        "button { border-radius: 10px; padding: 4px 10px; border: 1px solid alpha(@theme_fg_color,"
        " 0.2); background: alpha(@theme_fg_color, 0.05); }"
        "button.kv-pill, button.kv-sensitive-badge { border-radius: 999px; }"
        "button.kv-chip-overdue { border-color: alpha(#d64545, 0.4); background: alpha(#d64545,"
        " 0.12); }"
        "button.kv-chip-due-soon { border-color: alpha(#d9822b, 0.4); background: alpha(#d9822b,"
        " 0.12); }");
    set_selection_mode(Gtk::SELECTION_NONE);
    set_column_spacing(8);
    set_row_spacing(8);
    set_max_children_per_line(12);
    set_homogeneous(false);
    // Keeps a parent's show_all() from revealing the row; refresh() decides whether it is visible.
    set_no_show_all(true);
    get_style_context()->add_class("kv-schedule-chips");
}

// Coroutines still waiting for an answer hold copies of this shared flag, so they can read it
// after the row is gone and stop before using host_ or window().
ScheduleChipsRow::~ScheduleChipsRow() {
    *alive_ = false;
}

// Gives null while the row is not inside a window; the dialogs then open without a transient
// parent.
Gtk::Window* ScheduleChipsRow::window() {
    return dynamic_cast<Gtk::Window*>(get_toplevel());
}

void ScheduleChipsRow::refresh() {
    for (auto* child : get_children()) {
        remove(*child);  // managed: removing frees it
    }
    // The entries hold raw pointers to the widgets just removed, so a pointer taken from items()
    // is good only until the next refresh.
    items_.clear();
    const db::Thought* note = host_.note ? host_.note() : nullptr;
    if (note == nullptr) {
        hide();
        return;
    }
    auto addItem = [this](const std::string& label, const char* icon, const char* styleClass,
                          std::optional<ScheduleChipKind> chip, const std::string& hint,
                          std::function<void()> tapped) {
        auto* button = Gtk::manage(new Gtk::Button());
        auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        if (icon != nullptr) {
            line->pack_start(*Gtk::manage(new Gtk::Image(icon, Gtk::ICON_SIZE_MENU)), false, false);
        }
        line->pack_start(*Gtk::manage(new Gtk::Label(label)), false, false);
        button->add(*line);
        button->set_relief(Gtk::RELIEF_NONE);
        button->set_focus_on_click(false);
        button->get_style_context()->add_class(styleClass);
        // A provider added to one style context does not reach its children, so the buttons get
        // css_ themselves rather than through the row.
        button->get_style_context()->add_provider(css_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        if (!hint.empty()) {
            button->set_tooltip_text(hint);
        }
        button->get_accessible()->set_name(label);
        // An item without a handler is display only: the type pill and the sensitive badge are
        // made insensitive and cannot be clicked.
        if (tapped) {
            button->signal_clicked().connect(std::move(tapped));
        } else {
            button->set_sensitive(false);
        }
        add(*button);
        items_.push_back({label, chip, button});
    };
    if (const auto pill = thoughtTypePill(*note)) {
        addItem(*pill, pill->starts_with("Event") ? "alarm-symbolic" : "view-app-grid-symbolic",
                "kv-pill", std::nullopt, "", nullptr);
    }
    if (note->archived) {
        addItem("Archived", "folder-symbolic", "kv-pill", std::nullopt, "",
                [this] { tapArchived(); });
    }
    const auto folders =
        host_.sensitiveFolders ? host_.sensitiveFolders() : std::set<std::int64_t>{};
    // The badge comes from the note's own flag or from its river: with riverId 7 and folders {3,
    // 7} an unmarked note still gets it. A note without a river depends on its flag alone.
    if (note->isSensitive || (note->riverId && folders.contains(*note->riverId))) {
        addItem("Sensitive", "view-conceal-symbolic", "kv-sensitive-badge", std::nullopt, "",
                nullptr);
    }
    for (const auto& chip : scheduleChips(*note, host_.clock())) {
        // Only a due chip with a date is graded by tone. kv-chip and kv-chip-due-later have no
        // rule of their own in css_, so they keep its plain button look.
        std::string style = "kv-chip";
        if (chip.kind == ScheduleChipKind::due && note->dueDate) {
            const auto tone = dueDateTone(*note->dueDate, host_.clock());
            style = tone == DueTone::overdue ? "kv-chip-overdue"
                    : tone == DueTone::soon  ? "kv-chip-due-soon"
                                             : "kv-chip-due-later";
        }
        addItem(chip.label, chipIcon(chip.kind, chip.ticked), style.c_str(), chip.kind, chip.hint,
                [this, kind = chip.kind] { tap(kind); });
    }
    set_visible(!items_.empty());
    if (!items_.empty()) {
        show_all_children();
    }
}

void ScheduleChipsRow::tapArchived() {
    const db::Thought* note = host_.note ? host_.note() : nullptr;
    if (note == nullptr || !host_.actions) {
        return;
    }
    // The lambda captures nothing and takes what it needs as parameters: a coroutine copies its
    // parameters into its frame, while captures live in the lambda object, which is gone once
    // tapArchived returns.
    auto run = [](ScheduleChipsRow* row, db::Thought note,
                  std::shared_ptr<bool> alive) -> Task<void> {
        auto asking = row->host_.confirmRestore ? row->host_.confirmRestore()
                                                : confirmRestoreWithDialog(row->window());
        const bool yes = co_await std::move(asking);
        // The answer may arrive after the row is destroyed, so alive is tested before row is used
        // again.
        if (yes && *alive) {
            auto restoring = restoreArchived(row->host_.actions, note);
            co_await std::move(restoring);
        }
    };
    spawn(run(this, *note, alive_), "restoring an archived note");
}

// The note is copied into the editing coroutines, since the pointer from host_.note() refers to
// the host's row, which can change while the user decides. A missing note or repository makes the
// tap do nothing.
void ScheduleChipsRow::tap(ScheduleChipKind kind) {
    const db::Thought* note = host_.note ? host_.note() : nullptr;
    if (note == nullptr || host_.tasks == nullptr) {
        return;
    }
    if (kind == ScheduleChipKind::commitment) {
        spawn(toggleCommitmentStatus(*host_.tasks, host_.actions, *note), "toggling a commitment");
        return;
    }
    if (kind == ScheduleChipKind::reminder) {
        spawn(editReminder(*note, alive_), "editing a reminder");
        return;
    }
    spawn(editDate(kind, *note, alive_), "editing a schedule field");
}

// Asks up to two questions, edit or clear and then which time, followed by one write. A dismissal
// at either question ends it with nothing written.
Task<void> ScheduleChipsRow::editDate(ScheduleChipKind kind, db::Thought note,
                                      std::shared_ptr<bool> alive) {
    std::optional<DateTime> current;
    switch (kind) {
        case ScheduleChipKind::due:
            current = note.dueDate;
            break;
        case ScheduleChipKind::start:
            current = note.startDate;
            break;
        case ScheduleChipKind::end:
            current = note.endDate;
            break;
        case ScheduleChipKind::reminder:
            current = note.reminderAt;
            break;
        case ScheduleChipKind::commitment:
            co_return;
    }
    const std::string label = fieldLabel(kind);
    auto asking = host_.askEdit ? host_.askEdit(label, current.has_value())
                                : askEditWithDialog(window(), label, current.has_value());
    const auto action = co_await std::move(asking);
    // Checked after each question and before anything else, since host_ and window() belong to a
    // row that may be gone.
    if (!*alive || !action) {
        co_return;
    }
    notes::ScheduleUpdate change;
    if (*action == DateEditAction::clear) {
        // At most one flag comes out true: for an end chip clearEndDate is set and the other three
        // stay false.
        change.clearDueDate = kind == ScheduleChipKind::due;
        change.clearStartDate = kind == ScheduleChipKind::start;
        change.clearEndDate = kind == ScheduleChipKind::end;
        change.clearReminderAt = kind == ScheduleChipKind::reminder;
    } else {
        auto picking =
            host_.pickDateTime ? host_.pickDateTime(current) : pickWithDialog(window(), current);
        const auto picked = co_await std::move(picking);
        if (!*alive || !picked) {
            co_return;
        }
        switch (kind) {
            case ScheduleChipKind::due:
                change.dueDate = picked;
                break;
            case ScheduleChipKind::start:
                change.startDate = picked;
                break;
            case ScheduleChipKind::end:
                change.endDate = picked;
                break;
            case ScheduleChipKind::reminder:
                change.reminderAt = picked;
                break;
            case ScheduleChipKind::commitment:
                break;
        }
    }
    // The id comes from the copied note, so the write goes to the note that was tapped even if the
    // editor has since opened another.
    auto writing = updateNoteSchedule(*host_.tasks, host_.actions, note.id, std::move(change));
    co_await std::move(writing);
}

}  // namespace kestrova::thought_editor::view
