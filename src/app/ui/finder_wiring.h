// Finding things in the running app: the palette host around the routed pages (Ctrl+P / Ctrl+K
// command palette, Ctrl+O quick open, Ctrl+Shift+F search sheet), the command registry of what
// this build has, and the hand-over of a search jump to the note page that opens.
#pragma once

#include <gtkmm/widget.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/state/provider_container.h"
#include "features/search/sheets/logic/app_commands.h"

namespace kestrova::search {
class PaletteHost;
}

namespace kestrova::thought_editor::view {
class ThoughtEditorPage;
}

namespace kestrova::app {

// What the finders reach of the screens: where a chosen note or folder opens (the home's
// workspace), the screens' own commands and the editor workspace's tab commands. Empty members
// fall back to the note page and leave their commands out.
struct FinderScreenPorts {
    std::function<void(std::int64_t thoughtId, bool newTab)> openThought{};
    std::function<void(std::int64_t riverId)> openRiver{};
    search::ScreenActionPorts screens{};
    std::optional<search::EditorWorkspacePort> workspace{};
};

class FinderWiring {
  public:
    FinderWiring(ProviderContainer& container, Gtk::Widget& routedContent);
    // The palette's "Sync now" (none: the command is left out).
    void setSyncNow(std::function<Task<void>()> syncNow) { syncNow_ = std::move(syncNow); }
    void setScreenPorts(FinderScreenPorts ports) { screens_ = std::move(ports); }
    ~FinderWiring();
    FinderWiring(const FinderWiring&) = delete;
    FinderWiring& operator=(const FinderWiring&) = delete;

    search::PaletteHost& host() { return *host_; }
    void openCommandPalette();
    void openQuickOpen();
    void openSearch();
    // The search sheet as a picker with `hint` in its field: `done` gets the chosen note once the
    // sheet has closed, or none when it was dismissed (or another sheet was open).
    void pickThought(std::string hint, std::function<void(std::optional<std::int64_t>)> done);
    // Quick open in link mode (no folders, `excludedId` left out): `done` gets the chosen note
    // once the sheet has closed, or none when it was dismissed (or another sheet was open).
    void pickThoughtToLink(std::int64_t excludedId,
                           std::function<void(std::optional<std::int64_t>)> done);
    // Lights the match of a search that opened this note, once its text is shown.
    void attachJumps(thought_editor::view::ThoughtEditorPage& page, std::int64_t thoughtId);

  private:
    ProviderContainer& container_;
    std::unique_ptr<search::PaletteHost> host_;
    std::function<Task<void>()> syncNow_;
    FinderScreenPorts screens_;
};

}  // namespace kestrova::app
