// The home screen's layout tests, from the window's size in logical pixels: the desktop layout
// (columns) or the phone layout (one list), the wide desktop (folder sidebar instead of the
// rail) and the compact header. Also the number of editor panes the editor area can hold.
#pragma once

#include <string>

namespace kestrova::home {

inline constexpr int kDesktopMinWidth = 1100;
inline constexpr int kDesktopMinShortestSide = 600;
inline constexpr int kDesktopNarrowMinWidth = 700;
inline constexpr int kWideDesktopMinWidth = 1000;
inline constexpr int kCompactShortestSide = 600;

// Width at least 1100, or shorter side at least 600 and width at least 700. A value that is not
// a number fails every test.
bool isWideLayout(double width, double height);
// The desktop layout with room for the folder sidebar.
bool isWideDesktop(double width, double height);
// Shorter side below 600: the smaller header.
bool isCompactLayout(double width, double height);

// The room the phone keeps along the bottom for the composer (H): 176 with the toggle row, else
// 124, plus 68 for the reminder's "why" field and 78 for a reminder suggestion, plus the bottom
// inset. The list's foot padding and the composer's backdrop follow it.
double phoneComposerReserve(bool hasHotbar, bool hasReminderContext, bool hasReminderSuggestion,
                            double bottomInset = 0);
// The height of the shade behind the phone's composer for a reserve of `reserve`.
double composerBackdropHeight(double reserve);

// Editor panes of at least 420 × 320 with gaps of 12, at most three columns and three rows,
// capped at six and never below one.
int paneCapacity(double width, double height);
// What a note row says when no pane is left for a note opened beside the others, for the room
// the editor area would have with the list hidden.
std::string paneCapacityMessage(int capacity);

}  // namespace kestrova::home
