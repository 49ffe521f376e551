// The commands behind the structural requests of block_edit_requests.h.
#include <algorithm>

#include "document/block_edit_requests.h"

namespace kestrova::thought_editor {

namespace {

// Wraps a function as a command, so each structural edit below can be a plain function on the
// context instead of a class of its own.
class FunctionCommand : public EditCommand {
  public:
    explicit FunctionCommand(std::function<void(EditContext&)> fn) : fn_(std::move(fn)) {}
    void execute(EditContext& context) override { fn_(context); }

  private:
    std::function<void(EditContext&)> fn_;
};

// Makes the handler for one request type. It returns null for a request that is not an R;
// otherwise it returns a command that calls `run` with the context and the request.
template <typename R>
RequestHandler handle(std::function<void(EditContext&, const R&)> run) {
    return [run](Editor&, const EditRequest& request) -> CommandPtr {
        const auto* typed = dynamic_cast<const R*>(&request);
        if (!typed) {
            return nullptr;
        }
        // Requests are shared and immutable; the command keeps its own reference.
        auto held = std::make_shared<R>(*typed);
        // The lambda owns copies of `run` and `held`, so the command can run after the handler
        // call has returned.
        return std::make_unique<FunctionCommand>(
            [run, held](EditContext& context) { run(context, *held); });
    };
}

// Called after the blocks have been changed, so that the position names a block that is in the
// document by then.
void placeCaret(EditContext& c, DocumentPosition p, const char* changeType) {
    c.setSelection(DocumentSelection::collapsed(std::move(p)), changeType);
}

// The caret is the extent of the selection; for a selection that spans text the other end is
// ignored. Without a selection there is no caret, and the callers do nothing.
std::optional<DocumentPosition> caretOf(EditContext& c) {
    if (!c.selection()) {
        return std::nullopt;
    }
    return c.selection()->extent;
}

// The block that Enter opens after `block`: same kind, indent and list type, an open task
// without the old task's identity; a heading or code block continues as a plain paragraph.
BlockPtr continuation(const Block& block, AttributedText text) {
    auto b = std::make_shared<Block>();
    b->id = newNodeId();
    b->kind = block.kind;
    b->text = std::move(text);
    b->indent = block.indent;
    b->ordered = block.ordered;
    b->metadata = block.metadata;
    // The metadata was copied whole, so these keys have to go, or two tasks would share one
    // identity. Other keys, such as the text alignment, carry over.
    b->metadata.erase("taskId");
    b->metadata.erase("taskCancelled");
    b->metadata.erase("createdAt");
    if (block.kind == BlockKind::Paragraph) {
        const std::string type = block.blockType();
        if (type.starts_with("header") || type == "code") {
            b->metadata["blockType"] = "paragraph";
            b->metadata.erase("codeLanguage");
        }
    }
    return b;
}

// The first half keeps the block's id and the second half becomes a new block. A block without
// text cannot be cut, so an empty paragraph is put beside it.
void splitBlock(EditContext& c, const DocumentPosition& position) {
    Document& doc = c.document();
    const auto i = doc.indexOf(position.nodeId);
    if (!i) {
        return;
    }
    const BlockPtr block = doc.at(*i);
    if (!block->isTextBlock()) {
        auto p = makeParagraph(AttributedText());
        // Offset 0 stands before the block and any other offset after it. In the first case the
        // caret stays on the block, in the second it moves into the new paragraph.
        if (position.offset == 0) {
            c.insertNode(*i, p);
            placeCaret(c, {block->id, 0}, "insertContent");
        } else {
            c.insertNode(*i + 1, p);
            placeCaret(c, {p->id, 0}, "insertContent");
        }
        return;
    }
    // An offset past the end counts as the end.
    const std::size_t o = std::min(position.offset, block->text.length());
    if (o == 0 && !block->text.empty()) {
        // Enter at the start opens a line above; the block keeps its id, task identity and
        // done state.
        c.insertNode(*i, continuation(*block, AttributedText()));
        placeCaret(c, {block->id, 0}, "insertContent");
        return;
    }
    // Splitting "abcd" at 1 leaves "a" in the old block and puts "bcd" in the new one. An empty
    // block also comes here: it stays as it is and a new empty one opens below.
    auto next = continuation(*block, block->text.slice(o, block->text.length()));
    // At the end of the text nothing moves out of the old block, so it need not be replaced.
    if (o < block->text.length()) {
        c.replaceNode(withText(*block, block->text.slice(0, o)));
    }
    c.insertNode(*i + 1, next);
    placeCaret(c, {next->id, 0}, "insertContent");
}

// Joins a text block to the one before it. Text joins text; next to a block without text, either
// the empty current block goes or, if the current one has text, the block before it does. The
// first block has nothing to join and stays.
void mergeBackward(EditContext& c, const std::string& nodeId) {
    Document& doc = c.document();
    const auto i = doc.indexOf(nodeId);
    if (!i || *i == 0 || !doc.at(*i)->isTextBlock()) {
        return;
    }
    const BlockPtr cur = doc.at(*i);
    const BlockPtr prev = doc.at(*i - 1);
    if (!cur->isDeletable()) {
        return;
    }
    if (prev->isTextBlock()) {
        AttributedText joined = prev->text;
        // Measured before the append, so the caret lands on the seam: "ab" joined by "cd" puts it
        // at 2.
        const std::size_t caret = joined.length();
        joined.append(cur->text);
        // The earlier block survives with its id, kind and metadata; only the text of the later
        // one is kept.
        c.replaceNode(withText(*prev, std::move(joined)));
        c.removeNode(cur->id);
        placeCaret(c, {prev->id, caret}, "deleteContent");
    } else if (cur->text.empty()) {
        c.removeNode(cur->id);
        // Offset 1 is the place after a block without text, matching how splitBlock reads its
        // offsets.
        placeCaret(c, {prev->id, 1}, "deleteContent");
    } else if (prev->isDeletable() && prev->kind != BlockKind::Table) {
        // A table goes only by an explicit selection, never by one key at the next line.
        c.removeNode(prev->id);
        placeCaret(c, {cur->id, 0}, "deleteContent");
    }
}

// The mirror of mergeBackward: the current block survives a join of text, so here it is the next
// block that must be deletable. The last block has nothing after it and stays as it is.
void mergeForward(EditContext& c, const std::string& nodeId) {
    Document& doc = c.document();
    const auto i = doc.indexOf(nodeId);
    if (!i || *i + 1 >= doc.size() || !doc.at(*i)->isTextBlock()) {
        return;
    }
    const BlockPtr cur = doc.at(*i);
    const BlockPtr next = doc.at(*i + 1);
    if (next->isTextBlock() && next->isDeletable()) {
        AttributedText joined = cur->text;
        const std::size_t caret = joined.length();
        joined.append(next->text);
        c.replaceNode(withText(*cur, std::move(joined)));
        c.removeNode(next->id);
        placeCaret(c, {cur->id, caret}, "deleteContent");
    } else if (cur->text.empty() && cur->isDeletable()) {
        c.removeNode(cur->id);
        placeCaret(c, {next->id, 0}, "deleteContent");
    } else if (next->isDeletable() && next->kind != BlockKind::Table) {
        c.removeNode(next->id);
        placeCaret(c, {cur->id, cur->text.length()}, "deleteContent");
    }
}

// Moves one block by `delta` levels, held between 0 and kMaxBlockIndent. Blocks indented below it
// do not follow.
void changeIndent(EditContext& c, const std::string& nodeId, int delta) {
    auto b = c.document().byId(nodeId);
    if (!b || !b->isTextBlock()) {
        return;
    }
    const int indent = std::clamp(b->indent + delta, 0, kMaxBlockIndent);
    // At a limit, such as an outdent at level 0, the document is left untouched rather than given
    // an equal block.
    if (indent != b->indent) {
        // The change is made on a copy; the block in the document is not edited in place.
        auto copy = std::make_shared<Block>(*b);
        copy->indent = indent;
        c.replaceNode(copy);
    }
}

// Starts from a full copy, so the id and the text, with its styles, stay the same. An empty
// `blockType` means "paragraph".
BlockPtr asParagraph(const Block& b, const std::string& blockType) {
    auto p = std::make_shared<Block>(b);
    const std::string type = blockType.empty() ? "paragraph" : blockType;
    // Coming from another kind, what belonged to a task or list item is cleared and only the
    // alignment is carried over. A paragraph that just changes its type keeps its indent and its
    // other metadata.
    if (b.kind != BlockKind::Paragraph) {
        p->kind = BlockKind::Paragraph;
        p->metadata = Metadata::object();
        if (auto align = b.metadata.find("textAlign"); align != b.metadata.end()) {
            p->metadata["textAlign"] = *align;
        }
        p->completed = false;
        p->ordered = false;
        p->indent = 0;
    }
    p->metadata["blockType"] = type;
    // The language only has meaning for code, so it goes with the code type; from code to code it
    // stays.
    if (type != "code") {
        p->metadata.erase("codeLanguage");
    }
    return p;
}

void changeBlockType(EditContext& c, const ChangeBlockTypeRequest& r) {
    auto b = c.document().byId(r.nodeId);
    if (!b || !b->isTextBlock()) {
        return;
    }
    BlockPtr next;
    switch (r.kind) {
        case BlockKind::Paragraph:
            next = asParagraph(*b, r.blockType);
            break;
        case BlockKind::Task:
            // A block that is a task already leaves `next` null, so its done state and metadata
            // are not reset. A new one starts open and keeps the text, indent and id.
            if (b->kind != BlockKind::Task) {
                next = makeTask(b->text, false, b->indent, b->id);
            }
            break;
        case BlockKind::ListItem:
            if (b->kind != BlockKind::ListItem || b->ordered != r.ordered) {
                next = makeListItem(b->text, r.ordered, 0, b->id);
            }
            break;
        default:
            break;
    }
    // A null or equal result means nothing to change, so no replacement is made.
    if (next && !(*next == *b)) {
        c.replaceNode(next);
    }
}

// Works in two passes, because the choice between adding and removing depends on the whole range.
// With bold on "ab" of "abcd", toggling all four characters adds bold to the rest; toggling again
// finds it everywhere and removes it.
void toggleAttribution(EditContext& c, const ToggleAttributionRequest& r) {
    Document& doc = c.document();
    auto range = doc.normalize(r.range);
    if (!range) {
        return;
    }
    const std::size_t a = *doc.indexOf(range->first.nodeId);
    const std::size_t b = *doc.indexOf(range->second.nodeId);
    struct Part {
        std::size_t index, start, end;
    };
    std::vector<Part> parts;
    bool everywhere = true;
    for (std::size_t i = a; i <= b; ++i) {
        const auto& block = doc.at(i);
        if (!block->isTextBlock()) {
            continue;
        }
        // The first and last blocks are cut at the ends of the range; those between count in full.
        const std::size_t s = std::min(i == a ? range->first.offset : 0, block->text.length());
        const std::size_t e =
            std::min(i == b ? range->second.offset : block->text.length(), block->text.length());
        // Blocks with nothing selected are left out, so an empty line does not count as unstyled
        // text.
        if (s >= e) {
            continue;
        }
        parts.push_back({i, s, e});
        for (std::size_t o = s; o < e && everywhere; ++o) {
            // The value has to match too: a link to another address counts as not having this one.
            everywhere = block->text.hasAttributionAt(r.attribution, o);
        }
    }
    // The stored indexes stay valid because this pass only replaces blocks and never adds or
    // removes one.
    for (const auto& p : parts) {
        const auto block = doc.at(p.index);
        AttributedText t = block->text;
        if (everywhere) {
            t.removeAttribution(r.attribution, p.start, p.end);
        } else {
            t.addAttribution(r.attribution, p.start, p.end);
        }
        c.replaceNode(withText(*block, std::move(t)));
    }
}

// Puts a block where the caret is: in place of an empty text block, before the block at its start,
// after it at its end, and between the two halves in the middle. Nothing happens without a caret
// in a text block.
void insertBlockAtCaret(EditContext& c, const BlockPtr& node) {
    const auto caret = caretOf(c);
    if (!caret || !node) {
        return;
    }
    Document& doc = c.document();
    const auto i = doc.indexOf(caret->nodeId);
    if (!i || !doc.at(*i)->isTextBlock()) {
        return;
    }
    const BlockPtr block = doc.at(*i);
    const std::size_t o = std::min(caret->offset, block->text.length());
    // `at` is the index the new block will take; after the current block unless a case below
    // changes it.
    std::size_t at = *i + 1;
    if (block->text.empty()) {
        c.removeNode(block->id);
        at = *i;
    } else if (o == 0) {
        at = *i;
    } else if (o < block->text.length()) {
        c.replaceNode(withText(*block, block->text.slice(0, o)));
        // The tail goes in first at i + 1; inserting the new block at that same index then pushes
        // the tail to i + 2, which gives head, new block, tail.
        c.insertNode(*i + 1, continuation(*block, block->text.slice(o, block->text.length())));
    }
    c.insertNode(at, node);
    // The caret needs a text block after the inserted one: the tail, the block it was put before,
    // or the next one in the document. If there is none, an empty paragraph is added so that
    // typing can go on.
    if (at + 1 < doc.size() && doc.at(at + 1)->isTextBlock()) {
        placeCaret(c, {doc.at(at + 1)->id, 0}, "insertContent");
    } else {
        auto p = makeParagraph(AttributedText());
        c.insertNode(at + 1, p);
        placeCaret(c, {p->id, 0}, "insertContent");
    }
}

}  // namespace

// The same split as the request below, for code that runs commands directly with a known position.
void SplitBlockCommand::execute(EditContext& context) {
    splitBlock(context, position_);
}

std::vector<RequestHandler> blockEditRequestHandlers() {
    std::vector<RequestHandler> h;
    h.push_back(handle<SplitBlockRequest>([](EditContext& c, const SplitBlockRequest& r) {
        // The caret is looked up when the command runs, so it reflects the edits made before it.
        // With `atCaret` set and no selection, nothing is split.
        if (auto p = r.atCaret ? caretOf(c) : std::optional(r.position)) {
            splitBlock(c, *p);
        }
    }));
    h.push_back(handle<MergeBackwardRequest>(
        [](EditContext& c, const MergeBackwardRequest& r) { mergeBackward(c, r.nodeId); }));
    h.push_back(handle<MergeForwardRequest>(
        [](EditContext& c, const MergeForwardRequest& r) { mergeForward(c, r.nodeId); }));
    h.push_back(handle<DeleteContentRequest>([](EditContext& c, const DeleteContentRequest& r) {
        // Kept in a variable because the position to collapse to is read from the command after it
        // has run.
        DeleteContentCommand del(r.start, r.end);
        c.run(del);
        if (del.collapsedPosition()) {
            placeCaret(c, *del.collapsedPosition(), "deleteContent");
        }
    }));
    h.push_back(
        handle<InsertSoftLineBreakRequest>([](EditContext& c, const InsertSoftLineBreakRequest& r) {
            if (auto p = r.atCaret ? caretOf(c) : std::optional(r.position)) {
                // The break is a character in the block's own text, so no new block is made,
                // unlike a split.
                c.run(InsertTextCommand(*p, AttributedText(u"\n")));
            }
        }));
    h.push_back(handle<IndentBlockRequest>(
        [](EditContext& c, const IndentBlockRequest& r) { changeIndent(c, r.nodeId, 1); }));
    h.push_back(handle<OutdentBlockRequest>(
        [](EditContext& c, const OutdentBlockRequest& r) { changeIndent(c, r.nodeId, -1); }));
    h.push_back(handle<SetTaskIndentRequest>([](EditContext& c, const SetTaskIndentRequest& r) {
        auto b = c.document().byId(r.nodeId);
        if (b && b->kind == BlockKind::Task) {
            // changeIndent takes a difference: going from level 1 to level 3 passes 2. Clamping
            // the target first keeps an extreme value from overflowing the sum.
            changeIndent(c, r.nodeId, std::clamp(r.indent, 0, kMaxBlockIndent) - b->indent);
        }
    }));
    h.push_back(handle<ToggleAttributionRequest>(toggleAttribution));
    h.push_back(handle<ChangeBlockTypeRequest>(changeBlockType));
    h.push_back(
        handle<InsertBlockAtCaretRequest>([](EditContext& c, const InsertBlockAtCaretRequest& r) {
            insertBlockAtCaret(c, r.block);
        }));
    return h;
}

}  // namespace kestrova::thought_editor
