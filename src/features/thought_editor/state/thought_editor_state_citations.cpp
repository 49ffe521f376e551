// The companion view's citations: text inserted from the twin editor ends its block with the
// citation's marker, and while a citation is active every block the user types in does too.
#include <algorithm>

#include "document/note_edit_commands.h"
#include "features/thought_editor/state/thought_editor_state.h"

namespace kestrova::thought_editor {
namespace {

// Clears a flag when the scope ends, also when a step throws.
struct FlagScope {
    bool& flag;
    explicit FlagScope(bool& f) : flag(f) { flag = true; }
    // This writes false rather than the earlier value, so a scope nested on the same flag would
    // clear it for the outer one.
    ~FlagScope() { flag = false; }
};

}  // namespace

void ThoughtEditorState::installHandlers(Editor& editor) {
    installNoteEditHandlers(editor);
    editor.prependHandlers({[](Editor&, const EditRequest& request) -> CommandPtr {
        if (const auto* link = dynamic_cast<const LinkCitationMarkerRequest*>(&request)) {
            return std::make_unique<LinkCitationMarkerCommand>(link->nodeId, link->n);
        }
        // Null means the request is not one this handler takes.
        return nullptr;
    }});
}

// Keeps a caret whose extent is already in a text block, and otherwise moves it to the end of the
// last text block. False means the document has no text block, and then nothing changes.
bool ThoughtEditorState::ensureCaretInTextBlock() {
    const auto& doc = editor_->document();
    const auto& selection = editor_->selection();
    if (selection) {
        const BlockPtr block = doc.byId(selection->extent.nodeId);
        if (block && block->isTextBlock()) {
            return true;
        }
    }
    BlockPtr last;
    // There is no early exit, so the last match wins: for text, image, text, image it is the third
    // block.
    for (const auto& block : doc.blocks()) {
        if (block->isTextBlock()) {
            last = block;
        }
    }
    if (!last) {
        return false;
    }
    auto caret = std::make_shared<ChangeSelectionRequest>();
    caret->selection = DocumentSelection::collapsed({last->id, last->text.length()});
    caret->changeType = "placeCaret";
    caret->reason = "userInteraction";
    editor_->execute(caret);
    return true;
}

void ThoughtEditorState::setActiveCitation(std::optional<int> n) {
    if (isDisposed_) {
        return;
    }
    // While a citation is active, text typed from now on carries the twin-session highlight.
    const Attribution highlight = Attribution::twinEditorSessionHighlight();
    auto typingHighlighted = [&] {
        const auto& typing = editor_->typingAttributions();
        return std::find(typing.begin(), typing.end(), highlight) != typing.end();
    };
    // The request is a toggle, so each call first checks the present state. Going from citation 1
    // to 2 switches the highlight off here and on again below; going from 1 to none only switches
    // it off.
    if (activeCitation_ && typingHighlighted()) {
        editor_->toggleTypingAttribution(highlight);
    }
    activeCitation_ = n;
    if (!n) {
        activeCitationNodeId_.reset();
    } else if (!typingHighlighted()) {
        editor_->toggleTypingAttribution(highlight);
    }
}

void ThoughtEditorState::insertAttributedText(std::string text, int n) {
    if (isDisposed_ || text.empty()) {
        return;
    }
    // While this flag is set reapplyActiveCitation() returns at once, so the two edits below don't
    // trigger a marker for the active citation, whose number may differ from n.
    const FlagScope inserting(insertingFromController_);
    if (!ensureCaretInTextBlock()) {
        return;
    }
    auto insert = std::make_shared<InsertTextRequest>();
    // Reading the selection without a check relies on ensureCaretInTextBlock() having returned
    // true.
    insert->position = editor_->selection()->extent;
    insert->text = std::move(text);
    // Carrying a style of its own, the passage is taken as it is, never read as markdown.
    insert->attributions = {Attribution::twinEditorSessionHighlight()};
    editor_->execute(insert);
    // The insertion may have moved the caret, so its block is looked up again, and the marker goes
    // where the caret is now.
    if (!ensureCaretInTextBlock()) {
        return;
    }
    auto link = std::make_shared<LinkCitationMarkerRequest>();
    link->nodeId = editor_->selection()->extent.nodeId;
    link->n = n;
    editor_->execute(link);
}

void ThoughtEditorState::reapplyActiveCitation() {
    if (!activeCitation_ || insertingFromController_ || isDisposed_ || !documentFocused_) {
        return;
    }
    const auto& selection = editor_->selection();
    if (!selection) {
        return;
    }
    const BlockPtr caretBlock = editor_->document().byId(selection->extent.nodeId);
    if (!caretBlock || !caretBlock->isTextBlock()) {
        return;
    }
    // The link requests below are edits too; the flag makes a nested call of this method stop at
    // its first check.
    const FlagScope inserting(insertingFromController_);
    const std::string caretId = caretBlock->id;
    // When the caret moves from block A to block B, A is linked once more and then B. While it
    // stays in A, only the request at the end runs. A block that has since been removed, or is no
    // longer a text block, is skipped.
    if (activeCitationNodeId_ && *activeCitationNodeId_ != caretId) {
        const BlockPtr previous = editor_->document().byId(*activeCitationNodeId_);
        if (previous && previous->isTextBlock()) {
            auto link = std::make_shared<LinkCitationMarkerRequest>();
            link->nodeId = previous->id;
            link->n = *activeCitation_;
            editor_->execute(link);
        }
    }
    activeCitationNodeId_ = caretId;
    auto link = std::make_shared<LinkCitationMarkerRequest>();
    link->nodeId = caretId;
    link->n = *activeCitation_;
    editor_->execute(link);
}

}  // namespace kestrova::thought_editor
