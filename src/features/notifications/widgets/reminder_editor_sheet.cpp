/*
 * Builds the sheet as one card of stacked rows and reports a single answer when it closes.
 * reminderAt_ holds the chosen time: the chips and the date picker write it, then refresh()
 * derives the chip states, the label, the past-time warning and the Save button from it. Save,
 * Remove, Cancel, Escape and a click beside the card all end in close(). The coroutine at the end
 * links that callback to a completer, so the caller can await the answer between presenting and
 * dismissing the sheet.
 */
#include "features/notifications/widgets/reminder_editor_sheet.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>

#include "core/async/completer.h"

namespace kestrova::notifications {

namespace {

// Adds the style sheet once per screen. The data stored under the key is only a marker: without it
// each new sheet would stack another copy of the same provider. With no default screen nothing is
// installed.
void installSheetStyles() {
    auto screen = Gdk::Screen::get_default();
    if (!screen || screen->get_data("kestrova-reminder-sheet-css") != nullptr) {
        return;
    }
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(R"(
        .reminder-scrim { background-color: alpha(black, 0.32); }
        .reminder-sheet { background-color: @kv_surface; border: 1px solid @kv_ink_hairline;
                          border-radius: 20px 20px 0 0; padding: 8px 20px 20px 20px;
                          box-shadow: 0 -4px 24px alpha(black, 0.18); }
        .reminder-handle { background-color: alpha(@kv_ink_hairline, 1.0); border-radius: 2px;
                           min-width: 36px; min-height: 4px; }
        .reminder-title { font-size: 18px; font-weight: 700; }
        .reminder-chip { border-radius: 999px; padding: 2px 12px; }
        .reminder-chip:checked { background-image: none; background-color: alpha(@kv_primary, 0.18);
                                 color: @kv_primary; border-color: @kv_primary; }
        .reminder-error { color: @kv_error; }
        .reminder-remove { color: @kv_error; }
        .reminder-note { border: 1px solid @kv_ink_hairline; border-radius: 8px; padding: 6px; }
        .reminder-hint { opacity: 0.55; }
    )");
    Gtk::StyleContext::add_provider_for_screen(screen, provider,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    screen->set_data("kestrova-reminder-sheet-css", provider.get());
}

// The label comes from the caller, so a member such as pickLabel_ can still have its text changed
// later; the box and image are managed and belong to whatever container they are added to.
Gtk::Box* iconLabel(const char* icon, Gtk::Label& label) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    box->pack_start(*Gtk::make_managed<Gtk::Image>(icon, Gtk::ICON_SIZE_BUTTON), false, false);
    box->pack_start(label, false, false);
    return box;
}

}  // namespace

// An empty clock falls back to the system time, and a given time is turned into local time. Rows
// are packed in the order they appear on the card, so moving one of the build calls moves its row.
// Editing mode depends only on whether a time was passed, not on the note.
ReminderEditorSheet::ReminderEditorSheet(std::optional<DateTime> initialReminderAt,
                                         std::optional<std::string> initialNote, Clock clock)
    : clock_(clock ? std::move(clock) : Clock([] { return DateTime::now(); })),
      reminderAt_(initialReminderAt ? std::optional(initialReminderAt->toLocal()) : std::nullopt) {
    installSheetStyles();
    set_name("reminder-editor-sheet");
    get_style_context()->add_class("reminder-scrim");
    set_visible_window(true);
    set_can_focus(true);
    const bool editing = initialReminderAt.has_value();

    card_.get_style_context()->add_class("reminder-sheet");
    card_.set_valign(Gtk::ALIGN_END);
    card_.set_halign(Gtk::ALIGN_CENTER);
    auto* handle = Gtk::make_managed<Gtk::Box>();
    handle->get_style_context()->add_class("reminder-handle");
    handle->set_halign(Gtk::ALIGN_CENTER);
    card_.pack_start(*handle, false, false);

    buildHeader(editing);
    buildChips();
    pick_.set_name("reminder-pick");
    pick_.set_relief(Gtk::RELIEF_NONE);
    pick_.set_halign(Gtk::ALIGN_START);
    pick_.add(*iconLabel("x-office-calendar-symbolic", pickLabel_));
    pick_.signal_clicked().connect([this] { openPicker(); });
    card_.pack_start(pick_, false, false);
    buildPicker();
    past_.set_halign(Gtk::ALIGN_START);
    past_.get_style_context()->add_class("reminder-error");
    // Keeps the show_all() at the end from revealing the warning; refresh() alone decides whether
    // it is visible. The hint below works the same way.
    past_.set_no_show_all(true);
    card_.pack_start(past_, false, false);

    noteLabel_.set_halign(Gtk::ALIGN_START);
    card_.pack_start(noteLabel_, false, false);
    note_.set_name("reminder-note");
    note_.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    // Filled before the changed signal is connected, so the initial note does not trigger
    // refresh() while rows are still being built.
    note_.get_buffer()->set_text(initialNote.value_or(""));
    note_.get_style_context()->add_class("reminder-note");
    auto* noteScroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    noteScroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // Two lines at least, four at most before it scrolls.
    noteScroll->set_min_content_height(44);
    noteScroll->set_max_content_height(88);
    noteScroll->set_propagate_natural_height(true);
    noteScroll->add(note_);
    card_.pack_start(*noteScroll, false, false);
    hint_.set_halign(Gtk::ALIGN_START);
    hint_.get_style_context()->add_class("reminder-hint");
    hint_.set_no_show_all(true);
    card_.pack_start(hint_, false, false);
    note_.get_buffer()->signal_changed().connect([this] { refresh(); });
    // The false argument puts this handler before the text view's own, which would otherwise
    // insert a newline first. Returning true stops the key there, even when save() does nothing
    // because no time is chosen.
    note_.signal_key_press_event().connect(
        [this](GdkEventKey* event) {
            // Enter is the field's done action; Shift+Enter starts a new line.
            if ((event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter) &&
                (event->state & GDK_SHIFT_MASK) == 0) {
                save();
                return true;
            }
            return false;
        },
        false);

    buildActions(editing);
    add(card_);
    // The click is translated into the card's coordinates and tested against its size. With a card
    // 640 wide, x = -5 or x = 650 lies beside it and closes the sheet, while x = 300 with y inside
    // the height leaves it open.
    signal_button_press_event().connect([this](GdkEventButton* event) {
        // A click on the dimmed page beside the sheet dismisses it.
        int x = 0;
        int y = 0;
        translate_coordinates(card_, static_cast<int>(event->x), static_cast<int>(event->y), x, y);
        const auto a = card_.get_allocation();
        if (x < 0 || y < 0 || x > a.get_width() || y > a.get_height()) {
            close(std::nullopt);
        }
        return true;
    });
    // Keys the focused child leaves unhandled bubble up to this handler, so Escape can also close
    // the sheet from inside the note.
    signal_key_press_event().connect([this](GdkEventKey* e) { return onKey(e); }, false);
    show_all();
    // Needs the chips, labels and buttons to exist, so it runs after all the build steps.
    refresh();
}

void ReminderEditorSheet::setScrim(bool shown) {
    if (shown) {
        get_style_context()->add_class("reminder-scrim");
    } else {
        get_style_context()->remove_class("reminder-scrim");
    }
}

void ReminderEditorSheet::buildHeader(bool editing) {
    title_.set_text(editing ? "Edit reminder" : "New reminder");
    title_.get_style_context()->add_class("reminder-title");
    header_.pack_start(
        *Gtk::make_managed<Gtk::Image>("alarm-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR), false,
        false);
    header_.pack_start(title_, false, false);
    card_.pack_start(header_, false, false);
}

void ReminderEditorSheet::buildChips() {
    // The presets are computed once, when the sheet is built, so their times do not move while it
    // stays open. presets_ and chips_ are filled in step and share indexes, which refresh() relies
    // on.
    presets_ = reminderPresets(clock_());
    for (const ReminderPreset& preset : presets_) {
        auto* chip = Gtk::make_managed<Gtk::ToggleButton>(preset.label);
        chip->get_style_context()->add_class("reminder-chip");
        chip->signal_toggled().connect([this, chip, at = preset.at] {
            // refresh() calls set_active(), which emits this same signal; without the flag each
            // update would call refresh() again from within itself.
            if (updatingChips_) {
                return;
            }
            // Pressing the active chip switches it off but leaves reminderAt_ alone, and refresh()
            // then sets the chip again from that time. A chip can therefore replace the time but
            // not clear it.
            if (chip->get_active()) {
                reminderAt_ = at;
            }
            refresh();
        });
        chips_.push_back(chip);
        chipRow_.pack_start(*chip, false, false);
    }
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    scroll->set_propagate_natural_height(true);
    scroll->add(chipRow_);
    card_.pack_start(*scroll, false, false);
}

void ReminderEditorSheet::buildPicker() {
    hour_.set_range(0, 23);
    hour_.set_increments(1, 6);
    hour_.set_numeric(true);
    hour_.set_name("reminder-hour");
    minute_.set_range(0, 59);
    minute_.set_increments(1, 15);
    minute_.set_numeric(true);
    minute_.set_name("reminder-minute");
    auto* time = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    time->pack_start(hour_, false, false);
    time->pack_start(*Gtk::make_managed<Gtk::Label>(":"), false, false);
    time->pack_start(minute_, false, false);
    time->pack_end(pickerDone_, false, false);
    bounds_.set_halign(Gtk::ALIGN_START);
    bounds_.get_style_context()->add_class("reminder-error");
    bounds_.set_no_show_all(true);
    picker_.pack_start(calendar_, false, false);
    picker_.pack_start(*time, false, false);
    picker_.pack_start(bounds_, false, false);
    // The calendar and spin buttons do not touch reminderAt_ on their own; the chosen values take
    // effect only when this button runs applyPicker().
    pickerDone_.signal_clicked().connect([this] { applyPicker(); });
    pickerRevealer_.add(picker_);
    pickerRevealer_.set_reveal_child(false);
    card_.pack_start(pickerRevealer_, false, false);
}

void ReminderEditorSheet::buildActions(bool editing) {
    // remove_ exists as a member even for a new reminder, but is then neither filled nor packed;
    // this flag makes removeButton() return null in that case.
    removeShown_ = editing;
    if (editing) {
        remove_.add(*iconLabel("user-trash-symbolic", *Gtk::make_managed<Gtk::Label>("Remove")));
        remove_.get_style_context()->add_class("reminder-remove");
        remove_.set_relief(Gtk::RELIEF_NONE);
        remove_.signal_clicked().connect([this] { close(ReminderEditResult{true, {}, {}}); });
        actions_.pack_start(remove_, false, false);
    }
    save_.get_style_context()->add_class("suggested-action");
    save_.signal_clicked().connect([this] { save(); });
    cancel_.signal_clicked().connect([this] { close(std::nullopt); });
    // Widgets packed from the end fill inwards, so Save takes the outer edge and Cancel sits just
    // inside it.
    actions_.pack_end(save_, false, false);
    actions_.pack_end(cancel_, false, false);
    card_.pack_start(actions_, false, false);
}

// Brings the widgets in line with reminderAt_ and the note text. It must run after each change to
// either, and it is also the only point where the time is compared with the clock.
void ReminderEditorSheet::refresh() {
    updatingChips_ = true;
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        chips_[i]->set_active(presetSelected(reminderAt_, presets_[i].at));
    }
    updatingChips_ = false;
    pickLabel_.set_text(reminderAt_ ? formatReminderTime(*reminderAt_) : "Pick a date & time");
    // A past time shows the warning but does not disable Save, which only needs a time to be
    // present. At 14:00 a reminder for 13:30 gives a visible warning and an enabled button.
    past_.set_visible(reminderAt_ && reminderAt_->isBefore(clock_()));
    save_.set_sensitive(reminderAt_.has_value());
    hint_.set_visible(note_.get_buffer()->size() == 0);
}

// Seeds the picker, then toggles it, so a second press folds it away and drops values not yet
// confirmed. Without a chosen time it starts an hour ahead: at 14:20 the fields show 15:20.
void ReminderEditorSheet::openPicker() {
    const DateTime now = clock_().toLocal();
    const DateTime initial = (reminderAt_ ? *reminderAt_ : now + std::chrono::hours(1)).toLocal();
    // The calendar counts months from 0 and DateTime from 1, so March goes in as 2; applyPicker()
    // adds the 1 back. The month is set before the day because the day is picked within the month
    // shown.
    calendar_.select_month(static_cast<guint>(initial.month() - 1),
                           static_cast<guint>(initial.year()));
    calendar_.select_day(static_cast<guint>(initial.day()));
    hour_.set_value(initial.hour());
    minute_.set_value(initial.minute());
    bounds_.hide();
    pickerRevealer_.set_reveal_child(!pickerRevealer_.get_reveal_child());
}

void ReminderEditorSheet::applyPicker() {
    guint year = 0;
    guint month = 0;
    guint day = 0;
    calendar_.get_date(year, month, day);
    const DateTime chosen = DateTime::localFrom(static_cast<int>(year), static_cast<int>(month) + 1,
                                                static_cast<int>(day), hour_.get_value_as_int(),
                                                minute_.get_value_as_int());
    const ReminderPickBounds bounds = reminderPickBounds(clock_());
    // The bounds are widened to whole days: the first is cut to its midnight and the last becomes
    // the midnight after it, which is excluded. With bounds from 10 May 09:30 to 12 May 18:00, a
    // pick passes from 10 May 00:00 up to, but not including, 13 May 00:00. An earlier hour on the
    // first day thus passes here and is left to the past-time warning.
    const DateTime firstDay =
        DateTime::localFrom(bounds.first.toLocal().year(), bounds.first.toLocal().month(),
                            bounds.first.toLocal().day());
    const DateTime lastDay =
        DateTime::localFrom(bounds.last.toLocal().year(), bounds.last.toLocal().month(),
                            bounds.last.toLocal().day() + 1);
    if (chosen.isBefore(firstDay) || !chosen.isBefore(lastDay)) {
        // The message names bounds.last, as lastDay is already one day beyond the last allowed
        // date. The early return keeps the picker open and the previous reminder unchanged.
        bounds_.set_text("Pick a date between " + formatPattern(firstDay, "MMM d, yyyy") + " and " +
                         formatPattern(bounds.last.toLocal(), "MMM d, yyyy") + ".");
        bounds_.show();
        return;
    }
    reminderAt_ = chosen;
    pickerRevealer_.set_reveal_child(false);
    refresh();
}

void ReminderEditorSheet::save() {
    // The Save button is insensitive without a time, but Enter in the note and activateDone() come
    // here directly, so the check is needed.
    if (!reminderAt_) {
        return;
    }
    close(savedReminder(*reminderAt_, note_.get_buffer()->get_text()));
}

void ReminderEditorSheet::close(std::optional<ReminderEditResult> result) {
    if (done_) {
        return;
    }
    // Set before the callback runs, so a second close, even one made from inside the callback,
    // returns early. It is also set when no callback is connected, so onClosed() has to be called
    // before the sheet can close.
    done_ = true;
    if (closed_) {
        closed_(std::move(result));
    }
}

bool ReminderEditorSheet::onKey(GdkEventKey* event) {
    if (event->keyval == GDK_KEY_Escape) {
        close(std::nullopt);
        return true;
    }
    return false;
}

Task<std::optional<ReminderEditResult>> showReminderEditorSheet(
    SheetPresenter presenter, std::optional<std::string> initialNote,
    std::optional<DateTime> initialReminderAt) {
    Completer<std::optional<ReminderEditResult>> answered;
    auto sheet = std::make_unique<ReminderEditorSheet>(initialReminderAt, std::move(initialNote));
    // Ownership moves to the presenter below; this plain pointer is for use until dismiss().
    ReminderEditorSheet* shown = sheet.get();
    shown->onClosed([answered](std::optional<ReminderEditResult> result) mutable {
        if (!answered.isCompleted()) {
            answered.complete(std::move(result));
        }
    });
    presenter.present(std::move(sheet));
    // Focus can only be taken once the sheet sits in a window, hence after present(). It lets
    // Escape work before the user has clicked anything.
    shown->grab_focus();
    // The answer is moved into this frame before dismiss() may destroy the sheet, so returning it
    // does not depend on the sheet.
    std::optional<ReminderEditResult> result = co_await answered.future();
    presenter.dismiss(shown);
    co_return result;
}

}  // namespace kestrova::notifications
