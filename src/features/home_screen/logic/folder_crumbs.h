// The breadcrumb chips of a folder view on the desktop list: Home (when the chain reaches the
// top level), each enclosing folder from the outermost, then the selected folder.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "db/gen/rivers.h"

namespace kestrova::home {

struct FolderCrumbs {
    std::vector<const db::River*> chain;  // outermost first, the selected folder last
    bool reachesTop = false;              // the walk ended at a top-level folder
    int chipCount() const { return static_cast<int>(chain.size()) + (reachesTop ? 1 : 0); }
};

// Follows the parents up from the selected folder, stopping at a loop or a missing folder.
FolderCrumbs folderCrumbs(const std::vector<db::River>& folders, std::int64_t selected);

// At least two chips, and with the sidebar shown only for a nested folder.
bool crumbBarShown(const FolderCrumbs& crumbs, bool sidebarShown);

// Dragged notes go on a chip when one of them would move (`dropMovesAnyNote`, home_moves.h).
// A dragged folder may go on the Home chip when it is known and either nested or a top-level
// folder hidden from Home.
bool homeCrumbAcceptsFolder(const std::vector<db::River>& folders, std::int64_t folder);

}  // namespace kestrova::home
