// The bulk processing pane as the home screen hosts it: a dialog for the multi-selection when
// bulk processing is asked for (the group menu's "Process N notes..." or the process button).
#include <gtkmm/dialog.h>

#include "features/home_screen/providers/thought_multi_selection_provider.h"
#include "features/home_screen/widgets/home_screen.h"
#include "notes/providers/task_providers.h"

namespace kestrova::home {

void HomeScreen::openBulkPane() {
    const ThoughtMultiSelection selection = container_.read(thoughtMultiSelectionProvider);
    if (selection.ids.size() < 2) {
        return;
    }
    closeBulkPane();
    bulkDialog_ = std::make_unique<Gtk::Dialog>("Process notes", false);
    bulkDialog_->set_name("multi-processing-dialog");
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
        bulkDialog_->set_transient_for(*window);
    }
    const notes::ProcessingPorts single = processingPorts();
    MultiProcessingPorts ports;
    std::weak_ptr<bool> alive = alive_;
    ports.close = [this, alive] {
        Glib::signal_idle().connect_once([this, alive] {
            if (alive.lock()) {
                closeBulkPane();
            }
        });
    };
    ports.move = [this, alive, ids = selection.ids](std::optional<std::int64_t> riverId) {
        Glib::signal_idle().connect_once([this, alive, ids, riverId] {
            if (alive.lock()) {
                closeBulkPane();
                moveNotes(ids, riverId);
            }
        });
    };
    ports.message = [this, alive](HomeSnackbar message) {
        if (alive.lock()) {
            snackbar(std::move(message));
        }
    };
    ports.setPinned = [this](std::vector<std::int64_t> ids, bool pinned) {
        runGroupAction(std::move(ids), pinned ? 1 : 2);
    };
    ports.pickDateTime = single.pickDateTime;
    ports.editReminder = single.editReminder;
    ports.promptAfterFirstReminder = single.promptAfterFirstReminder;
    auto* pane = Gtk::make_managed<MultiProcessingPane>(container_, selection.ids, ports);
    pane->setFolders(processingFolders_, processingFoldersFailed_);
    bulk_ = pane;
    bulkDialog_->get_content_area()->pack_start(*pane, Gtk::PACK_EXPAND_WIDGET);
    bulkDialog_->signal_response().connect([this, alive](int) {
        Glib::signal_idle().connect_once([this, alive] {
            if (alive.lock()) {
                closeBulkPane();
            }
        });
    });
    bulkDialog_->show_all();
}

void HomeScreen::closeBulkPane() {
    bulk_ = nullptr;
    bulkDialog_.reset();
}

void HomeScreen::listenToBulkRequests() {
    subscriptions_.push_back(container_.listen(
        notes::multiProcessingRequestProvider,
        [this](const bool& requested) {
            if (!requested) {
                return;
            }
            container_.notifier(notes::multiProcessingRequestProvider)->set(false);
            openBulkPane();
        },
        false));
}

}  // namespace kestrova::home
