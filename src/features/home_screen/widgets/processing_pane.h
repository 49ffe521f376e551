// The processing pane of one note as widgets: its header with a close button, the Task, Due,
// Reminder, Event and Pin toggles, the status chips, and the folder list with "Move note". The
// rules live in ProcessingPaneController; the home screen hosts the pane in a popover beside the
// note's row and gives it the pickers and messages.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <array>
#include <memory>
#include <vector>

#include "db/gen/rivers.h"
#include "design/widgets/contextual_action_widgets.h"
#include "features/home_screen/services/processing_pane_controller.h"
#include "features/home_screen/widgets/river_destination_picker.h"

namespace kestrova::home {

class ProcessingPaneView : public Gtk::Box {
  public:
    static constexpr const char* kName = "processing-pane";
    ProcessingPaneView(db::Thought thought, notes::ProcessingPorts ports);
    RiverDestinationPicker& destinationPicker() { return picker_; }
    ~ProcessingPaneView() override;

    notes::ProcessingPaneController& controller() { return *controller_; }
    // The folders offered (none while loading: a note in place of the list).
    void setFolders(std::optional<std::vector<db::River>> folders, bool failed = false);
    void setThought(const db::Thought& thought) { controller_->setThought(thought); }
    // In a sheet a pin change closes the pane before it writes.
    void setPresentedAsSheet(bool sheet) { presentedAsSheet_ = sheet; }

    // The controls, for tests: Task, Due, Reminder, Event, Pin.
    design::AppContextualActionButton& toggle(int index) { return *toggles_[index]; }
    Gtk::Button& moveButton() { return move_; }
    Gtk::Button& closeButton() { return close_; }
    // Chooses a destination in the list (none: Home); false when it is not listed.
    bool chooseDestination(std::optional<std::int64_t> riverId);
    std::vector<std::string> chipTexts() const;

  private:
    void styleScheduleChip(Gtk::Label& chip);
    void refresh();
    void fillFolders();
    // The colours travelling round the card, drawn over its content.
    bool drawOutline(const Cairo::RefPtr<Cairo::Context>& cr);

    std::unique_ptr<notes::ProcessingPaneController> controller_;
    std::optional<std::vector<db::River>> folders_;
    bool foldersFailed_ = false;
    bool updating_ = false;
    bool presentedAsSheet_ = false;
    Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Label title_;
    Gtk::Button close_;
    Gtk::Box toggleRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
    std::array<std::unique_ptr<design::AppContextualActionButton>, 5> toggles_;
    Gtk::Box chips_{Gtk::ORIENTATION_HORIZONTAL, 8};
    // The start and end chips' colours, from the theme's event colour.
    Glib::RefPtr<Gtk::CssProvider> eventChipCss_;
    Gtk::Label heading_{"Move to Home or a folder"};
    Gtk::ScrolledWindow scroller_;
    RiverDestinationPicker picker_{[this](std::optional<std::int64_t> riverId) {
        if (!updating_) {
            controller_->selectDestination(riverId);
        }
    }};
    Gtk::Label foldersNote_;
    Gtk::Button move_;
    Gtk::Box moveContent_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Label moveLabel_{"Move note"};
    Gtk::Spinner spinner_;
    guint outlineTick_ = 0;
};

}  // namespace kestrova::home
