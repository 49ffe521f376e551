// The archive's holders: the archived notes of the selected folder (the notes without a folder
// at the top level), and the app-wide multi-selection of the archive, kept for the app's life.
#pragma once

#include <cstdint>
#include <vector>

#include "core/state/providers.h"
#include "db/gen/thoughts.h"
#include "features/archive/logic/archive_rules.h"

namespace kestrova::archive {

// Newest archive first; notes the vault hides are left out.
extern const StreamProvider<std::vector<db::Thought>> archivedThoughtsProvider;

// Whether the archive shows every folder's notes while a folder is selected (its "All folders"
// switch); a new archive page starts at the selected folder's.
class ArchiveScopeNotifier : public Notifier<bool> {
  public:
    bool build() override { return false; }
    void showAllFolders(bool all) { setState(all); }
};

inline const auto archiveAllFoldersProvider =
    NotifierProvider<ArchiveScopeNotifier>({.name = "archiveAllFoldersProvider"});

class MultiSelectNotifier : public Notifier<MultiSelectState> {
  public:
    MultiSelectState build() override { return {}; }
    void enter() { setState(MultiSelectState{true, {}, std::nullopt}); }
    void exit() { setState(MultiSelectState{}); }
    void toggle(std::int64_t id) { setState(toggleSelection(state(), id)); }
    void selectRange(const std::vector<std::int64_t>& ids, std::int64_t id) {
        setState(archive::selectRange(state(), ids, id));
    }
};

inline const auto multiSelectProvider =
    NotifierProvider<MultiSelectNotifier>({.name = "multiSelectProvider"});

}  // namespace kestrova::archive
