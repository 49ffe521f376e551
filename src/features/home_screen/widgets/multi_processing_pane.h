// The bulk processing pane of a multi-selection: which notes are selected, the traits they share
// (Task, Due, Reminder, Pin) with one-step group edits and a 5 s Undo, the pills that summarise
// the group with their clear buttons, and a move of every note to one folder. Group edits run
// in one transaction (services/bulk_task_edits); pins go through the bulk pin action.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/state/provider_container.h"
#include "db/gen/rivers.h"
#include "design/widgets/contextual_action_widgets.h"
#include "features/home_screen/services/bulk_task_edits.h"
#include "features/home_screen/services/processing_pane_controller.h"
#include "features/home_screen/widgets/home_host.h"
#include "features/home_screen/widgets/river_destination_picker.h"

namespace kestrova::home {

struct MultiProcessingPorts {
    std::function<void()> close;
    std::function<void(std::optional<std::int64_t> riverId)> move;
    std::function<void(HomeSnackbar)> message;
    std::function<void(std::vector<std::int64_t> ids, bool pinned)> setPinned;
    std::function<Task<std::optional<DateTime>>(std::optional<DateTime>)> pickDateTime;
    std::function<Task<std::optional<notes::ReminderEdit>>(std::optional<std::string>,
                                                           std::optional<DateTime>)>
        editReminder;
    std::function<Task<void>()> promptAfterFirstReminder;
};

class MultiProcessingPane : public Gtk::Box {
  public:
    static constexpr const char* kName = "multi-processing-pane";
    MultiProcessingPane(ProviderContainer& container, std::vector<std::int64_t> thoughtIds,
                        MultiProcessingPorts ports);
    ~MultiProcessingPane() override;

    void setFolders(std::optional<std::vector<db::River>> folders, bool failed);
    // Reads the selected notes again (after a write elsewhere).
    void reload();

    // For tests: Task, Due, Reminder, Pin; the Move button; the loaded notes.
    design::AppContextualActionButton& trait(int index) { return *traits_[index]; }
    Gtk::Button& moveButton() { return move_; }
    const std::vector<db::Thought>& notes() const { return notes_; }
    bool busy() const { return busy_; }
    bool chooseDestination(std::optional<std::int64_t> riverId);
    std::vector<std::string> pillTexts() const;

  private:
    Task<void> load();
    void refresh();
    void onTrait(int index);
    // Runs one group edit over `affected`; false when it did not run or failed. Its message
    // shows `icon` (a logic name, as "push_pin").
    Task<bool> groupEdit(std::vector<db::Thought> affected, notes::GroupTrait trait,
                         notes::GroupWrite write, std::string phrase, std::string icon);
    void clearDue();
    void clearReminders();

    ProviderContainer& container_;
    std::vector<std::int64_t> ids_;
    MultiProcessingPorts ports_;
    std::vector<db::Thought> notes_;
    bool loaded_ = false;
    bool busy_ = false;
    bool updating_ = false;
    std::optional<std::optional<std::int64_t>> destination_;
    std::optional<std::vector<db::River>> folders_;
    bool foldersFailed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Box titles_{Gtk::ORIENTATION_VERTICAL, 2};
    Gtk::Label title_, names_;
    Gtk::Button close_;
    Gtk::Box traitRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
    std::array<std::unique_ptr<design::AppContextualActionButton>, 4> traits_;
    Gtk::Box pills_{Gtk::ORIENTATION_VERTICAL, 4};
    Gtk::Label heading_{"Move to Home or a folder"};
    Gtk::ScrolledWindow scroller_;
    RiverDestinationPicker picker_{[this](std::optional<std::int64_t> riverId) {
        if (!updating_) {
            destination_ = riverId;
            refresh();
        }
    }};
    Gtk::Label foldersNote_;
    Gtk::Button move_;
};

}  // namespace kestrova::home
