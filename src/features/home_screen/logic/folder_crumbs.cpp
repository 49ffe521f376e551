/*
 * Builds the path from a top-level folder down to the selected one by walking parent links upwards
 * and reversing the result. The two tests then decide whether the bar appears and whether Home
 * takes a dragged folder.
 */
#include "features/home_screen/logic/folder_crumbs.h"

#include <algorithm>
#include <map>
#include <set>

namespace kestrova::home {

FolderCrumbs folderCrumbs(const std::vector<db::River>& folders, std::int64_t selected) {
    // The chain handed back points into `folders`, so that vector must outlive the crumbs and stay
    // unchanged.
    std::map<std::int64_t, const db::River*> byId;
    for (const db::River& r : folders) {
        byId[r.id] = &r;
    }
    FolderCrumbs crumbs;
    std::set<std::int64_t> seen;
    std::optional<std::int64_t> at = selected;
    while (at) {
        const auto it = byId.find(*at);
        if (it == byId.end() || !seen.insert(*at).second) {
            break;  // a missing folder or a loop: the chain stops short of Home
        }
        crumbs.chain.push_back(it->second);
        if (!it->second->parentRiverId) {
            crumbs.reachesTop = true;
            break;
        }
        at = it->second->parentRiverId;
    }
    std::reverse(crumbs.chain.begin(), crumbs.chain.end());
    return crumbs;
}

bool crumbBarShown(const FolderCrumbs& crumbs, bool sidebarShown) {
    if (crumbs.chain.empty() || crumbs.chipCount() < 2) {
        return false;
    }
    // With the sidebar shown, a top-level folder gets no bar although Home and the folder make two
    // chips.
    return !sidebarShown || crumbs.chain.back()->parentRiverId.has_value();
}

bool homeCrumbAcceptsFolder(const std::vector<db::River>& folders, std::int64_t folder) {
    const auto it = std::find_if(folders.begin(), folders.end(),
                                 [folder](const db::River& r) { return r.id == folder; });
    return it != folders.end() && (it->parentRiverId.has_value() || !it->showInHome);
}

}  // namespace kestrova::home
