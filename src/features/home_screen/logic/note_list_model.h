// The home note list as a flat sequence of entries: the inline folder tree of the view (folders
// with their open sub-folders and notes, "Show more" and "Empty folder" rows), then the view's own
// notes under section headers, pinned first. Pure: the list view draws the entries; nothing here
// reads the database or the widgets.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/time/date_time.h"
#include "db/gen/rivers.h"
#include "db/gen/thoughts.h"
#include "design/color.h"
#include "features/home_screen/providers/note_list_providers.h"

namespace kestrova::home {

enum class NoteListEntryKind { sectionHeader, folder, folderHint, folderMore, thought };

// Indent levels drawn at most; deeper rows indent as the sixth level.
inline constexpr int kMaxGuideLevels = 6;
// Notes of an open folder shown on the desktop list before "Show more".
inline constexpr int kOpenFolderLimit = 5;

struct NoteListEntry {
    NoteListEntryKind kind = NoteListEntryKind::thought;
    // Colours of the enclosing open folders, outermost first (empty for the view's own rows).
    std::vector<design::Argb> guideColors;
    std::string label;                     // section header text
    const db::River* river = nullptr;      // folder rows
    const db::Thought* thought = nullptr;  // note rows
    std::optional<std::int64_t> riverId;   // the folder of a folder/hint/more row; the folder a
                                           // note row is listed under (none: Home)
    bool isExpanded = false;
    bool hasChildren = false;
    int hiddenCount = 0;
    bool showingAll = false;
    // An empty folder's hint in its Halloween form ("Nothing here… or is there?", a cobweb).
    bool haunted = false;
};

struct NoteListInput {
    const std::vector<db::Thought>* notes = nullptr;  // the view's notes, in query order
    const std::vector<db::River>* folders = nullptr;  // none while loading or failed
    std::optional<std::int64_t> selectedRiverId;      // none: Home
    std::set<std::int64_t> expanded;
    const notes::ExpandedRiverThoughts* expandedThoughts = nullptr;
    bool sidebarShown = false;
    bool phoneSized = false;
    bool desktopList = true;
    std::set<std::int64_t> showAll;         // open folders listed in full
    std::set<std::int64_t> paneThoughtIds;  // notes shown by an editor pane
    bool halloween = false;                 // the peak of Halloween: the haunted empty hint
    DateTime now;
};

struct NoteListModel {
    std::vector<NoteListEntry> entries;
    // Note rows in list order (the order Shift-click ranges over).
    std::vector<std::int64_t> visibleThoughtIds;
};

NoteListModel composeNoteList(const NoteListInput& input);

// "Show 3 more notes" / "Show 1 more note" / "Show less": the control's accessible label.
std::string showMoreAccessibleLabel(int hiddenCount, bool showingAll);

}  // namespace kestrova::home
