/*
 * Turns edit requests into commands and carries those commands out on the note's document. A
 * handler recognises its request by dynamic_cast and returns a command, or nullptr to decline.
 * Pasted text takes one path: its line endings are normalized, it is read into blocks, a selected
 * range is deleted, and PasteStructuredContentCommand puts the blocks in. Changes to a single
 * block go in as an altered copy through context.replaceNode, so a block the document already
 * holds is not written to.
 */
#include "document/note_edit_commands.h"

#include "core/text/utf.h"
#include "document/block_edit_requests.h"
#include "document/conversions.h"
#include "document/markdown_extensions.h"

namespace kestrova::thought_editor {

namespace {

// An offset equal to the length is valid, being the caret after the last character: in "abc"
// offsets 0 to 3 pass and 4 fails. An id that is not in the document gives false.
bool isTextPosition(const Document& doc, const DocumentPosition& p) {
    auto b = doc.byId(p.nodeId);
    return b && b->isTextBlock() && p.offset <= b->text.length();
}

bool isCodeAt(const Document& doc, const std::string& nodeId) {
    auto b = doc.byId(nodeId);
    return b && b->isCodeBlock();
}

// (a) before or equal to (b) in document order.
bool notAfter(const Document& doc, const DocumentPosition& a, const DocumentPosition& b) {
    // Both ids must be in the document, since the lookups are read without a check.
    // MoveEditorTextCommand makes sure of that with isTextPosition before it asks.
    const auto ia = *doc.indexOf(a.nodeId);
    const auto ib = *doc.indexOf(b.nodeId);
    return ia < ib || (ia == ib && a.offset <= b.offset);
}

}  // namespace

bool isTaskCancelled(const Block& block) {
    return block.isTaskCancelled();
}

// Leaves `text` empty, so a request that carries no text of its own has to fill it in. The insert
// records are made from the blocks held in `document`, so the two have to stay together.
std::shared_ptr<PreparedTextPaste> prepareTextPaste(std::string_view text) {
    auto prepared = std::make_shared<PreparedTextPaste>();
    prepared->document = documentFromPastedMarkdown(normalizeLineEndings(text));
    prepared->inserts = prepareInserts(prepared->document.blocks());
    return prepared;
}

void PasteEditorTextAtSelectionCommand::execute(EditContext& context) {
    // Binds to one of the two strings without copying it. The branch below that takes prepared_
    // away does not read it afterwards.
    const std::string& given = text_.empty() && prepared_ ? prepared_->text : text_;
    if (given.empty() || !context.selection()) {
        return;
    }
    // Only the block at the extent is asked. Code there makes the text go in verbatim, whatever
    // parseMarkdown_ says.
    const bool code = isCodeAt(context.document(), context.selection()->extent.nodeId);
    if (prepared_ && !prepared_->document.empty() && parseMarkdown_ && !code) {
        // Its blocks are taken once: a request run again reads the text again.
        const auto prepared = std::move(prepared_);
        // The local `prepared` owns the insert records that the command points to, so it has to
        // live until run returns.
        context.run(PasteEditorDocumentAtSelectionCommand(std::move(prepared->document), true,
                                                          &prepared->inserts));
        return;
    }
    const std::string text = normalizeLineEndings(given);
    if (text.empty()) {
        return;
    }
    Document pasted;
    if (!parseMarkdown_ || code) {
        if (code) {
            // One paragraph holds the whole text with its newlines, so "a\nb" stays one piece in a
            // code block where a plain paste would make two paragraphs.
            pasted.mutableBlocks().push_back(makeParagraph(AttributedText::fromUtf8(text)));
        } else {
            std::size_t from = 0;
            // Each newline ends a paragraph and empty lines are kept: "a\n\nb" gives "a", "" and
            // "b", and a trailing newline gives an empty last paragraph. Without a further
            // newline, npos as the count takes the rest of the text.
            while (true) {
                const auto nl = text.find('\n', from);
                pasted.mutableBlocks().push_back(makeParagraph(AttributedText::fromUtf8(
                    text.substr(from, nl == std::string::npos ? nl : nl - from))));
                if (nl == std::string::npos) {
                    break;
                }
                from = nl + 1;
            }
        }
    } else {
        pasted = documentFromPastedMarkdown(text);
    }
    context.run(PasteEditorDocumentAtSelectionCommand(std::move(pasted), true));
}

// Deletes the selected range first and then inserts at the position that leaves. document_ is
// moved into the insert, so one command object serves one run.
void PasteEditorDocumentAtSelectionCommand::execute(EditContext& context) {
    if (document_.empty() || !context.selection()) {
        return;
    }
    DocumentPosition position = context.selection()->extent;
    if (!context.selection()->isCollapsed()) {
        // A named object rather than a temporary, because collapsedPosition is read from it after
        // the run. The extent saved above may lie in a block the deletion removed, so it is
        // replaced by that position.
        DeleteSelectionCommand del;
        context.run(del);
        if (!del.collapsedPosition()) {
            return;
        }
        position = *del.collapsedPosition();
    }
    // Asked of the document as it stands after the deletion. A position outside a text block gets
    // no paste.
    if (isTextPosition(context.document(), position)) {
        context.run(
            PasteStructuredContentCommand(std::move(document_), position, freshIds_, prepared_));
    }
}

// Checks everything first, then copies the range, deletes it, shifts the drop by what the deletion
// moved, and inserts the copy there.
void MoveEditorTextCommand::execute(EditContext& context) {
    const Document& doc = context.document();
    const auto& src = request_.source;
    const auto& drop = request_.drop;
    if (src.isCollapsed() || !isTextPosition(doc, src.base) || !isTextPosition(doc, src.extent) ||
        !isTextPosition(doc, drop)) {
        return;
    }
    auto range = doc.normalize(src);
    const auto [start, end] = *range;
    // A drop inside the range or on either edge would change nothing. With 2 to 5 selected in a
    // block, drops at 2, 3, 4 and 5 stop here, while 1 and 6 go on.
    if (notAfter(doc, start, drop) && notAfter(doc, drop, end)) {
        return;
    }
    const std::size_t a = *doc.indexOf(start.nodeId);
    const std::size_t b = *doc.indexOf(end.nodeId);
    for (std::size_t i = a; i <= b; ++i) {
        // One block in the range that is not text or may not be deleted cancels the whole move.
        // Otherwise its content could not be carried over, or would stand in both places.
        if (!doc.at(i)->isTextBlock() || !doc.at(i)->isDeletable()) {
            return;
        }
    }
    // Copy the moved content before it is deleted.
    std::vector<BlockPtr> copied;
    AttributedText single;
    if (a == b) {
        single = doc.at(a)->text.slice(start.offset, end.offset);
    } else {
        for (std::size_t i = a; i <= b; ++i) {
            const auto& blk = doc.at(i);
            const std::size_t from = i == a ? start.offset : 0;
            const std::size_t to = i == b ? end.offset : blk->text.length();
            // The first block gives its text from start.offset, the last up to end.offset, and
            // those between give all of it. New ids are needed because a partly selected block can
            // stay in the note under its old one.
            copied.push_back(withText(*withId(*blk, newNodeId()), blk->text.slice(from, to)));
        }
    }
    // Read before the delete; comparing it with the length afterwards tells how far the text
    // behind the range moved.
    const std::size_t endBlockLength = doc.at(b)->text.length();
    context.run(DeleteContentCommand(start, end));
    DocumentPosition target = drop;
    // Only a drop behind the range in its last block moves. Moving 0 to 5 of "hello world" to
    // offset 11 leaves 6 characters, so delta is 6 - 11 = -5 and the target is 6.
    if (drop.nodeId == end.nodeId && drop.offset > end.offset) {
        auto after = context.document().byId(end.nodeId);
        // When the end block is gone, its rest is looked for at the end of the start block. Take
        // "abcd" selected from 2, "wxyz" selected up to 1, and a drop at 3: the joined "abxyz" has
        // length 5, delta is 5 - 4 = 1, and the target is 4, still between y and z.
        if (!after) {
            after = context.document().byId(start.nodeId);
            target.nodeId = start.nodeId;
        }
        const auto delta = static_cast<long long>(after ? after->text.length() : 0) -
                           static_cast<long long>(endBlockLength);
        // Signed arithmetic, because delta is often negative and an unsigned sum below zero would
        // wrap to a huge offset.
        target.offset = static_cast<std::size_t>(
            std::max<long long>(0, static_cast<long long>(drop.offset) + delta));
    }
    if (a == b) {
        // Taken before `single` is moved away; it puts the caret right behind the inserted text.
        const std::size_t length = single.length();
        context.run(InsertTextCommand(target, std::move(single)));
        context.setSelection(DocumentSelection::collapsed({target.nodeId, target.offset + length}),
                             "insertContent", "userInteraction");
    } else {
        context.run(PasteStructuredContentCommand(Document(std::move(copied)), target));
    }
}

// Turns wholly selected tasks into paragraphs and then deletes the selection. It only edits the
// document and copies nothing out.
void CutEditorSelectionCommand::execute(EditContext& context) {
    const auto sel = context.selection();
    if (!sel || sel->isCollapsed()) {
        return;
    }
    auto range = context.document().normalize(*sel);
    if (!range) {
        return;
    }
    const auto& [start, end] = *range;
    const std::size_t a = *context.document().indexOf(start.nodeId);
    const std::size_t b = *context.document().indexOf(end.nodeId);
    // Ids are gathered first and converted in a second loop, so the walk by index does not run
    // while blocks are being replaced.
    std::vector<std::string> whole;
    for (std::size_t i = a; i <= b; ++i) {
        const auto& blk = context.document().at(i);
        if (blk->kind != BlockKind::Task || !blk->isDeletable()) {
            continue;
        }
        // The first block is selected from start.offset, the last up to end.offset, and those
        // between entirely. A task of 8 characters is listed for 0 to 8 but not for 0 to 7; an
        // empty one gives 0 and 0 and counts as whole.
        const std::size_t from = i == a ? start.offset : 0;
        const std::size_t to = i == b ? end.offset : blk->text.length();
        // A fully selected task never survives the cut as an empty task.
        if (from == 0 && to >= blk->text.length()) {
            whole.push_back(blk->id);
        }
    }
    for (const auto& id : whole) {
        context.run(ConvertTaskToParagraphCommand(id));
    }
    // Works on the context's selection at this point, not on the copy taken at the top.
    context.run(DeleteSelectionCommand());
}

void ChangeTaskCancellationCommand::execute(EditContext& context) {
    auto b = context.document().byId(nodeId_);
    if (!b || b->kind != BlockKind::Task || b->isTaskCancelled() == cancelled_) {
        return;
    }
    // A new block object also gives the block a new pointer, which is how
    // EditorDocumentSerializationCache notices the change.
    auto copy = std::make_shared<Block>(*b);
    if (cancelled_) {
        copy->metadata["taskCancelled"] = true;
        // Cancelling a completed task clears its completion, and taking the cancellation back does
        // not restore it: the task returns as open.
        copy->completed = false;
    } else {
        copy->metadata.erase("taskCancelled");
    }
    context.replaceNode(copy);
}

void SetCodeBlockLanguageCommand::execute(EditContext& context) {
    auto b = context.document().byId(nodeId_);
    // The test is for the Paragraph kind, not for isCodeBlock(), so the language is stored on
    // whichever paragraph the id names. Only a missing language erases the key; an empty string is
    // stored as given.
    if (!b || b->kind != BlockKind::Paragraph) {
        return;
    }
    auto copy = std::make_shared<Block>(*b);
    if (language_) {
        copy->metadata["codeLanguage"] = *language_;
    } else {
        copy->metadata.erase("codeLanguage");
    }
    context.replaceNode(copy);
}

// Works on a copy of the text: cuts out the first "[n]" if there is one, then appends a space and
// the linked marker. Each early return leaves the block as it was.
void LinkCitationMarkerCommand::execute(EditContext& context) {
    auto block = context.document().byId(nodeId_);
    if (!block || !block->isTextBlock() || block->text.empty()) {
        return;
    }
    const std::u16string marker = text::toUtf16("[" + std::to_string(n_) + "]");
    AttributedText t = block->text;
    auto selection = context.selection();
    const auto found = t.text.find(marker);
    if (found != std::u16string::npos) {
        // Takes one space before the marker along, so no double space stays behind. For n = 2,
        // "foo [2] bar" has start 3 and end 7, becomes "foo bar", and ends up as "foo bar [2]".
        const std::size_t start = found > 0 && t.text[found - 1] == u' ' ? found - 1 : found;
        const std::size_t end = found + marker.size();
        // A marker already at the end with something before it stays where it is.
        if (end == t.length() && start > 0) {
            return;
        }
        t = t.removed(start, end);
        if (selection && selection->isCollapsed() && selection->extent.nodeId == nodeId_ &&
            selection->extent.offset > start) {
            const std::size_t off = selection->extent.offset;
            // A caret behind the marker moves left by the removed length, one inside it goes to
            // the start of the gap. In the example above offset 9 becomes 9 - 4 = 5 and offset 5
            // becomes 3.
            selection =
                DocumentSelection::collapsed({nodeId_, off >= end ? off - (end - start) : start});
        }
    }
    // A block with only blanks besides its marker has nothing to cite, so it keeps its text.
    if (text::fromUtf16(t.text).find_first_not_of(" \t\n") == std::string::npos) {
        return;
    }
    // The space is added without attributions, so the link covers just "[n]".
    t.appendPlain(u" ");
    t.appendPlain(marker, {citationLinkAttribution(n_)});
    context.replaceNode(withText(*block, std::move(t)));
    context.setSelection(selection, "placeCaret", "userInteraction");
}

CommandPtr pasteEditorTextAtSelectionRequestHandler(Editor&, const EditRequest& r) {
    if (const auto* t = dynamic_cast<const PasteEditorTextAtSelectionRequest*>(&r)) {
        return std::make_unique<PasteEditorTextAtSelectionCommand>(t->text, t->parseMarkdown,
                                                                   t->prepared);
    }
    if (const auto* d = dynamic_cast<const PasteEditorDocumentAtSelectionRequest*>(&r)) {
        // The blocks come from the requester and their ids may already be in the note, so freshIds
        // keeps its default of false.
        return std::make_unique<PasteEditorDocumentAtSelectionCommand>(d->document);
    }
    return nullptr;
}

CommandPtr moveEditorTextRequestHandler(Editor&, const EditRequest& r) {
    if (const auto* m = dynamic_cast<const MoveEditorTextRequest*>(&r)) {
        return std::make_unique<MoveEditorTextCommand>(*m);
    }
    return nullptr;
}

CommandPtr cutEditorSelectionRequestHandler(Editor&, const EditRequest& r) {
    if (dynamic_cast<const CutEditorSelectionRequest*>(&r)) {
        return std::make_unique<CutEditorSelectionCommand>();
    }
    return nullptr;
}

CommandPtr taskCancellationRequestHandler(Editor&, const EditRequest& r) {
    if (const auto* c = dynamic_cast<const ChangeTaskCancellationRequest*>(&r)) {
        return std::make_unique<ChangeTaskCancellationCommand>(c->nodeId, c->cancelled);
    }
    return nullptr;
}

CommandPtr setCodeBlockLanguageRequestHandler(Editor&, const EditRequest& r) {
    if (const auto* c = dynamic_cast<const SetCodeBlockLanguageRequest*>(&r)) {
        return std::make_unique<SetCodeBlockLanguageCommand>(c->nodeId, c->language);
    }
    return nullptr;
}

CommandPtr taskIndentRequestHandler(Editor& editor, const EditRequest& r) {
    const auto* indent = dynamic_cast<const IndentBlockRequest*>(&r);
    if (!indent) {
        return nullptr;
    }
    auto task = editor.document().byId(indent->nodeId);
    if (!task || task->kind != BlockKind::Task) {
        return nullptr;
    }
    const int next = std::min(task->indent + 1, kMaxBlockIndent);
    if (next == task->indent) {
        return nullptr;
    }
    // The replacement is copied when the request is handled, not when the command runs. A change
    // to the task between the two would be overwritten.
    auto copy = std::make_shared<Block>(*task);
    copy->indent = next;
    struct SetIndent : EditCommand {
        explicit SetIndent(BlockPtr b) : block(std::move(b)) {}
        void execute(EditContext& context) override { context.replaceNode(block); }
        BlockPtr block;
    };
    return std::make_unique<SetIndent>(std::move(copy));
}

CommandPtr markdownPasteRequestHandler(Editor& editor, const EditRequest& r) {
    const auto* p = dynamic_cast<const PasteRequest*>(&r);
    if (!p) {
        return nullptr;
    }
    const std::string text = normalizeLineEndings(p->text);
    auto block = editor.document().byId(p->position.nodeId);
    if (text.empty() || !block || !block->isTextBlock()) {
        return nullptr;
    }
    // Outside code the text is read as markdown without asking whether it looks like it. A code
    // block takes it verbatim, newlines included.
    if (!block->isCodeBlock()) {
        return std::make_unique<PasteStructuredContentCommand>(documentFromPastedMarkdown(text),
                                                               p->position);
    }
    if (!isTextPosition(editor.document(), p->position)) {
        return nullptr;
    }
    return std::make_unique<InsertTextCommand>(p->position, AttributedText::fromUtf8(text));
}

// Steps in only when shouldParseAsMarkdown accepts the text, so ordinary typing is declined and
// left to the other handlers. Whether the insert carries attributions is part of that question.
CommandPtr structuredTextInsertRequestHandler(Editor& editor, const EditRequest& r) {
    if (const auto* i = dynamic_cast<const InsertTextRequest*>(&r)) {
        const std::string text = normalizeLineEndings(i->text);
        if (!shouldParseAsMarkdown(text, !i->attributions.empty())) {
            return nullptr;
        }
        auto block = editor.document().byId(i->position.nodeId);
        if (!block || !block->isTextBlock()) {
            return nullptr;
        }
        if (block->isCodeBlock()) {
            AttributedText t;
            t.appendPlain(text::toUtf16(text), i->attributions);
            return std::make_unique<InsertTextCommand>(i->position, std::move(t));
        }
        return std::make_unique<PasteStructuredContentCommand>(documentFromPastedMarkdown(text),
                                                               i->position);
    }
    if (const auto* c = dynamic_cast<const InsertPlainTextAtCaretRequest*>(&r)) {
        const std::string text = normalizeLineEndings(c->text);
        if (!shouldParseAsMarkdown(text) || !editor.selection()) {
            return nullptr;
        }
        if (isCodeAt(editor.document(), editor.selection()->extent.nodeId)) {
            // The standard insert handles the code block verbatim.
            return nullptr;
        }
        // Goes through the selection command rather than a fixed position, so a selected range is
        // replaced by the text.
        return std::make_unique<PasteEditorTextAtSelectionCommand>(text, true);
    }
    return nullptr;
}

// The handlers defined here look for different request types, so what counts is that they come
// before those the editor already has. A given indent handler is used instead of the default, not
// along with it.
void installNoteEditHandlers(Editor& editor, std::optional<RequestHandler> taskIndentHandler) {
    std::vector<RequestHandler> handlers{
        pasteEditorTextAtSelectionRequestHandler, moveEditorTextRequestHandler,
        cutEditorSelectionRequestHandler, taskCancellationRequestHandler};
    handlers.push_back(taskIndentHandler ? *taskIndentHandler : taskIndentRequestHandler);
    handlers.push_back(markdownPasteRequestHandler);
    handlers.push_back(structuredTextInsertRequestHandler);
    handlers.push_back(setCodeBlockLanguageRequestHandler);
    editor.prependHandlers(std::move(handlers));
}

}  // namespace kestrova::thought_editor
