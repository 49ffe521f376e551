// The floating card of the week grid, a popover pointed at a tile (or at the double-clicked
// point of empty grid): the title, the time with its duration chip and "Edit time" dialog,
// the folder picker (notes and new events) or the attendees (external events), Open note,
// Delete event, and Cancel / Create for a new event.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>

#include <memory>
#include <optional>

#include "core/async/lifetime_guard.h"
#include "features/calendar/models/calendar_models.h"

namespace kestrova::calendar {

class WeekCalendarView;
class EditTimeDialog;

class WeekEventCard {
  public:
    explicit WeekEventCard(WeekCalendarView& view);
    ~WeekEventCard();

    void openForEntry(const CalendarCommitmentEntry& entry);
    void openForNewEvent(DateTime start, DateTime end, Gdk::Rectangle anchor);
    void close();

    bool isOpen() const { return popover_->get_visible(); }
    bool createMode() const { return createMode_; }
    std::optional<std::int64_t> shownEntryId() const {
        return entry_ ? std::optional(entry_->id()) : std::nullopt;
    }
    Gtk::Entry& titleField() { return title_; }
    Gtk::Button& createButton() { return create_; }
    Gtk::Button& durationChip() { return duration_; }
    Gtk::Popover& popover() { return *popover_; }
    EditTimeDialog* timeDialog() { return dialog_.get(); }
    std::optional<std::int64_t> riverId() const { return riverId_; }
    void changeRiver(std::optional<std::int64_t> value);
    void showDurationEditor();

  private:
    void fill();
    void saveTitle();
    void createEvent();
    void deleteEntry();
    void toast(const std::string& message, bool isError = false);

    WeekCalendarView& view_;
    LifetimeGuard guard_;
    std::optional<CalendarCommitmentEntry> entry_;
    bool createMode_ = false;
    std::optional<DateTime> start_, end_;
    std::optional<std::int64_t> riverId_;
    bool createInFlight_ = false;
    std::string sentTitle_;
    bool filling_ = false;

    Gtk::Popover* popover_;  // owned by the grid it points at
    Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box headerRow_{Gtk::ORIENTATION_HORIZONTAL, 4};
    Gtk::Entry title_;
    Gtk::Label readOnly_;
    Gtk::Button openNote_, delete_, close_;
    Gtk::Box timeRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Label timeLabel_;
    Gtk::Button duration_;
    Gtk::ComboBoxText folder_;
    std::vector<std::optional<std::int64_t>> folderValues_;
    std::vector<design::Argb> folderDots_;  // per row of the picker (Home's unused)
    Gtk::Box attendees_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box actions_{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::Button cancel_{"Cancel"};
    Gtk::Button create_{"Create"};
    std::unique_ptr<EditTimeDialog> dialog_;
    sigc::connection closed_;
};

}  // namespace kestrova::calendar
