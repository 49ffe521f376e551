/*
 * Picks the menu entries by whether a folder is loaded; both variants share the "new-folder"
 * value, and only the label differs.
 */
#include "features/home_screen/logic/folder_options.h"

namespace kestrova::home {

std::vector<FolderOptionItem> folderOptionItems(bool selectedFolderLoaded) {
    if (!selectedFolderLoaded) {
        return {{"New folder", "new-folder"}};
    }
    return {{"New folder inside", "new-folder"}, {"Folder settings", "settings"}};
}

}  // namespace kestrova::home
