// The app-wide holder of the editor workspace, and the key of the open notes that other views
// watch. The holder is made on first use and lives as long as the container, so the workspace
// outlives any one home screen.
#pragma once

#include <memory>
#include <string>

#include "core/state/providers.h"
#include "features/home_screen/services/editor_workspace_notifier.h"

namespace kestrova::notes {

extern const Provider<std::shared_ptr<home::EditorWorkspaceNotifier>> editorWorkspaceProvider;

// Follows the holder: the sorted open note ids joined by ",".
class OpenThoughtIdsKeyNotifier : public Notifier<std::string> {
  public:
    std::string build() override;
    void set(std::string key) { setState(std::move(key)); }
};

inline const auto openThoughtIdsKeyStateProvider =
    NotifierProvider<OpenThoughtIdsKeyNotifier>({.name = "openThoughtIdsKeyStateProvider"});

}  // namespace kestrova::notes
