// The guard that closes the tabs of notes that went while open: deleted (in this window, another
// one or by sync) or archived away after they were opened. (Tabs of notes without a row close at
// start, see the home screen.) The home screen watches
// goneTabGuardProvider once; from then on no pane keeps an editor on a note no list shows, so no
// keystroke reaches such a row.
#pragma once

#include <cstdint>
#include <map>
#include <set>

#include "core/state/providers.h"

namespace kestrova::notes {

// Whether each open note is still live: deleted or archived.
struct OpenNoteState {
    bool deleted = false;
    bool archived = false;
    friend bool operator==(const OpenNoteState&, const OpenNoteState&) = default;
};
using OpenNoteStates = std::map<std::int64_t, OpenNoteState>;

// The open notes' states (those with a row), re-read after every write to the notes.
extern const StreamProvider<OpenNoteStates> openTabNoteStatesProvider;

// The notes whose tabs close now: deleted ones, and archived ones that were seen live before
// (an archived note opened on purpose stays). `seenLive` is updated with what `next` shows.
std::set<std::int64_t> goneOpenNotes(const OpenNoteStates& next, std::set<std::int64_t>& seenLive);

// Building it installs the guard's listener; it lives as long as the container.
extern const Provider<bool> goneTabGuardProvider;

}  // namespace kestrova::notes
