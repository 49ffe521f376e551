/*
 * Models the open panes and their tabs as a value: the operations leave the workspace they are
 * called on alone and return a changed copy, or an equal one when there is nothing to do. An edit
 * copies the panes, changes the copy and hands it to copyWith(), which also repairs the focus.
 * Panes and tabs draw their ids from the one counter nextId_, and a moved tab keeps its id. A pane
 * that loses its last tab is removed with it. Where an operation returns an optional, nullopt
 * means it could not be done, as when the pane limit is reached.
 */
#include "features/home_screen/logic/editor_workspace.h"

#include <algorithm>

namespace kestrova::home {

namespace {

int clampIndex(int index, int size) {
    // The size itself is allowed, since it is the insert position after the last tab.
    return std::clamp(index, 0, size);
}

}  // namespace

int EditorPane::indexOfTab(std::int64_t tabId) const {
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        if (tabs[i].id == tabId)
            return static_cast<int>(i);
    }
    return -1;
}

// An activeTabId that matches no tab falls back to the first one, so null means the pane is empty.
// The pointer leads into tabs and lasts only until they change.
const EditorTab* EditorPane::activeTab() const {
    for (const auto& tab : tabs) {
        if (tab.id == activeTabId)
            return &tab;
    }
    return tabs.empty() ? nullptr : &tabs.front();
}

// For the focus, an outer nullopt keeps the current pane and an inner one clears it, after which
// the repair at the end picks a pane.
EditorWorkspace EditorWorkspace::copyWith(std::optional<std::vector<EditorPane>> panes,
                                          std::optional<std::optional<std::int64_t>> focused,
                                          std::optional<std::int64_t> nextId) const {
    EditorWorkspace result = *this;
    if (panes)
        result.panes_ = std::move(*panes);
    if (focused)
        result.focusedPaneId_ = *focused;
    if (nextId)
        result.nextId_ = *nextId;
    // A focus whose pane is gone moves to the last pane, and stays empty only when no panes are
    // left. removeTab() and pruneMissingThoughts() rely on this and pass no focus of their own.
    if (!result.focusedPaneId_ || result.paneIndex(*result.focusedPaneId_) < 0) {
        result.focusedPaneId_ = result.panes_.empty()
                                    ? std::nullopt
                                    : std::optional<std::int64_t>(result.panes_.back().id);
    }
    return result;
}

int EditorWorkspace::paneIndex(std::int64_t paneId) const {
    for (std::size_t i = 0; i < panes_.size(); ++i) {
        if (panes_[i].id == paneId)
            return static_cast<int>(i);
    }
    return -1;
}

const EditorPane* EditorWorkspace::find(std::int64_t paneId) const {
    const int i = paneIndex(paneId);
    return i < 0 ? nullptr : &panes_[static_cast<std::size_t>(i)];
}

const EditorPane* EditorWorkspace::focusedPane() const {
    if (focusedPaneId_) {
        if (const auto* pane = find(*focusedPaneId_))
            return pane;
    }
    return panes_.empty() ? nullptr : &panes_.back();
}

std::optional<ThoughtTabRef> EditorWorkspace::findThoughtTab(
    std::int64_t thoughtId, std::optional<std::int64_t> preferPaneId) const {
    auto searchPane = [&](const EditorPane& pane) -> std::optional<ThoughtTabRef> {
        for (const auto& tab : pane.tabs) {
            if (tab.thoughtId == thoughtId)
                return ThoughtTabRef{pane.id, tab.id};
        }
        return std::nullopt;
    };
    // The preferred pane goes first because a thought can be open in several panes; otherwise the
    // first pane in order wins.
    if (preferPaneId) {
        if (const auto* pane = find(*preferPaneId)) {
            if (auto hit = searchPane(*pane))
                return hit;
        }
    }
    for (const auto& pane : panes_) {
        if (auto hit = searchPane(pane))
            return hit;
    }
    return std::nullopt;
}

// Ids come in pane order, and one repeats when two panes show the same thought.
std::vector<std::int64_t> EditorWorkspace::visibleThoughtIds() const {
    std::vector<std::int64_t> ids;
    for (const auto& pane : panes_) {
        if (const auto* tab = pane.activeTab())
            ids.push_back(tab->thoughtId);
    }
    return ids;
}

std::set<std::int64_t> EditorWorkspace::openThoughtIds() const {
    std::set<std::int64_t> ids;
    for (const auto& pane : panes_) {
        for (const auto& tab : pane.tabs)
            ids.insert(tab.thoughtId);
    }
    return ids;
}

