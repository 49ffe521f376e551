/*
 * Builds the one holder of the editor workspace and hands it its ports, closures that look up
 * their services in the container when they are called. Each workspace change the holder reports
 * becomes a new open-ids key, pushed into the key's notifier. The notifier asks the holder itself
 * only for the first value. The closures keep the container by reference, so the holder must not
 * outlive it.
 */
#include "features/home_screen/providers/editor_workspace_provider.h"

#include "core/async/frame.h"
#include "core/log/debug_log.h"
#include "core/prefs/preferences_provider.h"
#include "features/thought_editor/providers/thought_editor_providers.h"
#include "features/thought_editor/services/pending_note_writes.h"
#include "notes/providers/folder_providers.h"
#include "notes/providers/repository_providers.h"

namespace kestrova::notes {

Task<void> noteEditorsSettled(ProviderContainer& container, std::int64_t thoughtId) {
    // The frame comes before the look at the writes: an editor closing now hands over its text
    // during that frame, and an earlier look would miss its write.
    co_await nextFrame();
    if (auto writes = container.read(thought_editor::pendingNoteWritesProvider)) {
        auto waiting = writes->waitFor(thoughtId);
        co_await std::move(waiting);
    }
}

namespace {

std::shared_ptr<home::EditorWorkspaceNotifier> makeHolder(ProviderContainer& container) {
    home::EditorWorkspacePorts ports;
    ports.createBlankNote = [&container]() -> Task<std::int64_t> {
        auto repository = container.read(thoughtsRepositoryProvider);
        NewThoughtFields fields;
        // Read at call time, so the note lands in the folder selected at that moment, or in none.
        fields.riverId = container.read(selectedRiverIdProvider);
        auto creating = repository->create("", fields);
        co_return co_await std::move(creating);
    };
    ports.isBlankThought = [&container](std::int64_t id) -> Task<bool> {
        auto repository = container.read(thoughtsRepositoryProvider);
        auto checking = repository->isBlankThought(id);
        co_return co_await std::move(checking);
    };
    ports.waitForEditorsSettled = [&container](std::int64_t id) {
        return noteEditorsSettled(container, id);
    };
    ports.deleteThought = [&container](std::int64_t id) -> Task<void> {
        auto repository = container.read(thoughtsRepositoryProvider);
        auto deleting = repository->deleteThought(id);
        co_await std::move(deleting);
    };
    std::shared_ptr<PreferencesStore> prefs;
    // A failing preferences read leaves `prefs` null and the workspace is still built.
    try {
        prefs = container.read(preferencesStoreProvider);
    } catch (const std::exception& e) {
        debugLog(std::string("Editor workspace without stored state: ") + e.what());
    }
    auto holder =
        std::make_shared<home::EditorWorkspaceNotifier>(std::move(prefs), std::move(ports));
    // Set after construction, so the starting state is not reported here; build() below supplies
    // it.
    holder->setObserver([&container](const home::EditorWorkspace& workspace) {
        container.notifier(openThoughtIdsKeyStateProvider)->set(home::openThoughtIdsKey(workspace));
    });
    return holder;
}

}  // namespace

const Provider<std::shared_ptr<home::EditorWorkspaceNotifier>> editorWorkspaceProvider(
    [](Ref& ref) { return makeHolder(ref.container()); }, {.name = "editorWorkspaceProvider"});

std::string OpenThoughtIdsKeyNotifier::build() {
    // Read, not watched: later values arrive through set().
    return home::openThoughtIdsKey(ref().read(editorWorkspaceProvider)->state());
}

}  // namespace kestrova::notes
