/*
 * Turns a formatting command and the current selection into a list of edit requests, leaving the
 * document untouched until applyFormatCommand passes the list to the editor. formatRequests picks
 * a builder by command kind, and each builder reads the document as it is before any request has
 * run, so indexes and ids in later requests must allow for earlier ones. Block toggles follow one
 * rule: a selection already wholly of the target type goes back to plain paragraphs, otherwise
 * only the blocks that differ are converted. An empty list means there is nothing to do.
 */
#include "document/format_commands.h"

#include <algorithm>

#include "core/text/utf.h"
#include "document/block_edit_requests.h"

namespace kestrova::thought_editor {

namespace {

using Requests = std::vector<RequestPtr>;

// Runs fill at once, before returning, so the callers' lambdas may capture locals by reference and
// even change them. Requests keep the order of the add calls.
template <typename R, typename F>
void add(Requests& out, F fill) {
    auto r = std::make_shared<R>();
    fill(*r);
    out.push_back(std::move(r));
}

// Headings, quotes and code are all of kind Paragraph and differ only in blockType, so this both
// converts to those styles and, with the default type, resets any block to plain text.
void toParagraph(Requests& out, const Block& b, const std::string& type = "paragraph") {
    add<ChangeBlockTypeRequest>(out, [&](ChangeBlockTypeRequest& r) {
        r.nodeId = b.id;
        r.kind = BlockKind::Paragraph;
        r.blockType = type;
    });
}
void toTask(Requests& out, const Block& b) {
    add<ChangeBlockTypeRequest>(out, [&](ChangeBlockTypeRequest& r) {
        r.nodeId = b.id;
        r.kind = BlockKind::Task;
    });
}
void toList(Requests& out, const Block& b, bool ordered) {
    add<ChangeBlockTypeRequest>(out, [&](ChangeBlockTypeRequest& r) {
        r.nodeId = b.id;
        r.kind = BlockKind::ListItem;
        r.ordered = ordered;
    });
}

// Compares blocks only, not offsets: a range inside one block passes just as a caret does.
bool sameBlock(const DocumentSelection& s) {
    return s.base.nodeId == s.extent.nodeId;
}

// Acts on the extent's block alone, even when the selection spans several. Level 2 gives the block
// type "header2".
Requests heading(const Document& doc, const DocumentSelection& sel, int level) {
    Requests out;
    auto b = doc.byId(sel.extent.nodeId);
    if (!b || !b->isTextBlock() || level < 1 || level > 6) {
        return out;
    }
    // A list item converts only while the selection stays inside it.
    if (b->kind == BlockKind::ListItem && !sameBlock(sel)) {
        return out;
    }
    toParagraph(out, *b, "header" + std::to_string(level));
    return out;
}

// With a task and a paragraph selected, only the paragraph gets a request; run again, both are
// tasks and both become paragraphs.
Requests toggleTask(const Document& doc, const DocumentSelection& sel) {
    Requests out;
    const auto blocks = selectedTextBlocks(doc, sel);
    if (blocks.empty()) {
        return out;
    }
    if (blocks.size() == 1) {
        const Block& b = *blocks.front();
        if (b.kind == BlockKind::Task) {
            toParagraph(out, b);
        } else if (b.kind == BlockKind::ListItem) {
            // Both requests name the same block, and their order matters: the later one leaves it
            // a task.
            toParagraph(out, b);
            toTask(out, b);
        } else if (b.kind == BlockKind::Paragraph) {
            toTask(out, b);
        }
        return out;
    }
    // Decided once for the whole selection, so every block moves in the same direction.
    const bool allTasks = std::all_of(blocks.begin(), blocks.end(),
                                      [](const BlockPtr& b) { return b->kind == BlockKind::Task; });
    for (const auto& b : blocks) {
        if (allTasks) {
            toParagraph(out, *b);
        } else if (b->kind == BlockKind::ListItem) {
            toParagraph(out, *b);
            toTask(out, *b);
        } else if (b->kind == BlockKind::Paragraph) {
            toTask(out, *b);
        }
    }
    return out;
}

Requests toggleBlockquote(const Document& doc, const DocumentSelection& sel) {
    Requests out;
    const auto blocks = selectedTextBlocks(doc, sel);
    // An empty selection also makes this true, which is harmless because the loop below then adds
    // nothing.
    const bool allQuotes = std::all_of(blocks.begin(), blocks.end(), [](const BlockPtr& b) {
        return b->kind == BlockKind::Paragraph && b->blockType() == "blockquote";
    });
    for (const auto& b : blocks) {
        if (allQuotes) {
            toParagraph(out, *b);
        } else if (b->kind != BlockKind::Paragraph || b->blockType() != "blockquote") {
            toParagraph(out, *b, "blockquote");
        }
    }
    return out;
}

// Characters [from, to) as plain text. Inline maths is written out as its TeX between dollar
// signs, so turning text into code never loses a formula to a bare placeholder character.
std::u16string plainText(const AttributedText& t, std::size_t from, std::size_t to) {
    std::u16string out;
    to = std::min(to, t.length());
    for (std::size_t i = from; i < to; ++i) {
        auto p = t.placeholders.find(i);
        // A placeholder character with no entry in the map is ordinary text and is copied. One
        // with an entry that is not maths adds nothing, so the result may be shorter than the
        // range; a formula makes it longer, as one character holding x^2 becomes the five of
        // $x^2$.
        if (t.text[i] != kPlaceholderChar || p == t.placeholders.end()) {
            out += t.text[i];
        } else if (const auto* math = std::get_if<MathPlaceholder>(&p->second)) {
            const std::u16string fence = math->isDisplay ? u"$$" : u"$";
            out += fence;
            out += text::toUtf16(math->tex);
            out += fence;
        }
    }
    return out;
}

// The selected text of the blocks between two positions, one line per text block.
std::u16string selectedCode(const Document& doc, std::size_t a, std::size_t b,
                            const DocumentPosition& start, const DocumentPosition& end) {
    std::u16string code;
    bool first = true;
    for (std::size_t i = a; i <= b; ++i) {
        const auto& blk = doc.at(i);
        if (!blk->isTextBlock()) {
            continue;
        }
        const std::size_t len = blk->text.length();
        // Only the two end blocks are cut, those between are taken whole. Selecting from offset 2
        // of "hello" to offset 3 of "world" gives "llo", a newline, then "wor".
        const std::size_t from = blk->id == start.nodeId ? std::min(start.offset, len) : 0;
        const std::size_t to = blk->id == end.nodeId ? std::min(end.offset, len) : len;
        // Tracked with a flag rather than by testing whether code is empty, so an empty first
        // block still yields its own line.
        if (!first) {
            code += u'\n';
        }
        first = false;
        code += plainText(blk->text, from, to);
    }
    return code;
}

// True for an empty string as well.
bool blank(const std::u16string& s) {
    return std::all_of(s.begin(), s.end(), [](char16_t c) {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\u00A0' ||
               c == u'\u2028';
    });
}

// Gathers the selected text into one code block. Text before the start stays in a paragraph ahead
// of it, text after the end goes into a paragraph behind it, and the remaining selected text
// blocks are deleted. Blocks without text inside the range are left in place.
Requests mergeIntoCodeBlock(const Document& doc, const DocumentSelection& sel) {
    Requests out;
    auto range = doc.normalize(sel);
    if (!range) {
        return out;
    }
    const auto& [start, end] = *range;
    // The unchecked dereferences rely on normalize giving a range only for nodes present in this
    // document.
    const std::size_t a = *doc.indexOf(start.nodeId);
    const std::size_t b = *doc.indexOf(end.nodeId);
    std::vector<std::size_t> text;
    for (std::size_t i = a; i <= b; ++i) {
        if (doc.at(i)->isTextBlock()) {
            text.push_back(i);
        }
    }
    if (text.empty()) {
        return out;
    }
    const auto& first = doc.at(text.front());
    const auto& last = doc.at(text.back());
    // An offset past the end of its block cancels the whole command before any request is built;
    // an offset equal to the length is valid.
    for (const auto& [p, blk] : {std::pair{start, doc.at(a)}, std::pair{end, doc.at(b)}}) {
        if (blk->isTextBlock() && p.offset > blk->text.length()) {
            return out;
        }
    }
    std::u16string prefix;
    // When the selection starts on a block without text, the first text block is selected from its
    // beginning and leaves no prefix.
    if (first->id == start.nodeId && start.offset > 0) {
        prefix = plainText(first->text, 0, start.offset);
    }
    std::u16string suffix;
    if (last->id == end.nodeId && end.offset < last->text.length()) {
        suffix = plainText(last->text, end.offset, last->text.length());
    }
    const std::u16string code = selectedCode(doc, a, b, start, end);
    if (blank(code)) {
        return out;
    }
    BlockPtr codeBlock;
    // The position the code block will have once the requests have run. With the first text block
    // at 3 and a prefix, the prefix stays at 3, the code goes to 4 and the suffix to 5; without a
    // prefix the code takes 3 and the suffix 4.
    std::size_t at = text.front();
    if (!prefix.empty()) {
        add<ReplaceNodeRequest>(out, [&](ReplaceNodeRequest& r) {
            // The replacement carries the old block's id, which is all the request has to tell
            // which node it replaces.
            r.block = makeParagraph(AttributedText(prefix), "paragraph", first->id);
        });
        codeBlock = makeParagraph(AttributedText(code), "code");
        add<InsertNodeRequest>(out, [&](InsertNodeRequest& r) {
            // Advances the outer variable, so the suffix below is placed after the code block and
            // not before it.
            r.index = ++at;
            r.block = codeBlock;
        });
    } else {
        codeBlock = makeParagraph(AttributedText(code), "code", first->id);
        add<ReplaceNodeRequest>(out, [&](ReplaceNodeRequest& r) { r.block = codeBlock; });
    }
    if (!suffix.empty()) {
        add<InsertNodeRequest>(out, [&](InsertNodeRequest& r) {
            r.index = at + 1;
            r.block = makeParagraph(AttributedText(suffix));
        });
    }
    // Starts at 1 because the first block's id lives on in its replacement. Deleting by id keeps
    // this independent of the index shifts caused by the insertions above.
    for (std::size_t k = 1; k < text.size(); ++k) {
        add<DeleteNodeRequest>(out, [&](DeleteNodeRequest& r) { r.nodeId = doc.at(text[k])->id; });
    }
    // Comes last, when the code block is already in the document. The caret goes to the end of the
    // code, measured on the converted text since formulas change its length.
    add<ChangeSelectionRequest>(out, [&](ChangeSelectionRequest& r) {
        r.selection = DocumentSelection::collapsed({codeBlock->id, code.size()});
    });
    return out;
}

// Within one block the type is switched in place. Across several, blocks that are all code become
// separate paragraphs, and any other mix is merged into one code block.
Requests toggleCodeBlock(const Document& doc, const DocumentSelection& sel) {
    Requests out;
    const auto ia = doc.indexOf(sel.base.nodeId);
    const auto ib = doc.indexOf(sel.extent.nodeId);
    if (!ia || !ib) {
        return out;
    }
    if (*ia == *ib) {
        const auto& b = doc.at(*ia);
        if (b->isTextBlock()) {
            toParagraph(out, *b, b->isCodeBlock() ? "paragraph" : "code");
        }
        return out;
    }
    const auto blocks = selectedTextBlocks(doc, sel);
    if (blocks.empty()) {
        return out;
    }
    if (std::all_of(blocks.begin(), blocks.end(),
                    [](const BlockPtr& b) { return b->isCodeBlock(); })) {
        for (const auto& b : blocks) {
            toParagraph(out, *b);
        }
        return out;
    }
    return mergeIntoCodeBlock(doc, sel);
}

// Needs a selection inside one block of kind Paragraph, which includes headings and quotes. The
// request is given no position, only the new block.
Requests insertDivider(const Document& doc, const DocumentSelection& sel) {
    Requests out;
    auto b = doc.byId(sel.extent.nodeId);
    if (!sameBlock(sel) || !b || b->kind != BlockKind::Paragraph) {
        return out;
    }
    auto rule = std::make_shared<Block>();
    rule->id = newNodeId();
    rule->kind = BlockKind::HorizontalRule;
    rule->metadata["blockType"] = "horizontalRule";
    add<InsertBlockAtCaretRequest>(out, [&](InsertBlockAtCaretRequest& r) { r.block = rule; });
    return out;
}

Requests toggleList(const Document& doc, const DocumentSelection& sel, bool ordered) {
    Requests out;
    const auto blocks = selectedTextBlocks(doc, sel);
    if (blocks.empty()) {
        return out;
    }
    // Numbering is part of the match, so asking for a numbered list on a bulleted item converts it
    // instead of removing the list.
    auto isType = [ordered](const BlockPtr& b) {
        return b->kind == BlockKind::ListItem && b->ordered == ordered;
    };
    if (blocks.size() == 1) {
        const auto& b = blocks.front();
        // One text block can also come from a selection that reaches over blocks without text; in
        // that case a list is removed but not applied.
        if (isType(b)) {
            toParagraph(out, *b);
        } else if (sameBlock(sel)) {
            toList(out, *b, ordered);
        }
        return out;
    }
    const bool all = std::all_of(blocks.begin(), blocks.end(), isType);
    for (const auto& b : blocks) {
        if (all) {
            toParagraph(out, *b);
        } else if (!isType(b)) {
            toList(out, *b, ordered);
        }
    }
    return out;
}

Requests indentBlocks(const Document& doc, const DocumentSelection& sel, bool indent) {
    Requests out;
    auto range = doc.normalize(sel);
    if (!range) {
        return out;
    }
    const std::size_t a = *doc.indexOf(range->first.nodeId);
    const std::size_t b = *doc.indexOf(range->second.nodeId);
    for (std::size_t i = a; i <= b; ++i) {
        const auto& blk = doc.at(i);
        if (blk->kind == BlockKind::Task) {
            // Outdenting a task at 0 clamps -1 back to 0, so no request is added and the command
            // can report that nothing changed.
            const int next = std::clamp(blk->indent + (indent ? 1 : -1), 0, kMaxBlockIndent);
            if (next != blk->indent) {
                add<SetTaskIndentRequest>(out, [&](SetTaskIndentRequest& r) {
                    r.nodeId = blk->id;
                    r.indent = next;
                });
            }
        } else if (blk->kind == BlockKind::ListItem || blk->kind == BlockKind::Paragraph) {
            // No limit is checked here, so these blocks get a request even if they cannot move
            // further.
            if (indent) {
                add<IndentBlockRequest>(out, [&](IndentBlockRequest& r) { r.nodeId = blk->id; });
            } else {
                add<OutdentBlockRequest>(out, [&](OutdentBlockRequest& r) { r.nodeId = blk->id; });
            }
        }
    }
    return out;
}

}  // namespace

std::vector<BlockPtr> selectedTextBlocks(const Document& document,
                                         const DocumentSelection& selection) {
    std::vector<BlockPtr> out;
    auto a = document.indexOf(selection.base.nodeId);
    auto b = document.indexOf(selection.extent.nodeId);
    if (!a || !b) {
        return out;
    }
    // Base may lie after extent in a backward selection, hence min and max. The result holds the
    // document's own block pointers, not copies.
    for (std::size_t i = std::min(*a, *b); i <= std::max(*a, *b); ++i) {
        if (document.at(i)->isTextBlock()) {
            out.push_back(document.at(i));
        }
    }
    return out;
}

std::vector<RequestPtr> formatRequests(const Document& document,
                                       const std::optional<DocumentSelection>& selection,
                                       const FormatCommand& command) {
    if (!selection) {
        return {};
    }
    const auto& sel = *selection;
    using Kind = FormatCommand::Kind;
    switch (command.kind) {
        case Kind::Heading:
            return heading(document, sel, command.level);
        case Kind::ToggleTask:
            return toggleTask(document, sel);
        case Kind::ToggleBlockquote:
            return toggleBlockquote(document, sel);
        case Kind::ToggleCodeBlock:
            return toggleCodeBlock(document, sel);
        case Kind::InsertDivider:
            return insertDivider(document, sel);
        case Kind::ToggleList:
            return toggleList(document, sel, command.ordered);
        case Kind::ToggleInline:
            if (sel.isCollapsed()) {
                return {};
            }
            {
                // The enclosing braces are required: without them the later case labels would jump
                // past this initialisation, which does not compile.
                Requests out;
                add<ToggleAttributionRequest>(out, [&](ToggleAttributionRequest& r) {
                    r.range = sel;
                    r.attribution = command.attribution;
                });
                return out;
            }
        case Kind::Indent:
        case Kind::Outdent:
            return indentBlocks(document, sel, command.kind == Kind::Indent);
    }
    return {};
}

bool applyFormatCommand(Editor& editor, const FormatCommand& command) {
    if (!editor.selection()) {
        return false;
    }
    // Must come before formatRequests, which returns an empty list for this case and would make
    // the command look as if it did nothing.
    if (command.kind == FormatCommand::Kind::ToggleInline && editor.selection()->isCollapsed()) {
        editor.toggleTypingAttribution(command.attribution);
        return true;
    }
    auto requests = formatRequests(editor.document(), editor.selection(), command);
    if (requests.empty()) {
        return false;
    }
    editor.execute(requests);
    return true;
}

}  // namespace kestrova::thought_editor
