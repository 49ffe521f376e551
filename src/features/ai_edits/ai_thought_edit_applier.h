// Applies an AI edit offer to a stored note: checks that the note still exists and has no unsaved
// editor text, applies the operation to the note's document (append, insert after, replace) at the
// block its anchor names, saves the note, and records the new text as landed. Every refusal is a
// reason text for the user; nothing is thrown for a note that cannot take the change.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/async/task.h"
#include "db/gen/thoughts.h"
#include "db/tables/thoughts.h"
#include "document/document.h"
#include "features/ai/chat/providers/ai_landed_text.h"
#include "features/ai/chat/providers/ai_thought_edit_offers.h"

namespace kestrova::notes {
class ThoughtsRepository;
}
namespace kestrova::thought_editor {
class ThoughtDraftRepository;
class ThoughtEditorHistoryRepository;
}  // namespace kestrova::thought_editor

namespace kestrova::ai {

// The refusals of the data layer, and those of an operation that no longer fits the note.
inline constexpr const char* kEditNoteGone = db::kAiEditNoteMissing;
inline constexpr const char* kEditUnsavedChanges = db::kAiEditNoteHasDraft;
inline constexpr const char* kEditEmpty = "That change was empty, so nothing was applied.";
inline constexpr const char* kEditAnchorMissing =
    "That part of the note has changed, so the edit was not applied.";
inline constexpr const char* kEditAnchorAmbiguous =
    "The edit matched more than one place, so it was not applied.";

// The note as stored before the edit and as saved, or the reason shown to the user (the data
// layer's outcome types).
using AiThoughtEditApplied = db::AiThoughtEditApplied;
using AiThoughtEditRefused = db::AiThoughtEditRefused;
using AiThoughtEditResult = db::AiThoughtEditApplyResult;

// What the applier reads and writes; the app binds the notes repository and the editor drafts.
struct AiThoughtEditApplierPorts {
    std::function<Task<std::optional<db::Thought>>(std::int64_t)> getThought;
    // Saves title and body forms; throws when the save fails.
    std::function<Task<db::Thought>(db::Thought)> updateThought;
    // Whether the note's editor draft holds unsaved text.
    std::function<Task<bool>(std::int64_t)> hasUnsavedDraft;
    std::shared_ptr<AiLandedText> landedText;
    // Records a change written to a stored note as one step of its undo history (the editor's
    // Undo then takes back one change at a time); none: the history is left alone.
    std::function<Task<void>(db::Thought before, db::Thought after)> recordHistory;
    std::function<DateTime()> clock = [] { return DateTime::now(); };
};
// The repository's reads and saves (the draft check is left to the caller).
AiThoughtEditApplierPorts applierPortsOver(notes::ThoughtsRepository& repository);
// The same, with the editor drafts (a dirty draft refuses the edit) and the notes' undo
// history (each applied change is one step of it).
AiThoughtEditApplierPorts applierPortsOver(
    std::shared_ptr<notes::ThoughtsRepository> repository,
    std::shared_ptr<thought_editor::ThoughtDraftRepository> drafts,
    std::shared_ptr<thought_editor::ThoughtEditorHistoryRepository> history = nullptr);

// The operation on a document: none on success, else the refusal reason.
std::optional<std::string> applyEditToDocument(thought_editor::Document& document,
                                               AiThoughtEditOperation operation,
                                               const std::string& anchor,
                                               const std::string& newText);

class AiThoughtEditApplier {
  public:
    explicit AiThoughtEditApplier(AiThoughtEditApplierPorts ports) : ports_(std::move(ports)) {}
    Task<AiThoughtEditResult> apply(AiThoughtEditOffer proposal);
    const AiThoughtEditApplierPorts& ports() const { return ports_; }

  private:
    AiThoughtEditApplierPorts ports_;
};

}  // namespace kestrova::ai