std::string openThoughtIdsKey(const EditorWorkspace& workspace) {
    std::string key;
    // The set iterates in ascending order, so the key depends neither on the order of panes and
    // tabs nor on repeats: tabs with 7, 3 and 7 give 3,7.
    for (auto id : workspace.openThoughtIds()) {
        if (!key.empty())
            key += ',';
        key += std::to_string(id);
    }
    return key;
}

EditorWorkspace EditorWorkspace::appendPaneWithTab(std::int64_t thoughtId) const {
    // One call uses two ids: with nextId_ at 5 the pane gets 5, its tab 6, and the next free id is
    // 7.
    const std::int64_t n = nextId_;
    auto panes = panes_;
    panes.push_back(EditorPane{n, {EditorTab{n + 1, thoughtId}}, n + 1});
    return copyWith(std::move(panes), std::optional<std::int64_t>(n), n + 2);
}

EditorWorkspace EditorWorkspace::openThought(std::int64_t thoughtId,
                                             std::optional<std::int64_t> paneId,
                                             std::optional<int> index) const {
    // A thought that is already open gets no second tab. It moves only when both an index and an
    // existing pane are given; otherwise its tab is selected where it stands.
    if (auto open = findThoughtTab(thoughtId, paneId)) {
        if (index && paneId && find(*paneId)) {
            return moveTab(open->paneId, open->tabId, *paneId, index);
        }
        return selectTab(open->paneId, open->tabId);
    }
    const EditorPane* target = paneId ? find(*paneId) : nullptr;
    if (!target)
        target = focusedPane();
    if (!target)
        return appendPaneWithTab(thoughtId);

    // target points into this workspace's panes, so its position is needed to reach the same pane
    // in the copy.
    const int targetIndex = paneIndex(target->id);
    auto panes = panes_;
    auto& pane = panes[static_cast<std::size_t>(targetIndex)];
    const int size = static_cast<int>(pane.tabs.size());
    // Without an index the tab goes right after the active one; if activeTabId matches no tab, -1
    // + 1 puts it first.
    const int at = index ? clampIndex(*index, size) : pane.indexOfTab(pane.activeTabId) + 1;
    const EditorTab tab{nextId_, thoughtId};
    pane.tabs.insert(pane.tabs.begin() + at, tab);
    pane.activeTabId = tab.id;
    // Moving a vector leaves its elements where they are, so pane.id can still be read whichever
    // argument is built first.
    return copyWith(std::move(panes), std::optional<std::int64_t>(pane.id), nextId_ + 1);
}

EditorWorkspace EditorWorkspace::selectTab(std::int64_t paneId, std::int64_t tabId) const {
    const int i = paneIndex(paneId);
    if (i < 0)
        return *this;
    const auto& pane = panes_[static_cast<std::size_t>(i)];
    if (pane.indexOfTab(tabId) < 0)
        return *this;
    // Both must match: a tab already active in an unfocused pane still has to bring the focus
    // there.
    if (pane.activeTabId == tabId && focusedPaneId_ == paneId)
        return *this;
    auto panes = panes_;
    panes[static_cast<std::size_t>(i)].activeTabId = tabId;
    return copyWith(std::move(panes), std::optional<std::int64_t>(paneId));
}

EditorWorkspace EditorWorkspace::focusPane(std::int64_t paneId) const {
    if (focusedPaneId_ == paneId || paneIndex(paneId) < 0)
        return *this;
    return copyWith(std::nullopt, std::optional<std::int64_t>(paneId));
}

EditorWorkspace EditorWorkspace::removeTab(std::int64_t paneId, std::int64_t tabId) const {
    const int i = paneIndex(paneId);
    if (i < 0)
        return *this;
    const int p = panes_[static_cast<std::size_t>(i)].indexOfTab(tabId);
    if (p < 0)
        return *this;
    auto panes = panes_;
    auto& pane = panes[static_cast<std::size_t>(i)];
    pane.tabs.erase(pane.tabs.begin() + p);
    if (pane.tabs.empty()) {
        // An empty pane is not kept; if it had the focus, copyWith() passes that to the last pane.
        panes.erase(panes.begin() + i);
    } else if (pane.activeTabId == tabId) {
        const int last = static_cast<int>(pane.tabs.size()) - 1;
        // After the erase, p is the place of the right neighbour, or past the end: of A B C,
        // closing B activates C and closing C activates B.
        pane.activeTabId = pane.tabs[static_cast<std::size_t>(std::min(p, last))].id;
    }
    return copyWith(std::move(panes));
}

