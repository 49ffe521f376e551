/*
 * Turns pointer positions and sizes into tab widths, insertion places and drop areas, and picks
 * the texts for the start pane and the recently closed list. Tab positions are counted in steps of
 * one tab plus its gap, so the width given to the insertion functions must be the one the tabs are
 * drawn with.
 */
#include "features/home_screen/logic/editor_tab_strip_rules.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "features/home_screen/logic/shortcut_label.h"

namespace kestrova::home {

double editorTabWidth(std::optional<double> available, std::size_t tabCount) {
    if (!available || tabCount == 0)
        return kMaxTabWidth;
    // Tabs have one gap fewer than their count, so a gap is added before dividing: 500 for 3 tabs
    // gives 504 / 3 - 4 = 164.
    const double w = (*available + kTabGap) / static_cast<double>(tabCount) - kTabGap;
    return std::clamp(w, kMinTabWidth, kMaxTabWidth);
}

std::optional<int> tabInsertionIndex(double x, double tabWidth, int tabCount,
                                     std::optional<int> draggedTabPosition) {
    // The place changes at a tab's middle: for tabs 132 wide, x 65 gives 0 and x 66 gives 1.
    // Without floor the cast would round the small negative value up to 0 and give 1 for both.
    const int raw = static_cast<int>(std::floor((x - tabWidth / 2) / (tabWidth + kTabGap))) + 1;
    const int index = std::clamp(raw, 0, tabCount);
    if (draggedTabPosition && (index == *draggedTabPosition || index == *draggedTabPosition + 1))
        return std::nullopt;
    return index;
}

double insertionMarkX(int index, double tabWidth, int tabCount) {
    const double end = tabCount * (tabWidth + kTabGap) - 2;
    // Three back from the next tab centres the mark in the gap: for tabs 132 wide, index 1 gives
    // 133, inside 132..136. Index 0 would give -3 and is held at 0.
    return std::clamp(index * (tabWidth + kTabGap) - 3, 0.0, std::max(0.0, end));
}

DropHighlightRect dropHighlightRect(EditorPaneDropZone zone, double width, double height) {
    if (zone == EditorPaneDropZone::center)
        return {0, 0, width, height, 8};
    // A pane 400 wide gives halves of 191: 6..197 before, 203..394 after.
    const double half = std::max(0.0, width / 2 - 9);
    const double x = zone == EditorPaneDropZone::before ? 6 : width / 2 + 3;
    return {x, 6, half, std::max(0.0, height - 12), 20};
}

double noteDropOutlineOpacity(bool noteDragInProgress, bool noteHoversStrip) {
    if (noteHoversStrip)
        return 1.0;
    return noteDragInProgress ? 0.6 : 0.0;
}

std::optional<EditorPaneDropZone> paneDropZone(PaneDragKind kind, double xFraction, bool canSplit,
                                               bool fromThisPane) {
    if (kind == PaneDragKind::note)
        return EditorPaneDropZone::center;
    // The edges are tested before the pane's own tab is turned away, so that tab can still split
    // off. Exactly 0.3 and 0.7 count as the middle.
    if (canSplit && xFraction < 0.3)
        return EditorPaneDropZone::before;
    if (canSplit && xFraction > 0.7)
        return EditorPaneDropZone::after;
    if (fromThisPane)
        return std::nullopt;
    return EditorPaneDropZone::center;
}

const std::vector<StartPaneTip>& startPaneTips() {
    static const std::vector<StartPaneTip> tips = {
        {"Drag a note from the list into this space to keep several open side by side.", ""},
        {"Notes open as tabs. Drag a tab into another view to move it there.", ""},
        {"Every command in the app lives in the palette, with its shortcut.",
         shortcutLabel({"p", true})},
        {"Jump straight to any note or folder by name.", shortcutLabel({"o", true})},
        {"Type [[ while writing to link another note.", ""},
        {"Ctrl/Cmd-click to gather several notes, then drag them into a folder, or right-click "
         "them for the group menu.",
         ""},
        {"Drop a note on a folder in the list to file it there.", ""},
        {"Esc steps back out: it clears a selection first, then leaves the folder you are in.", ""},
    };
    return tips;
}

std::optional<StartPaneTip> tipOfTheDay(const std::vector<StartPaneTip>& tips, int seed) {
    // An empty list would make the modulo below divide by zero.
    if (tips.empty())
        return std::nullopt;
    return tips[static_cast<std::size_t>(std::abs(seed)) % tips.size()];
}

int dayOfYear() {
    GDateTime* now = g_date_time_new_now_local();
    // GLib counts from 1, so 1 January becomes 0.
    const int day = g_date_time_get_day_of_year(now) - 1;
    g_date_time_unref(now);
    return day;
}

std::vector<RecentlyClosedEntry> recentlyClosedEntries(
    const std::vector<std::int64_t>& ids,
    const std::function<std::optional<std::string>(std::int64_t)>& labelOf) {
    std::vector<RecentlyClosedEntry> out;
    for (std::size_t i = 0; i < ids.size() && i < kRecentlyClosedShown; ++i) {
        // Calling an empty std::function throws; without labelOf the result is simply empty.
        if (auto label = labelOf ? labelOf(ids[i]) : std::nullopt)
            out.push_back({ids[i], std::move(*label)});
    }
    return out;
}

}  // namespace kestrova::home
