// The sheets that show one entry from the bottom of the calendar page: the quick sheet of a
// note (title, time with the "Edit time" dialog, folder, open and delete) and the read-only
// sheet of an external event (source, time, place, calendar, description, attendees).
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/async/lifetime_guard.h"
#include "features/calendar/models/calendar_models.h"

namespace kestrova::calendar {

class CalendarScreen;
class EditTimeDialog;

class EntrySheet : public Gtk::EventBox {
  public:
    EntrySheet(CalendarScreen& screen, CalendarZone zone, CalendarCommitmentEntry entry,
               std::vector<db::River> rivers);
    ~EntrySheet() override;

    bool isExternal() const { return entry_.isExternal(); }
    Gtk::Entry& titleField() { return title_; }
    Gtk::Label& timeText() { return time_; }
    Gtk::Button& durationChip() { return duration_; }
    Gtk::Button& deleteButton() { return delete_; }
    Gtk::ComboBoxText& folderMenu() { return folder_; }
    EditTimeDialog* timeDialog() { return dialog_.get(); }
    std::optional<std::int64_t> folderId() const { return folderId_; }
    void applyTitle();
    void editTime();
    void pickFolder(std::optional<std::int64_t> value);
    void deleteEntry();

  private:
    void buildNote();
    void buildExternal();
    void refreshTime();

    CalendarScreen& screen_;
    CalendarZone zone_;
    CalendarCommitmentEntry entry_;
    std::vector<db::River> rivers_;
    LifetimeGuard guard_;
    std::optional<DateTime> shownStart_, shownEnd_;
    std::optional<std::int64_t> folderId_;
    std::vector<std::optional<std::int64_t>> folderValues_;
    bool filling_ = false;

    Gtk::Box panel_{Gtk::ORIENTATION_VERTICAL, 10};
    Gtk::Entry title_;
    Gtk::Label time_;
    Gtk::Button duration_;
    Gtk::Button delete_;
    Gtk::ComboBoxText folder_;
    std::unique_ptr<EditTimeDialog> dialog_;
};

}  // namespace kestrova::calendar
