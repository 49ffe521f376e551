// The recent notes drawer's rules: its width for a window, and what its body shows for the state
// of the recently opened notes.
#pragma once

namespace kestrova::home {

// The window width × 0.84, at most 360.
int recentNotesDrawerWidth(int windowWidth);

enum class RecentNotesBody { nothing, list, empty, failed };

// Loading shows nothing (a reload keeps the list it has); a failure shows its message even
// when an older list is known.
RecentNotesBody recentNotesBody(bool failed, bool hasValue, bool empty);

inline constexpr const char* kRecentNotesEmptyText = "Notes you open will show up here.";
inline constexpr const char* kRecentNotesFailedText = "Recent notes could not load.";

}  // namespace kestrova::home