EditorWorkspace EditorWorkspace::moveTab(std::int64_t fromPaneId, std::int64_t tabId,
                                         std::int64_t toPaneId, std::optional<int> index) const {
    const int fromIndex = paneIndex(fromPaneId);
    if (fromIndex < 0 || paneIndex(toPaneId) < 0)
        return *this;
    const auto& from = panes_[static_cast<std::size_t>(fromIndex)];
    const int p = from.indexOfTab(tabId);
    if (p < 0)
        return *this;
    const EditorTab moved = from.tabs[static_cast<std::size_t>(p)];

    if (fromPaneId == toPaneId) {
        auto panes = panes_;
        auto& pane = panes[static_cast<std::size_t>(fromIndex)];
        pane.tabs.erase(pane.tabs.begin() + p);
        int at = index ? *index : static_cast<int>(pane.tabs.size());
        // The index counts the row with the tab still in it, so a target beyond its old place
        // shifts by one after the erase: in A B C, moving A to 2 gives B A C.
        if (index && p < *index)
            --at;
        at = clampIndex(at, static_cast<int>(pane.tabs.size()));
        pane.tabs.insert(pane.tabs.begin() + at, moved);
        pane.activeTabId = moved.id;
        return copyWith(std::move(panes), std::optional<std::int64_t>(toPaneId));
    }

    const EditorWorkspace removed = removeTab(fromPaneId, tabId);
    // Searched again because removing the tab may have removed its pane and shifted the ones after
    // it.
    const int toIndex = removed.paneIndex(toPaneId);
    if (toIndex < 0)
        return *this;
    const auto& target = removed.panes_[static_cast<std::size_t>(toIndex)];
    for (const auto& tab : target.tabs) {
        // The target already holds this thought, so its own tab is selected and the moved one is
        // dropped; the index plays no part.
        if (tab.thoughtId == moved.thoughtId)
            return removed.selectTab(toPaneId, tab.id);
    }
    auto panes = removed.panes_;
    auto& pane = panes[static_cast<std::size_t>(toIndex)];
    const int size = static_cast<int>(pane.tabs.size());
    const int at = index ? clampIndex(*index, size) : size;
    pane.tabs.insert(pane.tabs.begin() + at, moved);
    pane.activeTabId = moved.id;
    return removed.copyWith(std::move(panes), std::optional<std::int64_t>(toPaneId));
}

std::optional<EditorWorkspace> EditorWorkspace::moveTabToNewPane(PaneSide side,
                                                                 std::int64_t anchorPaneId,
                                                                 std::int64_t fromPaneId, int limit,
                                                                 std::int64_t tabId) const {
    const auto* from = find(fromPaneId);
    if (!from || !find(anchorPaneId))
        return std::nullopt;
    const int p = from->indexOfTab(tabId);
    if (p < 0)
        return std::nullopt;
    const bool onlyTab = from->tabs.size() == 1;
    // A pane's only tab beside that same pane would give the same layout, and removing it first
    // would take the anchor away.
    if (onlyTab && fromPaneId == anchorPaneId)
        return *this;
    // An only tab takes its old pane with it, so the count stays: with 3 panes and a limit of 3 it
    // may move, while one of two tabs may not.
    const int count = static_cast<int>(panes_.size()) + 1 - (onlyTab ? 1 : 0);
    if (count > limit)
        return std::nullopt;

    const EditorTab moved = from->tabs[static_cast<std::size_t>(p)];
    const EditorWorkspace removed = removeTab(fromPaneId, tabId);
    auto panes = removed.panes_;
    // The anchor is looked up after the removal, which can shift it one to the left.
    int at = removed.paneIndex(anchorPaneId);
    if (side == PaneSide::after)
        ++at;
    // Only the pane needs a new id, since the tab brings its own; the counter therefore grows by 1
    // and not by 2 as in appendPaneWithTab().
    panes.insert(panes.begin() + at, EditorPane{nextId_, {moved}, moved.id});
    return removed.copyWith(std::move(panes), std::optional<std::int64_t>(nextId_), nextId_ + 1);
}

