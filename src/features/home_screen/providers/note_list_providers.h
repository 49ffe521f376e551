// The note holders of the home screen and its neighbours: the notes of the selected and the
// expanded folders, the ids of live notes, one note by id (hidden while the vault hides it), the
// labels of open tabs, of any list of ids and of the recently opened notes, and the context
// card's facts, backlinks and linked notes. The editor workspace reaches them through the open
// notes key and the tab-closing port below, which default to "nothing open".
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/state/providers.h"
#include "db/app_database.h"
#include "features/home_screen/providers/context_card_data.h"
#include "features/home_screen/providers/editor_workspace_provider.h"
#include "notes/providers/thought_labels.h"

namespace kestrova::notes {

// The ids of every note open in any tab of any pane, without repeats, ascending, joined by ",".
inline const auto openThoughtIdsKeyProvider =
    Provider<std::string>([](Ref& ref) { return ref.watch(openThoughtIdsKeyStateProvider); },
                          {.name = "openThoughtIdsKeyProvider"});

struct EditorWorkspacePort {
    // Closes every tab of these notes in every pane and forgets them as recently closed.
    std::function<void(const std::set<std::int64_t>&)> closeTabsForThoughts;
};
inline const auto editorWorkspacePortProvider = Provider<EditorWorkspacePort>(
    [](Ref& ref) {
        auto holder = ref.watch(editorWorkspaceProvider);
        return EditorWorkspacePort{[holder](const std::set<std::int64_t>& ids) {
            holder->closeTabsForThoughts(std::vector<std::int64_t>(ids.begin(), ids.end()));
        }};
    },
    {.name = "editorWorkspacePortProvider"});

struct ExpandedRiverThoughts {
    std::vector<std::int64_t> riverIds;                                // ascending
    std::map<std::int64_t, std::vector<db::Thought>> thoughtsByRiver;  // query order kept
    friend bool operator==(const ExpandedRiverThoughts&, const ExpandedRiverThoughts&) = default;
};

// The notes of the selected folder (or Home) as list rows. Shared, so the home list holds the
// holder's value itself rather than a second copy of ten thousand notes.
using SharedThoughts = std::shared_ptr<const std::vector<db::Thought>>;
// A value of the list: its notes and how many the whole list has. The app's first list starts
// with its first screenful alone (read in one statement, `kFirstScreenRows` rows) so it draws
// before the rest is read; every later value is the whole list.
struct ListedThoughts {
    SharedThoughts notes;
    std::size_t total = 0;
    // Set when this value is the one before with only these notes' rows changed (same notes, same
    // order): a save of a note refreshes that row alone.
    std::vector<std::int64_t> patchedIds;
    bool complete() const { return notes == nullptr || notes->size() >= total; }
    friend bool operator==(const ListedThoughts&, const ListedThoughts&) = default;
};
inline constexpr std::int64_t kFirstScreenRows = 64;
extern const StreamProvider<ListedThoughts> activeThoughtsProvider;
// Whether the next build of activeThoughtsProvider is the container's first: only the first list
// of a start reads its first screenful apart (a later build keeps the whole list it replaces).
struct FirstListTurn {
    bool taken = false;
};
extern const Provider<std::shared_ptr<FirstListTurn>> firstListTurnProvider;
extern const StreamProvider<ExpandedRiverThoughts> expandedRiverThoughtsProvider;
// The ids of the notes that are not deleted, ascending.
extern const StreamProvider<std::vector<std::int64_t>> activeThoughtIdsProvider;
// One note's row as stored (none while the vault hides it); dropped once nothing listens.
extern const Family<StreamProvider<std::optional<db::Thought>>, std::int64_t> thoughtByIdProvider;
// The same row without its long texts (ThoughtsRepository::watchThoughtHeadById), for labels.
extern const Family<StreamProvider<std::optional<db::Thought>>, std::int64_t>
    thoughtHeadByIdProvider;

extern const StreamProvider<ThoughtLabelMap> editorTabLabelsProvider;
extern const Family<StreamProvider<ThoughtLabelMap>, std::string> thoughtLabelsByIdsProvider;
extern const StreamProvider<std::vector<RecentThought>> recentlyOpenedThoughtsProvider;

extern const Family<StreamProvider<NoteCardFacts>, std::int64_t> noteCardFactsProvider;
// Which notes link to which, kept current by the database's writes (one per database).
extern const Provider<std::shared_ptr<NoteLinkIndex>> noteLinkIndexProvider;
extern const Family<FutureProvider<std::vector<ConnectionEntry>>, std::int64_t>
    noteBacklinksProvider;
extern const Family<FutureProvider<std::vector<ConnectionEntry>>, std::int64_t>
    noteLinkedNotesProvider;

}  // namespace kestrova::notes
