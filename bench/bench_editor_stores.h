// The stores an editor benchmark opens its notes over: a database file in a folder of its own
// (named after the benchmark and the process), the notes, drafts and history repositories and the
// pending writes, closed and removed again at the end.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/async/manual_timer_source.h"
#include "core/async/run_until_complete.h"
#include "db/creation/schema_creation.h"
#include "features/thought_editor/state/thought_editor_state.h"

namespace kestrova::thought_editor::bench {

struct EditorBenchStores {
    std::filesystem::path dir;
    std::unique_ptr<db::AppDatabase> database;
    std::unique_ptr<notes::ThoughtsRepository> thoughts;
    std::unique_ptr<ThoughtDraftRepository> drafts;
    std::unique_ptr<ThoughtEditorHistoryRepository> history;
    std::unique_ptr<PendingNoteWrites> pending;

    explicit EditorBenchStores(const std::string& name)
        : dir(std::filesystem::temp_directory_path() /
              ("kestrova-bench-" + name + "-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir);
        database = std::make_unique<db::AppDatabase>((dir / "kestrova_db.sqlite").string());
        db::installSchemaCreation(*database);
        thoughts = std::make_unique<notes::ThoughtsRepository>(*database);
        drafts = std::make_unique<ThoughtDraftRepository>(*database);
        history = std::make_unique<ThoughtEditorHistoryRepository>(*database);
        pending = std::make_unique<PendingNoteWrites>();
    }
    ~EditorBenchStores() {
        runUntilComplete(database->close());
        std::filesystem::remove_all(dir);
    }
    EditorBenchStores(const EditorBenchStores&) = delete;
    EditorBenchStores& operator=(const EditorBenchStores&) = delete;

    // The editor's services over these stores, its timers on `timers`.
    ThoughtEditorServices services(std::shared_ptr<ManualTimerSource> timers) const {
        ThoughtEditorServices s;
        s.database = database.get();
        s.thoughts = thoughts.get();
        s.drafts = drafts.get();
        s.history = history.get();
        s.pendingWrites = pending.get();
        s.timers = std::move(timers);
        return s;
    }
};

}  // namespace kestrova::thought_editor::bench
