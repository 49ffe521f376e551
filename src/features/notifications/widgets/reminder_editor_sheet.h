// The reminder sheet: a bottom sheet over a dimmed page where the user picks a reminder time (four
// quick presets or a date and time), adds an optional note and saves, cancels or removes it. The
// caller applies the answer to the note. Shown through a presenter, which puts it on the window's
// overlay and takes it away.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/calendar.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/textview.h>
#include <gtkmm/togglebutton.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "design/widgets/max_width_box.h"
#include "features/notifications/logic/reminder_presets.h"

namespace kestrova::notifications {

class ReminderEditorSheet : public Gtk::EventBox {
  public:
    using Clock = std::function<DateTime()>;
    using Closed = std::function<void(std::optional<ReminderEditResult>)>;

    ReminderEditorSheet(std::optional<DateTime> initialReminderAt,
                        std::optional<std::string> initialNote, Clock clock = {});

    // Called once: with the answer, or none for Cancel, Escape or a click beside the sheet.
    void onClosed(Closed closed) { closed_ = std::move(closed); }
    // Without the dimmed page around it (the sheet shown in a window of its own).
    void setScrim(bool shown);

    // What tests drive and read.
    const std::vector<Gtk::ToggleButton*>& chips() const { return chips_; }
    Gtk::Button& pickButton() { return pick_; }
    Gtk::Button& saveButton() { return save_; }
    Gtk::Button& cancelButton() { return cancel_; }
    Gtk::Button* removeButton() { return removeShown_ ? &remove_ : nullptr; }
    Gtk::Label& pastLabel() { return past_; }
    Gtk::Label& titleLabel() { return title_; }
    Gtk::TextView& noteView() { return note_; }
    Gtk::Calendar& calendar() { return calendar_; }
    Gtk::SpinButton& hourSpin() { return hour_; }
    Gtk::SpinButton& minuteSpin() { return minute_; }
    Gtk::Button& pickerDone() { return pickerDone_; }
    Gtk::Widget& card() { return card_; }
    std::optional<DateTime> reminderAt() const { return reminderAt_; }
    // Saves as the note field's done action does.
    void activateDone() { save(); }

  private:
    void buildHeader(bool editing);
    void buildChips();
    void buildPicker();
    void buildActions(bool editing);
    void refresh();
    void openPicker();
    void applyPicker();
    void save();
    void close(std::optional<ReminderEditResult> result);
    bool onKey(GdkEventKey* event);

    Clock clock_;
    std::optional<DateTime> reminderAt_;
    std::vector<ReminderPreset> presets_;
    std::vector<Gtk::ToggleButton*> chips_;
    bool updatingChips_ = false;
    bool removeShown_ = false;
    Closed closed_;
    bool done_ = false;

    design::MaxWidthBox card_{640, 12};
    Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Label title_;
    Gtk::Box chipRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Button pick_;
    Gtk::Label pickLabel_;
    Gtk::Revealer pickerRevealer_;
    Gtk::Box picker_{Gtk::ORIENTATION_VERTICAL, 8};
    Gtk::Calendar calendar_;
    Gtk::SpinButton hour_;
    Gtk::SpinButton minute_;
    Gtk::Label bounds_;
    Gtk::Button pickerDone_{"Set"};
    Gtk::Label past_{"That time has already passed."};
    Gtk::Label noteLabel_{"Note (optional)"};
    Gtk::TextView note_;
    Gtk::Label hint_{"Why are you reminding yourself?"};
    Gtk::Box actions_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Button remove_;
    Gtk::Button cancel_{"Cancel"};
    Gtk::Button save_{"Save"};
};

// Puts a sheet on the window's overlay and takes it away again.
struct SheetPresenter {
    std::function<void(std::unique_ptr<Gtk::Widget> sheet)> present;
    std::function<void(Gtk::Widget* sheet)> dismiss;
};

// Shows the sheet and completes with its answer (none when cancelled or dismissed).
Task<std::optional<ReminderEditResult>> showReminderEditorSheet(
    SheetPresenter presenter, std::optional<std::string> initialNote,
    std::optional<DateTime> initialReminderAt);

}  // namespace kestrova::notifications
