// The editor's stores as holders of the app-wide container, each built over the current database
// (rebuilt when it is reopened), the watched rows an editor loads from, and the assembly of the
// services an editor state borrows.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "core/state/providers.h"
#include "features/thought_editor/services/pending_note_writes.h"
#include "features/thought_editor/services/thought_draft_repository.h"
#include "features/thought_editor/services/thought_editor_history_repository.h"
#include "features/thought_editor/services/thought_editor_scroll_offsets.h"
#include "features/thought_editor/state/active_input_role.h"
#include "features/thought_editor/state/thought_editor_services.h"
#include "features/thought_editor/sync_port/editor_sync_port.h"

namespace kestrova::thought_editor {

extern const Provider<std::shared_ptr<ThoughtDraftRepository>> thoughtDraftsRepositoryProvider;
extern const Provider<std::shared_ptr<ThoughtEditorHistoryRepository>>
    thoughtEditorHistoryRepositoryProvider;
// Lives as long as the container: saves handed over by closed editors are waited for here.
extern const Provider<std::shared_ptr<PendingNoteWrites>> pendingNoteWritesProvider;
// One per process: the stored offsets load in the background when it is first read.
extern const Provider<std::shared_ptr<ThoughtEditorScrollOffsetsNotifier>>
    thoughtEditorScrollOffsetsProvider;
extern const Provider<std::shared_ptr<ActiveThoughtEditorInputRole>>
    activeThoughtEditorInputRoleProvider;
// The editor port the sync import is built with (the process-wide editing tracker).
extern const Provider<std::shared_ptr<cloud_sync::SyncEditorPort>> syncEditorPortProvider;
extern const Family<StreamProvider<std::optional<db::ThoughtDraft>>, std::int64_t>
    thoughtDraftByIdProvider;
// The note with its dirty draft applied; none when the note does not exist.
extern const Family<StreamProvider<std::optional<db::Thought>>, std::int64_t>
    effectiveThoughtByIdProvider;

// What an editor state borrows, read once from the container (timers: the main loop).
ThoughtEditorServices readThoughtEditorServices(ProviderContainer& container);

}  // namespace kestrova::thought_editor
