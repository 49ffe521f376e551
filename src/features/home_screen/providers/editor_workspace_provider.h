// The app-wide holder of the editor workspace, and the key of the open notes that other views
// watch. The holder is made on first use and lives as long as the container, so the workspace
// outlives any one home screen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/async/task.h"
#include "core/state/providers.h"
#include "features/home_screen/services/editor_workspace_notifier.h"

namespace kestrova::notes {

extern const Provider<std::shared_ptr<home::EditorWorkspaceNotifier>> editorWorkspaceProvider;

// Completes once the editors of a note have settled: after the next frame (an editor that is
// going hands its text over then) and every write of the note still in flight. A note looks
// blank to the database until then.
Task<void> noteEditorsSettled(ProviderContainer& container, std::int64_t thoughtId);

// Follows the holder: the sorted open note ids joined by ",".
class OpenThoughtIdsKeyNotifier : public Notifier<std::string> {
  public:
    std::string build() override;
    void set(std::string key) { setState(std::move(key)); }
};

inline const auto openThoughtIdsKeyStateProvider =
    NotifierProvider<OpenThoughtIdsKeyNotifier>({.name = "openThoughtIdsKeyStateProvider"});

}  // namespace kestrova::notes
