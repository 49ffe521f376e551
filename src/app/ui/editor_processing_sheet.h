// The processing pane of the note a routed editor shows, in a popover over the editor: the same
// pane and rules as beside the home list (optimistic values, a failed write put back and told,
// Undo for a move), with the app's writes, pickers and messages. The home's list is not on this
// screen, so the pane's list animations have nothing to move.
#pragma once

#include <gtkmm/popover.h>
#include <gtkmm/widget.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/state/provider_container.h"
#include "db/gen/rivers.h"
#include "db/gen/thoughts.h"

namespace kestrova::home {
class ProcessingPaneView;
}

namespace kestrova::app {

class EditorProcessingSheet {
  public:
    // `root`: the widget whose toasts outlive the editor (the move's Undo stays after it went).
    EditorProcessingSheet(ProviderContainer& container, std::function<Gtk::Widget*()> root);
    ~EditorProcessingSheet();
    EditorProcessingSheet(const EditorProcessingSheet&) = delete;
    EditorProcessingSheet& operator=(const EditorProcessingSheet&) = delete;

    // The editor page the popover opens over; set once the page exists.
    void attachTo(Gtk::Widget& page);
    // Shows the pane of `note` (another note's pane open before is replaced).
    void open(const db::Thought& note);
    void close();

  private:
    void setFolders(const std::vector<db::River>* folders, bool failed);

    ProviderContainer& container_;
    std::function<Gtk::Widget*()> root_;
    Gtk::Widget* page_ = nullptr;
    std::unique_ptr<Gtk::Popover> popover_;
    home::ProcessingPaneView* pane_ = nullptr;
    std::optional<std::vector<db::River>> folders_;
    bool foldersFailed_ = false;
    ProviderSubscription folderStream_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrova::app
