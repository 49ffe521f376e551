/*
 * Turns a key press into an edit in three steps: caretContextFor snapshots the block under the
 * caret, resolveKeyAction picks an action from that snapshot without touching the document, and
 * performKeyAction runs it on the editor. The snapshot goes stale with the first edit, so it has
 * to be taken anew for each key. Within a batch, requests that follow a deletion use atCaret
 * instead of a position from the snapshot. The order of the tests in enter and backspace decides
 * which rule wins.
 */
#include "document/key_actions.h"

#include "document/block_edit_requests.h"

namespace kestrova::thought_editor {

namespace {

// `fill` runs before this returns, so the lambdas may capture the caller's locals by reference.
template <typename R, typename F>
RequestPtr make(F fill) {
    auto r = std::make_shared<R>();
    fill(*r);
    return r;
}

SendRequests send(std::vector<RequestPtr> requests) {
    return SendRequests{std::move(requests)};
}

RequestPtr toParagraph(const std::string& id) {
    // Sets only the node id; the target type is whatever the request defaults to.
    return make<ChangeBlockTypeRequest>([&](ChangeBlockTypeRequest& r) { r.nodeId = id; });
}

const std::string& caretNode(const CaretContext& c) {
    // The extent is the moving end of the selection. The reference lives only as long as the
    // context.
    return c.selection.extent.nodeId;
}

std::optional<KeyAction> enter(const CaretContext& c, bool shift) {
    if (!c.selectionCollapsed) {
        RequestPtr second;
        if (shift) {
            second = make<InsertSoftLineBreakRequest>(
                [](InsertSoftLineBreakRequest& r) { r.atCaret = true; });
        } else {
            second = make<SplitBlockRequest>([](SplitBlockRequest& r) { r.atCaret = true; });
        }
        // Deletion comes first in the batch, and the second request works at the caret because the
        // snapshot's extent may lie in the deleted text.
        return send({std::make_shared<DeleteSelectionRequest>(), second});
    }
    const DocumentPosition at = c.selection.extent;
    // In code, Enter adds a line unless the caret stands at the end of text that ends in a line
    // feed. With "a" and the caret at 1 it adds one; with "a\n" and the caret at 2 it falls
    // through to leave the block.
    if (shift || (c.insideCode && !(c.atEnd && c.textLength > 0 && c.endsWithLineFeed))) {
        // Code keeps its lines in one block.
        if (!c.isTextBlock) {
            return LetTextViewHandle{};
        }
        return send({make<InsertSoftLineBreakRequest>(
            [&](InsertSoftLineBreakRequest& r) { r.position = at; })});
    }
    if (c.insideCode) {
        // Enter on an empty last line leaves the code block.
        return send({make<DeleteContentRequest>([&](DeleteContentRequest& r) {
                         r.start = {at.nodeId, at.offset - 1};
                         r.end = at;
                     }),
                     make<SplitBlockRequest>([](SplitBlockRequest& r) { r.atCaret = true; })});
    }
    // An empty item at indent 2 takes three Enters to become a paragraph: two outdents, then the
    // type change.
    if (c.textLength == 0 && (c.insideTask || c.insideList)) {
        // An empty item ends the list: one level out, then back to a paragraph.
        if (c.indent > 0) {
            return send({make<OutdentBlockRequest>(
                [&](OutdentBlockRequest& r) { r.nodeId = caretNode(c); })});
        }
        return send({toParagraph(caretNode(c))});
    }
    if (c.textLength == 0 && c.blockType == "blockquote") {
        return send({toParagraph(caretNode(c))});
    }
    return send({make<SplitBlockRequest>([&](SplitBlockRequest& r) { r.position = at; })});
}

// At the start of a block each press undoes one layer: indent first, then the list, task or
// paragraph style, and last the border with the block above.
std::optional<KeyAction> backspace(const CaretContext& c, const KeyChord& k) {
    if (!c.selectionCollapsed) {
        if (k.shift) {
            return LetTextViewHandle{};
        }
        return send({std::make_shared<DeleteSelectionRequest>()});
    }
    // Away from the start, Backspace removes a character, which is the view's work.
    if (!c.isTextBlock || !c.atStart) {
        return LetTextViewHandle{};
    }
    if ((c.insideTask || c.insideList) && c.indent > 0) {
        return send(
            {make<OutdentBlockRequest>([&](OutdentBlockRequest& r) { r.nodeId = caretNode(c); })});
    }
    if (c.insideTask || c.insideList ||
        (c.blockKind == BlockKind::Paragraph && c.blockType != "paragraph" &&
         !c.blockType.empty())) {
        // A styled line first becomes plain; the next Backspace joins it to the line above.
        return send({toParagraph(caretNode(c))});
    }
    // Tested after the style rules, so a styled first block can still become plain; only the merge
    // has nothing to join.
    if (c.firstBlock) {
        return LetTextViewHandle{};
    }
    return send(
        {make<MergeBackwardRequest>([&](MergeBackwardRequest& r) { r.nodeId = caretNode(c); })});
}

// Unlike Backspace, this leaves indent and style alone: at the end of the text it goes straight to
// the merge.
std::optional<KeyAction> del(const CaretContext& c, const KeyChord& k) {
    if (!c.selectionCollapsed) {
        if (k.shift) {
            return LetTextViewHandle{};
        }
        return send({std::make_shared<DeleteSelectionRequest>()});
    }
    if (!c.isTextBlock || !c.atEnd) {
        return LetTextViewHandle{};
    }
    return send(
        {make<MergeForwardRequest>([&](MergeForwardRequest& r) { r.nodeId = caretNode(c); })});
}

// Shift or Caps Lock may deliver 'Z' where the tables below expect 'z'. Only ASCII letters are
// mapped.
unsigned lower(unsigned keyval) {
    return keyval >= 'A' && keyval <= 'Z' ? keyval + ('a' - 'A') : keyval;
}

std::optional<KeyAction> shortcut(const KeyChord& k) {
    const unsigned key = lower(k.keyval);
    if (!k.shift) {
        switch (key) {
            case 'b':
                // The false in these commands means the key counts as handled even when the
                // command changes nothing.
                return RunFormatCommand{FormatCommand::inlineStyle(Attribution::bold()), false};
            case 'i':
                return RunFormatCommand{FormatCommand::inlineStyle(Attribution::italics()), false};
            case 'l':
                return RunFormatCommand{FormatCommand::of(FormatCommand::Kind::ToggleTask), false};
            case 'z':
                return RunHistory{false};
            case 'y':
                return RunHistory{true};
            default:
                break;
        }
        if (key >= '1' && key <= '6') {
            // The digit's character value becomes the level: '3' - '0' is 3.
            return RunFormatCommand{FormatCommand::heading(static_cast<int>(key - '0')), false};
        }
        return std::nullopt;
    }
    if (key == 'x') {
        return RunFormatCommand{FormatCommand::inlineStyle(Attribution::strikethrough()), false};
    }
    if (key == 'z') {
        return RunHistory{true};
    }
    // With Shift held only x and z are bound, so Ctrl+Shift+B goes on as an ordinary key.
    return std::nullopt;
}

}  // namespace

CaretContext caretContextFor(const Document& document, const DocumentSelection& selection,
                             bool composing) {
    CaretContext c;
    c.selection = selection;
    c.selectionCollapsed = selection.isCollapsed();
    c.composing = composing;
    c.offset = selection.extent.offset;
    const auto i = document.indexOf(selection.extent.nodeId);
    if (!i) {
        // An unknown node leaves atStart and atEnd false as well, so with a collapsed selection
        // Backspace and Delete go to the text view.
        c.isTextBlock = false;
        return c;
    }
    const auto& b = document.at(*i);
    c.firstBlock = *i == 0;
    c.blockKind = b->kind;
    c.blockType = b->kind == BlockKind::Paragraph ? b->blockType() : std::string();
    c.indent = b->indent;
    c.isTextBlock = b->isTextBlock();
    c.insideCode = b->isCodeBlock();
    c.insideTask = b->kind == BlockKind::Task;
    c.insideList = b->kind == BlockKind::ListItem;
    // A block without text counts as one unit long: offset 0 is before it and 1 after it. It is
    // thus not taken for an empty block.
    c.textLength = c.isTextBlock ? b->text.length() : 1;
    c.atStart = c.offset == 0;
    // An offset beyond the text also counts as the end.
    c.atEnd = c.offset >= c.textLength;
    c.endsWithLineFeed = c.isTextBlock && !b->text.empty() && b->text.text.back() == u'\n';
    return c;
}

std::optional<KeyAction> resolveKeyAction(const KeyChord& k, const CaretContext& c) {
    if (c.composing) {
        // The input method owns every key until it commits.
        return LetTextViewHandle{};
    }
    const bool command = k.ctrl || k.meta;
    // Ctrl with Alt is no command here; it drops to the Alt test below and is passed on.
    if (command && !k.alt) {
        return shortcut(k);
    }
    if (k.alt) {
        return std::nullopt;
    }
    switch (k.keyval) {
        case keys::kReturn:
        case keys::kKpEnter:
            return enter(c, k.shift);
        case keys::kBackSpace:
            return backspace(c, k);
        case keys::kDelete:
        case keys::kKpDelete:
            return del(c, k);
        case keys::kTab:
        case keys::kIsoLeftTab: {
            // Either sign is enough, since the left-tab key value already implies Shift.
            const bool out = k.shift || k.keyval == keys::kIsoLeftTab;
            if (!out && c.insideCode && c.selectionCollapsed && c.isTextBlock) {
                // In code a Tab is a character of the line, typed at the caret; indenting the
                // whole block moved every line and left the one typed on as it was.
                return send({make<InsertTextRequest>([&](InsertTextRequest& r) {
                    r.position = c.selection.extent;
                    r.text = "\t";
                })});
            }
            return RunFormatCommand{
                FormatCommand::of(out ? FormatCommand::Kind::Outdent : FormatCommand::Kind::Indent),
                true};
        }
        default:
            return std::nullopt;
    }
}

bool performKeyAction(Editor& editor, const KeyAction& action) {
    if (const auto* s = std::get_if<SendRequests>(&action)) {
        editor.execute(s->requests);
        return true;
    }
    if (const auto* f = std::get_if<RunFormatCommand>(&action)) {
        // False only when nothing was done and the flag is set: Tab on a block that cannot indent
        // passes on, while Ctrl+B without effect is still consumed.
        return applyFormatCommand(editor, f->command) || !f->passOnWhenNothing;
    }
    if (const auto* h = std::get_if<RunHistory>(&action)) {
        h->redo ? editor.redo() : editor.undo();
        // Handled even when there was no step to undo or redo, so the view does not see the key.
        return true;
    }
    return false;
}

}  // namespace kestrova::thought_editor
