// The one holder of the editor workspace: every change goes through apply(), which stores and
// announces only a result that differs by value, and writes it to the preferences store. It also
// keeps the recently closed notes, makes blank notes for new tabs and deletes them again when
// their tab closes while they are still empty.
//
// The preferences store serves reads from memory, so the stored workspace is read when the holder
// is made and no change can come before the load.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "core/async/task.h"
#include "features/home_screen/logic/editor_workspace.h"
#include "features/home_screen/logic/recently_closed_notes.h"

namespace kestrova {
class PreferencesStore;
}

namespace kestrova::home {

inline constexpr const char* kEditorWorkspaceKey = "home_editor_workspace_v1";
inline constexpr const char* kLegacyOpenSelectionKey = "home_open_thought_selection_v1";

// What the holder needs of the notes and the screen; tests give fakes.
struct EditorWorkspacePorts {
    std::function<Task<std::int64_t>()> createBlankNote;
    std::function<Task<bool>(std::int64_t)> isBlankThought;
    std::function<Task<void>(std::int64_t)> deleteThought;
    // Completes when the editors have settled: after the next frame and the note's pending saves.
    std::function<Task<void>(std::int64_t)> waitForEditorsSettled;
    // Ids of notes that are not deleted; none while still loading.
    std::function<std::optional<std::set<std::int64_t>>()> activeThoughtIds;
};

class EditorWorkspaceNotifier {
  public:
    using Listener = std::function<void(const EditorWorkspace&)>;

    // `prefs` may be null (nothing is read or written).
    EditorWorkspaceNotifier(std::shared_ptr<PreferencesStore> prefs, EditorWorkspacePorts ports);
    ~EditorWorkspaceNotifier();
    EditorWorkspaceNotifier(const EditorWorkspaceNotifier&) = delete;
    EditorWorkspaceNotifier& operator=(const EditorWorkspaceNotifier&) = delete;

    const EditorWorkspace& state() const { return state_; }
    const RecentlyClosedNotes& recentlyClosed() const { return recentlyClosed_; }
    std::optional<std::int64_t> autofocusThoughtId() const { return autofocusThoughtId_; }
    void clearAutofocus() { autofocusThoughtId_.reset(); }

    // Runs after every stored change (workspace or recently closed list). The view that shows
    // the workspace sets it (the last one set is called) and takes it off with the handle as it
    // goes: a new home can be built before the old one goes, and the old one leaving must not
    // silence the new one (its tabs stayed, unsynced, while the pane showed another note).
    std::uint64_t setListener(Listener listener);
    void removeListener(std::uint64_t handle);
    // A second, app-wide watcher (the open-notes key other views watch).
    void setObserver(Listener observer) { observer_ = std::move(observer); }

    void apply(const std::function<EditorWorkspace(const EditorWorkspace&)>& transform);
    void closeTab(std::int64_t paneId, std::int64_t tabId);
    void closeActiveTab();
    // The new note's id, or none when it could not be made.
    Task<std::optional<std::int64_t>> openBlankNote(std::optional<std::int64_t> paneId = {});
    bool reopenClosedTab();
    void reopenClosedNote(std::int64_t thoughtId);
    // How many panes fit the editor area now (1 to 6); the view that shows the workspace keeps
    // it current.
    void setPaneLimit(int limit) { paneLimit_ = limit; }
    int paneLimit() const { return paneLimit_; }
    // A note asked for in a new pane (a link clicked with Control held): beside the others when
    // one more pane fits, else as a tab (its own when it is open).
    void openInNewPane(std::int64_t thoughtId);
    void closeTabsForThoughts(const std::vector<std::int64_t>& thoughtIds);
    void forgetWorkspace();

    bool isBlankNote(std::int64_t thoughtId) const { return blankNotes_.contains(thoughtId); }

  private:
    void hydrate();
    void persist();
    void notify();
    void discardAbandonedBlankNotes();
    Task<void> discardBlankNote(std::int64_t thoughtId);
    Task<void> dropClosedNoteIfBlank(std::int64_t thoughtId);

    std::shared_ptr<PreferencesStore> prefs_;
    EditorWorkspacePorts ports_;
    EditorWorkspace state_;
    RecentlyClosedNotes recentlyClosed_;
    std::set<std::int64_t> blankNotes_;
    std::optional<std::int64_t> autofocusThoughtId_;
    int paneLimit_ = 1;
    Listener listener_;
    std::uint64_t listenerHandle_ = 0;
    Listener observer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrova::home
