// The arithmetic of the editor's tab strips and pane chrome: tab widths, where a dragged tab or
// note would land in a strip, which part of a pane a dragged tab splits off, the start pane's tip
// of the day and the recently closed entries of the pane menu.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::home {

inline constexpr double kTabGap = 4;
inline constexpr double kMinTabWidth = 132;
inline constexpr double kMaxTabWidth = 220;
inline constexpr std::size_t kRecentlyClosedShown = 5;

// (available + 4) / count - 4, clamped to 132..220; 220 while the width is unknown.
double editorTabWidth(std::optional<double> available, std::size_t tabCount);

// Where a drop at `x` in the tab row lands: before the tab now at that position, or after the
// last. A tab of the same pane over its own place (or just after it) lands nowhere.
std::optional<int> tabInsertionIndex(double x, double tabWidth, int tabCount,
                                     std::optional<int> draggedTabPosition);
// The left edge of the insertion mark (2 wide) for position `index`.
double insertionMarkX(int index, double tabWidth, int tabCount);

// The strip's note-drop outline: hidden, faint (0.6) while a note is dragged from the list, full
// while a note hovers this strip.
double noteDropOutlineOpacity(bool noteDragInProgress, bool noteHoversStrip);

enum class EditorPaneDropZone { before, center, after };
enum class PaneDragKind { note, tab };

// A note always lands in the pane; a tab splits a new pane off the outer 30 % when allowed, else
// moves into the pane, except that a tab of this pane over its own middle lands nowhere.
std::optional<EditorPaneDropZone> paneDropZone(PaneDragKind kind, double xFraction, bool canSplit,
                                               bool fromThisPane);

// Where the drop highlight stands in a pane of `width` × `height`: the whole pane (radius 8)
// for `center`, else the half a new pane takes, inset 6 from the outer edges and reaching to 3
// short of the middle (radius 20).
struct DropHighlightRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double radius = 8;
    bool operator==(const DropHighlightRect&) const = default;
};
DropHighlightRect dropHighlightRect(EditorPaneDropZone zone, double width, double height);

struct StartPaneTip {
    std::string text;
    std::string shortcut;  // "" when the tip has none
};
const std::vector<StartPaneTip>& startPaneTips();
// The tip at |seed| modulo the number of tips.
std::optional<StartPaneTip> tipOfTheDay(const std::vector<StartPaneTip>& tips, int seed);
// Days since 1 January of the current local year.
int dayOfYear();

struct RecentlyClosedEntry {
    std::int64_t thoughtId = 0;
    std::string title;
};
// The first 5 ids (newest first) that still have a label; notes without one count toward the 5.
std::vector<RecentlyClosedEntry> recentlyClosedEntries(
    const std::vector<std::int64_t>& ids,
    const std::function<std::optional<std::string>(std::int64_t)>& labelOf);

}  // namespace kestrova::home
