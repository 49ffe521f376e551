// The archive route's screen: the archived notes of the selected folder, newest first, each
// swiped to recover or delete with a 3-second undo, and the app-wide multi-selection with Shift
// ranges and the bulk "Recover selected" / "Delete selected" (buttons, Ctrl+A, Delete, Ctrl+R).
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>
#include <gtkmm/togglebutton.h>

#include <map>
#include <memory>
#include <vector>

#include "core/async/lifetime_guard.h"
#include "core/state/provider_container.h"
#include "design/widgets/max_width_box.h"
#include "features/archive/widgets/archive_host.h"
#include "features/archive/widgets/archived_thought_item.h"

namespace kestrova::archive {

class ArchiveScreen : public Gtk::Box {
  public:
    ArchiveScreen(ProviderContainer& container, ArchiveHost host);
    ~ArchiveScreen() override;

    ArchivedThoughtItem* item(std::int64_t id);
    const std::vector<std::int64_t>& displayedIds() const { return ids_; }
    Gtk::Label& title() { return title_; }
    Gtk::Button& multiSelectButton() { return multiSelect_; }
    Gtk::Button& recoverSelectedButton() { return recoverSelected_; }
    Gtk::Button& deleteSelectedButton() { return deleteSelected_; }
    // The bulk flows after their dialog was confirmed (tests and the dialogs call them).
    Task<void> recoverSelected();
    Task<void> deleteSelected();

  private:
    void listen();
    void showRows(const std::vector<db::Thought>& rows);
    void refreshChrome();
    void select(std::int64_t id, bool shift);
    void confirmBulk(bool recover);
    bool onKey(GdkEventKey* event);
    void toast(ArchiveToast t);

    ProviderContainer& container_;
    ArchiveHost host_;
    LifetimeGuard guard_;
    std::vector<ProviderSubscription> subscriptions_;
    std::vector<std::int64_t> ids_;
    std::map<std::int64_t, std::unique_ptr<ArchivedThoughtItem>> items_;

    Gtk::Box bar_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Button back_;
    Gtk::Label title_;
    // With a folder open: the archive of every folder instead of that folder's alone.
    Gtk::ToggleButton allFolders_{"All folders"};
    Gtk::Button multiSelect_;
    Gtk::Button recoverSelected_;
    Gtk::Button deleteSelected_;
    Gtk::Button cancel_{"Cancel"};
    Gtk::Stack body_;
    Gtk::Label loading_{"Loading…"};
    Gtk::Box error_{Gtk::ORIENTATION_VERTICAL, 8};
    Gtk::Button retry_{"Try again"};
    Gtk::Box empty_{Gtk::ORIENTATION_VERTICAL, 8};
    Gtk::ScrolledWindow scroller_;
    // Readable on a wide window: at most 760 px, centred.
    design::MaxWidthBox list_{760, 0};
};

}  // namespace kestrova::archive
