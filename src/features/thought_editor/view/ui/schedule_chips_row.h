// The pills and chips under the note's title: the type pill, "Archived" (a tap offers to restore
// the note), the sensitive badge, and one chip per schedule field; a chip's tap edits its field
// (set through a date and time picker, or clear) or toggles the commitment.
#pragma once

#include <gtkmm/cssprovider.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "core/async/task.h"
#include "features/thought_editor/state/note_action_flows.h"
#include "features/thought_editor/state/schedule_chips.h"
#include "notes/repositories/task_metadata_repository.h"

namespace kestrova::thought_editor::view {

enum class DateEditAction { edit, clear };

struct ScheduleChipsHost {
    notes::TaskMetadataRepository* tasks = nullptr;
    std::shared_ptr<NoteActionsHost> actions;
    // The open row, or null; read in place (a long note's row is megabytes, and the row is read
    // on every change of the editor's state).
    std::function<const db::Thought*()> note;
    std::function<std::set<std::int64_t>()> sensitiveFolders;
    std::function<DateTime()> clock = [] { return DateTime::now(); };
    // The sheet and pickers; dialogs over `parent` when not given.
    std::function<Task<std::optional<DateEditAction>>(std::string label, bool hasValue)> askEdit;
    std::function<Task<std::optional<DateTime>>(std::optional<DateTime> current)> pickDateTime;
    std::function<Task<bool>()> confirmRestore;
    // The reminder editor (time and the note beside it, or removal); a dialog when not given.
    std::function<Task<std::optional<ReminderEdit>>(std::optional<DateTime> reminderAt,
                                                    std::string context)>
        editReminder;
};

// The reminder editor as a dialog over `parent`: none when dismissed.
Task<std::optional<ReminderEdit>> editReminderWithDialog(Gtk::Window* parent,
                                                         std::optional<DateTime> reminderAt,
                                                         std::string context);

class ScheduleChipsRow : public Gtk::FlowBox {
  public:
    explicit ScheduleChipsRow(ScheduleChipsHost host);
    ~ScheduleChipsRow() override;

    // Rebuilds from the note row (after every row change).
    void refresh();
    struct Item {
        std::string label;
        std::optional<ScheduleChipKind> chip;  // none for pills and the badge
        Gtk::Widget* widget = nullptr;
    };
    const std::vector<Item>& items() const { return items_; }
    // A chip's tap.
    void tap(ScheduleChipKind kind);
    void tapArchived();

  private:
    Task<void> editDate(ScheduleChipKind kind, db::Thought note, std::shared_ptr<bool> alive);
    Task<void> editReminder(db::Thought note, std::shared_ptr<bool> alive);
    Gtk::Window* window();

    ScheduleChipsHost host_;
    Glib::RefPtr<Gtk::CssProvider> css_;
    std::vector<Item> items_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrova::thought_editor::view
