/*
 * Keeps the button's menu in step with the selected folder: a change of selection or load state
 * rebuilds the entries from folderOptionItems, and an activated entry passes the selection held at
 * that moment to its callback.
 */
#include "features/home_screen/widgets/folder_options_menu.h"

#include <gtkmm/image.h>
#include <gtkmm/menuitem.h>

#include "features/home_screen/logic/folder_options.h"

namespace kestrova::home {

FolderOptionsMenuButton::FolderOptionsMenuButton(FolderOptionsActions actions)
    : actions_(std::move(actions)) {
    set_name(kName);
    set_image_from_icon_name("view-more-horizontal-symbolic", Gtk::ICON_SIZE_BUTTON);
    set_relief(Gtk::RELIEF_NONE);
    get_style_context()->add_class("flat");
    set_tooltip_text("Folder options");
    set_popup(menu_);
    rebuild();
}

void FolderOptionsMenuButton::setFolder(std::optional<std::int64_t> selected, bool rowLoaded) {
    // Without a selection the row counts as not loaded, so (none, true) is stored as false and a
    // following (none, false) rebuilds nothing.
    const bool loaded = selected.has_value() && rowLoaded;
    if (selected == selected_ && loaded == rowLoaded_ && !items_.empty()) {
        return;
    }
    selected_ = selected;
    rowLoaded_ = loaded;
    rebuild();
}

void FolderOptionsMenuButton::rebuild() {
    // The entries belong to items_, so they leave the menu before clear() destroys them.
    for (auto& item : items_) {
        menu_.remove(*item);
    }
    items_.clear();
    for (const FolderOptionItem& item : folderOptionItems(rowLoaded_)) {
        auto& entry = items_.emplace_back(std::make_unique<Gtk::MenuItem>(item.label));
        entry->set_size_request(-1, 48);
        entry->set_name("folder-option-" + item.value);
        if (item.value == "settings") {
            entry->signal_activate().connect([this] {
                if (selected_ && actions_.settings) {
                    actions_.settings(*selected_);
                }
            });
        } else {
            // Any value other than "settings" lands here; with nothing selected, newFolder gets an
            // empty parent.
            entry->signal_activate().connect([this] {
                if (actions_.newFolder) {
                    actions_.newFolder(selected_);
                }
            });
        }
        menu_.append(*entry);
    }
    menu_.show_all();
}

}  // namespace kestrova::home
