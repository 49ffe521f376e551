#include "features/ai_edits/ai_thought_edit_applier_provider.h"

#include "db/database_provider.h"
#include "features/thought_editor/services/thought_draft_repository.h"
#include "features/thought_editor/services/thought_editor_history_repository.h"
#include "notes/providers/repository_providers.h"

namespace kestrova::ai {

namespace {

// The drafts and the undo history hold the database by reference, so they travel with it.
struct DraftsOverDatabase {
    explicit DraftsOverDatabase(std::shared_ptr<db::AppDatabase> db)
        : database(std::move(db)), drafts(*database), history(*database) {}
    std::shared_ptr<db::AppDatabase> database;
    thought_editor::ThoughtDraftRepository drafts;
    thought_editor::ThoughtEditorHistoryRepository history;
};

}  // namespace

const Provider<std::shared_ptr<AiThoughtEditApplier>> aiThoughtEditApplierProvider(
    [](Ref& ref) {
        auto holder = std::make_shared<DraftsOverDatabase>(ref.watch(databaseProvider));
        std::shared_ptr<thought_editor::ThoughtDraftRepository> drafts(holder, &holder->drafts);
        std::shared_ptr<thought_editor::ThoughtEditorHistoryRepository> history(holder,
                                                                                &holder->history);
        auto ports = applierPortsOver(ref.watch(notes::thoughtsRepositoryProvider),
                                      std::move(drafts), std::move(history));
        // A note edited while closed glows once an editor opens it.
        ports.landedText = ref.watch(aiLandedTextProvider);
        return std::make_shared<AiThoughtEditApplier>(std::move(ports));
    },
    {.name = "aiThoughtEditApplierProvider"});

}  // namespace kestrova::ai