std::optional<EditorWorkspace> EditorWorkspace::openBeside(std::int64_t thoughtId,
                                                           int limit) const {
    const auto open = findThoughtTab(thoughtId);
    if (!open) {
        if (static_cast<int>(panes_.size()) < limit)
            return appendPaneWithTab(thoughtId);
        return std::nullopt;
    }
    const auto* pane = find(open->paneId);
    // The active tab is already visible in its pane, so focusing it is enough. A background tab
    // moves to a new pane at the end, and an open tab guarantees that panes_.back() exists.
    if (pane->activeTab() && pane->activeTab()->id == open->tabId) {
        return selectTab(open->paneId, open->tabId);
    }
    return moveTabToNewPane(PaneSide::after, panes_.back().id, open->paneId, limit, open->tabId);
}

EditorWorkspace EditorWorkspace::collapsePane(int count) const {
    // At least one pane has to remain to take the tabs. The size check below also returns for an
    // empty workspace, so panes.back() has an element.
    count = std::max(count, 1);
    if (static_cast<int>(panes_.size()) <= count)
        return *this;
    std::vector<EditorPane> panes(panes_.begin(), panes_.begin() + count);
    auto& merged = panes.back();
    bool focusRemoved = false;
    for (std::size_t i = static_cast<std::size_t>(count); i < panes_.size(); ++i) {
        if (focusedPaneId_ == panes_[i].id)
            focusRemoved = true;
        for (const auto& tab : panes_[i].tabs) {
            // The check runs against the growing list, so a thought open in two removed panes
            // comes over once. Tabs are added at the end and the merged pane's active tab stays.
            const bool shown =
                std::any_of(merged.tabs.begin(), merged.tabs.end(),
                            [&](const EditorTab& t) { return t.thoughtId == tab.thoughtId; });
            if (!shown)
                merged.tabs.push_back(tab);
        }
    }
    const std::int64_t mergedId = merged.id;
    if (focusRemoved)
        return copyWith(std::move(panes), std::optional<std::int64_t>(mergedId));
    return copyWith(std::move(panes));
}

EditorWorkspace EditorWorkspace::showThoughtInActiveTab(std::int64_t paneId,
                                                        std::int64_t thoughtId) const {
    const int i = paneIndex(paneId);
    if (i < 0)
        return *this;
    const auto& pane = panes_[static_cast<std::size_t>(i)];
    const auto* active = pane.activeTab();
    if (!active || active->thoughtId == thoughtId)
        return *this;
    auto panes = panes_;
    for (auto& tab : panes[static_cast<std::size_t>(i)].tabs) {
        // The tab keeps its id and place and only its thought changes. Other tabs are not
        // searched, so the same thought may then be open twice.
        if (tab.id == pane.activeTabId)
            tab.thoughtId = thoughtId;
    }
    return copyWith(std::move(panes));
}

EditorWorkspace EditorWorkspace::pruneMissingThoughts(
    const std::set<std::int64_t>& existing) const {
    const auto open = openThoughtIds();
    // Also true for a workspace without tabs, which is returned as it is.
    if (std::all_of(open.begin(), open.end(), [&](auto id) { return existing.contains(id); })) {
        return *this;
    }
    std::vector<EditorPane> panes;
    for (const auto& pane : panes_) {
        EditorPane kept{pane.id, {}, pane.activeTabId};
        int activeBefore = 0;  // the old active tab's position among all tabs
        bool activeKept = false;
        for (std::size_t i = 0; i < pane.tabs.size(); ++i) {
            const auto& tab = pane.tabs[i];
            if (tab.id == pane.activeTabId) {
                activeBefore = static_cast<int>(i);
                activeKept = existing.contains(tab.thoughtId);
            }
            if (existing.contains(tab.thoughtId))
                kept.tabs.push_back(tab);
        }
        if (kept.tabs.empty())
            continue;
        if (!activeKept) {
            const int last = static_cast<int>(kept.tabs.size()) - 1;
            // The old position is applied to the tabs that remain: of A B C D with C active at 2,
            // losing C leaves A B D and activates D; losing A as well leaves B D, and 2 is clamped
            // to 1, again D.
            const int at = std::clamp(activeBefore, 0, last);
            kept.activeTabId = kept.tabs[static_cast<std::size_t>(at)].id;
        }
        panes.push_back(std::move(kept));
    }
    return copyWith(std::move(panes));
}

// Gives each positive id a pane of its own, repeats included, and skips the rest: 4, 0, 4 makes
// two panes. Each append takes the focus, so the last pane ends up with it.
EditorWorkspace EditorWorkspace::fromLegacySelection(const std::vector<std::int64_t>& thoughtIds) {
    EditorWorkspace workspace;
    for (auto id : thoughtIds) {
        if (id > 0)
            workspace = workspace.appendPaneWithTab(id);
    }
    return workspace;
}

}  // namespace kestrova::home
