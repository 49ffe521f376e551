// "Apply" and "Apply all" of the pending edits: offers for notes open in an editor go to that
// editor, the others leave the list and are applied one after another; the message that tells
// the result; and the undo that restores the earlier rows of notes nobody changed since. When a
// save fails part-way the offers not yet applied go back into the list, so none is lost.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "features/ai_edits/ai_thought_edit_applier.h"

namespace kestrova::ai {

inline constexpr const char* kUndoSkippedMessage =
    "A note changed after the edit, so it was left as it is.";
inline constexpr int kApplyMessageMillis = 6000;

struct AiApplyAllOutcome {
    bool queued = false;  // nothing was queued: no message
    std::vector<AiThoughtEditApplied> applied{};
    std::vector<std::string> refusals{};
    // A save threw: its text; the offers not yet applied are back in the list.
    std::optional<std::string> saveError{};
    int restored = 0;
};

// Applies the offers with these ids, in order.
Task<AiApplyAllOutcome> applyPendingEdits(std::vector<std::string> ids,
                                          AiThoughtEditProposalNotifier& offers,
                                          const AiMountedThoughtEditors& editors,
                                          AiThoughtEditApplier& applier);

struct AiApplyMessage {
    std::string text;
    bool isError = false;
    bool offersUndo = false;
};
// The messages for an outcome, in the order they are shown (none when nothing was queued).
std::vector<AiApplyMessage> applyAllMessages(const AiApplyAllOutcome& outcome);

// Restores the earlier rows, last applied first; true when some note had changed and was left.
Task<bool> undoAppliedEdits(std::vector<AiThoughtEditApplied> applied,
                            AiThoughtEditApplierPorts ports);

}  // namespace kestrova::ai
