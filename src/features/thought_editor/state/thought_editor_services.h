// What an editor state borrows from the app-wide container: the database and repositories, the
// registry of writes in flight, the timer source, the process-wide editing tracker and mount
// counts, and the few app hooks (toast, corruption recovery). All outlive every editor state.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/timer_source.h"
#include "db/app_database.h"
#include "db/tables/active_thought_editing_tracker.h"
#include "document/serialization_cache.h"
#include "features/thought_editor/services/pending_note_writes.h"
#include "features/thought_editor/services/thought_draft_repository.h"
#include "features/thought_editor/services/thought_editor_history_repository.h"
#include "features/thought_editor/services/thought_editor_scroll_offsets.h"
#include "features/thought_editor/state/active_input_role.h"
#include "features/thought_editor/state/ai_mounted_thought_editors.h"
#include "features/thought_editor/state/festive_words.h"
#include "notes/repositories/media_assets_repository.h"
#include "notes/repositories/thought_activity_repository.h"
#include "notes/repositories/thoughts_repository.h"

namespace kestrova::thought_editor {

struct ThoughtEditorServices {
    db::AppDatabase* database = nullptr;
    notes::ThoughtsRepository* thoughts = nullptr;
    ThoughtDraftRepository* drafts = nullptr;
    ThoughtEditorHistoryRepository* history = nullptr;
    PendingNoteWrites* pendingWrites = nullptr;
    std::shared_ptr<TimerSource> timers;
    // The process-wide ones unless a test gives its own.
    db::ActiveThoughtEditingTracker* tracker = nullptr;
    AiMountedThoughtEditors* mounted = nullptr;
    // Optional: without it removed media stay on disk until the next clean-up.
    notes::MediaAssetsRepository* media = nullptr;
    // The media folder; empty: "media_assets" in the application-support directory.
    std::optional<std::filesystem::path> mediaFolder;
    // Optional: reading time and openings are not recorded without it.
    notes::ThoughtActivityRepository* activity = nullptr;
    // Optional: without it the editor opens every note at the top.
    ThoughtEditorScrollOffsetsNotifier* scrollOffsets = nullptr;
    // Optional: without it the editor never gives way to another one.
    ActiveThoughtEditorInputRole* inputRole = nullptr;
    // The app's toast; nothing by default.
    std::function<void(const std::string& message, bool isError)> showToast;
    // The database recovery flow after a save hit a damaged file; nothing by default.
    std::function<Task<void>()> recoverFromCorruption;
    std::function<DateTime()> clock = &DateTime::now;
    // The festive layer as it is now; without it the layer counts as on, outside every season.
    std::function<EditorFestiveReading()> readFestive;
    // Converts a document to its three stored body forms for a write; empty: on the shared
    // worker pool, so a long note never stalls typing. Tests may convert in place.
    std::function<Task<ThoughtDraftSnapshot>(Document)> convertBodyForms;
};

// The mount counts shared by every editor of the process.
AiMountedThoughtEditors& processMountedThoughtEditors();

}  // namespace kestrova::thought_editor
