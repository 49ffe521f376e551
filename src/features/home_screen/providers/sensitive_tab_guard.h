// Hiding sensitive notes also takes effect on what is already open: no editor tab may keep
// showing a sensitive note and the home screen may not stay inside a sensitive folder. Also the
// first-sync state behind the home screen's downloading-notes card.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "db/app_database.h"
#include "features/home_screen/logic/first_sync_state.h"
#include "notes/sensitive/sensitive_access.h"

namespace kestrova::notes {

// The open notes among `count` bound ids that are sensitive (own flag or folder scope,
// whatever their other state): the watched query behind hiddenOpenTabNoteIdsProvider.
std::string hiddenOpenNoteIdsSql(std::size_t count);

// The selected folder when sensitive notes are hidden and it lies in the sensitive scope;
// nullopt while the scope is not loaded yet.
std::optional<std::int64_t> hiddenSelectedRiverId(
    const sensitive::SensitiveAccess& access, std::optional<std::int64_t> selectedRiverId,
    const std::optional<std::set<std::int64_t>>& sensitiveRiverIds);

// One first-sync state for the card and the home's setup sequence.
using FirstSyncHold = home::FirstSyncHold;
using FirstSyncState = home::FirstSyncState;

// A value that may still be loading or have failed.
template <typename T>
struct Loadable {
    std::optional<T> value;
    bool failed = false;
    bool loading() const { return !value && !failed; }
};

bool isDownloadingNotes(bool signedIn, const Loadable<bool>& cloudSyncEnabled,
                        const Loadable<bool>& hasCompletedInitialSync);

// The hold after the card's sync run: none when a pass ran, else paused when an encryption
// password is stored (an error asking counts as stored), else needsPassword.
FirstSyncState firstSyncStateAfterCardRun(bool passRan, const Loadable<bool>& hasPassword);

}  // namespace kestrova::notes
