// The home header's "Folder options" button outside the desktop layout: "New folder" (or "New
// folder inside" the selected folder) and the selected folder's "Folder settings".
#pragma once

#include <gtkmm/menu.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/menuitem.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrova::home {

struct FolderOptionsActions {
    std::function<void(std::optional<std::int64_t> parentId)> newFolder;
    std::function<void(std::int64_t riverId)> settings;
};

class FolderOptionsMenuButton : public Gtk::MenuButton {
  public:
    static constexpr const char* kName = "home-header-folder-menu";
    explicit FolderOptionsMenuButton(FolderOptionsActions actions);

    // The selected folder (none: Home) and whether its row is loaded.
    void setFolder(std::optional<std::int64_t> selected, bool rowLoaded);
    Gtk::Menu& menu() { return menu_; }

  private:
    void rebuild();

    FolderOptionsActions actions_;
    std::optional<std::int64_t> selected_;
    bool rowLoaded_ = false;
    Gtk::Menu menu_;
    std::vector<std::unique_ptr<Gtk::MenuItem>> items_;
};

}  // namespace kestrova::home
