// The items of the home header's folder options menu (shown outside the desktop layout): a new
// folder at the top level, or inside the selected folder together with that folder's settings.
#pragma once

#include <string>
#include <vector>

namespace kestrova::home {

struct FolderOptionItem {
    std::string label;
    std::string value;  // "new-folder" or "settings"
    friend bool operator==(const FolderOptionItem&, const FolderOptionItem&) = default;
};

// `selectedFolderLoaded`: a folder is selected and its row is known.
std::vector<FolderOptionItem> folderOptionItems(bool selectedFolderLoaded);

}  // namespace kestrova::home
