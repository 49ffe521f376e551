// The standard commands and the default handlers of the standard requests.
#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "core/text/utf.h"
#include "document/block_edit_requests.h"
#include "document/editor.h"

namespace kestrova::thought_editor {

namespace {

bool isStructural(const Block& b) {
    return b.kind != BlockKind::Paragraph ||
           (b.blockType() != "paragraph" && !b.blockType().empty());
}

BlockPtr withoutTaskKeys(const Block& task) {
    auto p = std::make_shared<Block>(task);
    p->kind = BlockKind::Paragraph;
    p->completed = false;
    p->indent = 0;
    p->metadata.erase("taskId");
    p->metadata.erase("taskCancelled");
    p->metadata["blockType"] = "paragraph";
    return p;
}

// The pasted blocks, each whose id is in the document or repeats an earlier one given a new id.
// Repeats inside the paste are found by sorting its ids: a set of 200 000 of them cost more
// than the rest of the paste. The first of repeated ids keeps it.
std::vector<BlockPtr> withUniqueIds(const std::vector<BlockPtr>& blocks, const Document& doc) {
    std::vector<std::string_view> sorted;
    sorted.reserve(blocks.size());
    for (const auto& b : blocks) {
        sorted.push_back(b->id);
    }
    std::sort(sorted.begin(), sorted.end());
    std::unordered_set<std::string_view> repeated;
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        if (sorted[i] == sorted[i - 1]) {
            repeated.insert(sorted[i]);
        }
    }
    std::unordered_set<std::string_view> seenRepeated;
    std::vector<BlockPtr> out;
    out.reserve(blocks.size());
    for (const auto& b : blocks) {
        const bool fresh = !doc.indexOf(b->id) && (repeated.empty() || !repeated.contains(b->id) ||
                                                   seenRepeated.insert(b->id).second);
        out.push_back(fresh ? b : withId(*b, newNodeId()));
    }
    return out;
}

}  // namespace

void InsertTextCommand::execute(EditContext& context) {
    auto block = context.document().byId(position_.nodeId);
    if (!block || !block->isTextBlock() || text_.empty()) {
        return;
    }
    const std::size_t at = std::min(position_.offset, block->text.length());
    context.replaceNode(withText(*block, block->text.inserted(at, text_)));
    context.setSelection(DocumentSelection::collapsed({block->id, at + text_.length()}),
                         "insertContent");
}

void DeleteContentCommand::execute(EditContext& context) {
    Document& doc = context.document();
    auto ia = doc.indexOf(start_.nodeId);
    auto ib = doc.indexOf(end_.nodeId);
    if (!ia || !ib) {
        return;
    }
    if (*ia > *ib || (*ia == *ib && start_.offset > end_.offset)) {
        std::swap(start_, end_);
        std::swap(ia, ib);
    }
    const BlockPtr first = doc.at(*ia);
    const BlockPtr last = doc.at(*ib);
    if (*ia == *ib) {
        if (first->isTextBlock()) {
            const std::size_t s = std::min(start_.offset, first->text.length());
            const std::size_t e = std::min(end_.offset, first->text.length());
            if (s < e) {
                context.replaceNode(withText(*first, first->text.removed(s, e)));
            }
            result_ = DocumentPosition{first->id, s};
            return;
        }
        if (start_.offset == 0 && end_.offset >= 1 && first->isDeletable()) {
            auto replacement = makeParagraph(AttributedText());
            context.removeNode(first->id);
            context.insertNode(*ia, replacement);
            result_ = DocumentPosition{replacement->id, 0};
        } else {
            result_ = start_;
        }
        return;
    }
    // Middle blocks go, unless they must stay; from the last, so a long range costs what it
    // removes.
    for (std::size_t i = *ib; i-- > *ia + 1;) {
        if (doc.at(i)->isDeletable()) {
            context.removeNodeAt(i);
        }
    }
    bool firstKept = true;
    if (first->isTextBlock()) {
        const std::size_t s = std::min(start_.offset, first->text.length());
        context.replaceNode(withText(*first, first->text.slice(0, s)));
        result_ = DocumentPosition{first->id, s};
    } else if (start_.offset == 0 && first->isDeletable()) {
        context.removeNode(first->id);
        firstKept = false;
    } else {
        result_ = DocumentPosition{first->id, 1};
    }
    if (last->isTextBlock()) {
        const std::size_t e = std::min(end_.offset, last->text.length());
        AttributedText tail = last->text.slice(e, last->text.length());
        auto head = doc.byId(first->id);
        if (firstKept && head && head->isTextBlock()) {
            AttributedText joined = head->text;
            joined.append(tail);
            context.replaceNode(withText(*head, std::move(joined)));
            context.removeNode(last->id);
        } else {
            context.replaceNode(withText(*last, std::move(tail)));
            if (!result_) {
                result_ = DocumentPosition{last->id, 0};
            }
        }
    } else if (end_.offset >= 1 && last->isDeletable()) {
        context.removeNode(last->id);
    } else if (!result_) {
        result_ = DocumentPosition{last->id, 0};
    }
    if (doc.empty()) {
        auto p = makeParagraph(AttributedText());
        context.insertNode(0, p);
        result_ = DocumentPosition{p->id, 0};
    } else if (!result_) {
        const std::size_t at = std::min(*ia, doc.size() - 1);
        const auto& b = doc.at(at);
        result_ = DocumentPosition{b->id, 0};
    }
}

void DeleteSelectionCommand::execute(EditContext& context) {
    const auto& sel = context.selection();
    if (!sel) {
        return;
    }
    auto range = context.document().normalize(*sel);
    if (!range) {
        return;
    }
    if (sel->isCollapsed()) {
        result_ = sel->extent;
        return;
    }
    DeleteContentCommand del(range->first, range->second);
    context.run(del);
    result_ = del.collapsedPosition();
    context.setSelection(
        result_ ? std::optional(DocumentSelection::collapsed(*result_)) : std::nullopt,
        "deleteContent");
}

void PasteStructuredContentCommand::execute(EditContext& context) {
    Document& doc = context.document();
    auto index = doc.indexOf(position_.nodeId);
    if (!index || content_.empty()) {
        return;
    }
    const BlockPtr target = doc.at(*index);
    if (!target->isTextBlock()) {
        return;
    }
    // Pasted ids must not clash with blocks already in the document (looked up through its
    // index, so a paste costs what it pastes) nor with each other.
    std::vector<BlockPtr> pasted =
        freshIds_ ? std::move(content_.mutableBlocks()) : withUniqueIds(content_.blocks(), doc);
    const std::size_t o = std::min(position_.offset, target->text.length());
    const AttributedText head = target->text.slice(0, o);
    const AttributedText tail = target->text.slice(o, target->text.length());
    const BlockPtr& first = pasted.front();
    const bool takeFirstKind =
        first->isTextBlock() && head.empty() && (target->text.empty() || isStructural(*first));

    if (pasted.size() == 1 && first->isTextBlock()) {
        AttributedText text = head;
        text.append(first->text);
        const std::size_t caret = text.length();
        text.append(tail);
        BlockPtr merged = takeFirstKind ? withText(*withId(*first, target->id), std::move(text))
                                        : withText(*target, std::move(text));
        context.replaceNode(std::move(merged));
        context.setSelection(DocumentSelection::collapsed({target->id, caret}), "insertContent");
        return;
    }

    std::vector<BlockPtr> out;
    if (first->isTextBlock()) {
        AttributedText text = head;
        text.append(first->text);
        out.push_back(takeFirstKind ? withText(*withId(*first, target->id), std::move(text))
                                    : withText(*target, std::move(text)));
    } else {
        if (!head.empty()) {
            out.push_back(withText(*target, head));
        }
        out.push_back(first);
    }
    // out[i] is pasted[i + 1 - firstMiddle] for the blocks pasted as they are.
    const auto firstMiddle = static_cast<std::ptrdiff_t>(out.size());
    out.reserve(out.size() + pasted.size());
    for (std::size_t i = 1; i + 1 < pasted.size(); ++i) {
        out.push_back(std::move(pasted[i]));
    }
    DocumentPosition caret;
    if (pasted.size() > 1) {
        const BlockPtr& last = pasted.back();
        if (last->isTextBlock()) {
            caret = {last->id, last->text.length()};
            AttributedText text = last->text;
            text.append(tail);
            out.push_back(withText(*last, std::move(text)));
        } else {
            out.push_back(last);
            caret = {last->id, 1};
            if (!tail.empty()) {
                auto rest = withText(*withId(*target, newNodeId()), tail);
                caret = {rest->id, 0};
                out.push_back(std::move(rest));
            }
        }
    } else {
        caret = {first->id, 1};
        if (!tail.empty()) {
            auto rest = withText(*withId(*target, head.empty() ? target->id : newNodeId()), tail);
            caret = {rest->id, 0};
            out.push_back(std::move(rest));
        }
    }
    // Only the blocks made here can carry the target's id: the pasted ones are fresh or were
    // renewed against the note (so every run below is new to it). Their ids are not read (a read
    // per pasted block was a cache miss each at 200 000 lines).
    const auto middleEnd =
        firstMiddle + static_cast<std::ptrdiff_t>(pasted.size() >= 2 ? pasted.size() - 2 : 0);
    auto isTarget = [&](std::size_t i) {
        const auto at = static_cast<std::ptrdiff_t>(i);
        return (at < firstMiddle || at >= middleEnd) && out[i]->id == target->id;
    };
    // The target keeps its place; the rest follows it.
    bool targetKept = false;
    for (std::size_t i = 0; i < out.size() && !targetKept; ++i) {
        targetKept = isTarget(i);
    }
    if (!targetKept) {
        context.removeNode(target->id);
    }
    // Runs of new blocks go in at once (one move of the note's tail each).
    std::size_t at = *index;
    for (std::size_t i = 0; i < out.size();) {
        if (isTarget(i)) {
            context.replaceNode(out[i]);
            ++at;
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < out.size() && !isTarget(end)) {
            ++end;
        }
        std::vector<BlockPtr> run;
        if (end == out.size()) {
            // The last run goes in in the vector it was gathered in (a fresh one for 200 000
            // blocks was page faults).
            out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(i));
            run = std::move(out);
        } else {
            run.assign(std::make_move_iterator(out.begin() + static_cast<std::ptrdiff_t>(i)),
                       std::make_move_iterator(out.begin() + static_cast<std::ptrdiff_t>(end)));
        }
        context.insertNodes(at, std::move(run), prepared_,
                            static_cast<std::ptrdiff_t>(i) + 1 - firstMiddle, true);
        at += end - i;
        i = end;
    }
    context.setSelection(DocumentSelection::collapsed(caret), "insertContent");
}

void ConvertTaskToParagraphCommand::execute(EditContext& context) {
    auto b = context.document().byId(nodeId_);
    if (b && b->kind == BlockKind::Task) {
        context.replaceNode(withoutTaskKeys(*b));
    }
}

namespace {

template <typename R, typename F>
RequestHandler handle(F make) {
    return [make](Editor& editor, const EditRequest& r) -> CommandPtr {
        if (const auto* typed = dynamic_cast<const R*>(&r)) {
            return make(editor, *typed);
        }
        return nullptr;
    };
}

// A command made of a function, for the small standard edits.
class LambdaCommand : public EditCommand {
  public:
    explicit LambdaCommand(std::function<void(EditContext&)> fn) : fn_(std::move(fn)) {}
    void execute(EditContext& context) override { fn_(context); }

  private:
    std::function<void(EditContext&)> fn_;
};

CommandPtr lambda(std::function<void(EditContext&)> fn) {
    return std::make_unique<LambdaCommand>(std::move(fn));
}

// Outside code a line feed ends the block: each further line opens a block of its own.
void insertLines(EditContext& c, DocumentPosition at, const AttributedText& t) {
    std::size_t from = 0;
    while (true) {
        const auto nl = t.text.find(u'\n', from);
        const std::size_t to = nl == std::u16string::npos ? t.length() : nl;
        if (to > from) {
            c.run(InsertTextCommand(at, t.slice(from, to)));
            if (c.selection()) {
                at = c.selection()->extent;
            }
        }
        if (nl == std::u16string::npos) {
            break;
        }
        c.run(SplitBlockCommand(at));
        if (!c.selection()) {
            break;
        }
        at = c.selection()->extent;
        from = nl + 1;
    }
}

}  // namespace

std::vector<RequestHandler> defaultRequestHandlers() {
    std::vector<RequestHandler> h;
    h.push_back(handle<InsertTextRequest>([](Editor& editor,
                                             const InsertTextRequest& r) -> CommandPtr {
        auto block = editor.document().byId(r.position.nodeId);
        auto attributions = r.attributions;
        // Text typed at the caret without styles of its own takes the typing style (a style
        // toggled on with a collapsed caret, or the one of the character before the caret).
        const auto& caret = editor.selection();
        if (attributions.empty() && caret && caret->isCollapsed() && caret->extent == r.position) {
            attributions = editor.typingAttributions();
        }
        if (block && block->isTextBlock()) {
            // Typing inside a link keeps the link whole, with its address.
            const std::size_t o = r.position.offset;
            if (o > 0 && o < block->text.length()) {
                for (const auto& a : block->text.attributionsAt(o - 1)) {
                    if (a.kind == Attribution::Kind::Link && block->text.hasAttributionAt(a, o) &&
                        std::find(attributions.begin(), attributions.end(), a) ==
                            attributions.end()) {
                        attributions.push_back(a);
                    }
                }
            }
        }
        AttributedText t;
        t.appendPlain(text::toUtf16(r.text), attributions);
        if (!block || block->isCodeBlock() || r.text.find('\n') == std::string::npos) {
            return std::make_unique<InsertTextCommand>(r.position, std::move(t));
        }
        auto position = r.position;
        return lambda([position, t](EditContext& c) { insertLines(c, position, t); });
    }));
    h.push_back(handle<InsertPlainTextAtCaretRequest>(
        [](Editor&, const InsertPlainTextAtCaretRequest& r) -> CommandPtr {
            const std::string text = r.text;
            return lambda([text](EditContext& c) {
                if (!c.selection()) {
                    return;
                }
                DeleteSelectionCommand del;
                c.run(del);
                if (!c.selection()) {
                    return;
                }
                const auto at = c.selection()->extent;
                auto block = c.document().byId(at.nodeId);
                auto t = AttributedText::fromUtf8(text);
                if (block && !block->isCodeBlock()) {
                    insertLines(c, at, t);
                } else {
                    c.run(InsertTextCommand(at, std::move(t)));
                }
            });
        }));
    h.push_back(handle<PasteRequest>([](Editor&, const PasteRequest& r) -> CommandPtr {
        return std::make_unique<InsertTextCommand>(r.position, AttributedText::fromUtf8(r.text));
    }));
    h.push_back(handle<DeleteSelectionRequest>([](Editor&, const DeleteSelectionRequest&) {
        return CommandPtr(std::make_unique<DeleteSelectionCommand>());
    }));
    h.push_back(handle<ChangeSelectionRequest>([](Editor&,
                                                  const ChangeSelectionRequest& r) -> CommandPtr {
        auto sel = r.selection;
        auto type = r.changeType;
        auto reason = r.reason;
        return lambda([sel, type, reason](EditContext& c) { c.setSelection(sel, type, reason); });
    }));
    h.push_back(handle<InsertNodeRequest>([](Editor&, const InsertNodeRequest& r) -> CommandPtr {
        auto index = r.index;
        auto block = r.block;
        return lambda([index, block](EditContext& c) { c.insertNode(index, block); });
    }));
    h.push_back(handle<ReplaceNodeRequest>([](Editor&, const ReplaceNodeRequest& r) -> CommandPtr {
        auto block = r.block;
        return lambda([block](EditContext& c) { c.replaceNode(block); });
    }));
    h.push_back(handle<DeleteNodeRequest>([](Editor&, const DeleteNodeRequest& r) -> CommandPtr {
        auto id = r.nodeId;
        return lambda([id](EditContext& c) {
            auto b = c.document().byId(id);
            if (b && b->isDeletable()) {
                c.removeNode(id);
                if (c.document().empty()) {
                    c.insertNode(0, makeParagraph(AttributedText()));
                }
            }
        });
    }));
    h.push_back(handle<ConvertTaskToParagraphRequest>(
        [](Editor&, const ConvertTaskToParagraphRequest& r) -> CommandPtr {
            return std::make_unique<ConvertTaskToParagraphCommand>(r.nodeId);
        }));
    h.push_back(handle<ChangeTaskCompletionRequest>(
        [](Editor&, const ChangeTaskCompletionRequest& r) -> CommandPtr {
            auto id = r.nodeId;
            bool done = r.completed;
            return lambda([id, done](EditContext& c) {
                auto b = c.document().byId(id);
                if (b && b->kind == BlockKind::Task && b->completed != done) {
                    auto copy = std::make_shared<Block>(*b);
                    copy->completed = done;
                    c.replaceNode(copy);
                }
            });
        }));
    h.push_back(handle<InsertPlaceholderAtCaretRequest>(
        [](Editor&, const InsertPlaceholderAtCaretRequest& r) -> CommandPtr {
            auto p = r.placeholder;
            return lambda([p](EditContext& c) {
                const auto& sel = c.selection();
                if (!sel || !sel->isCollapsed()) {
                    return;
                }
                AttributedText t;
                t.appendPlaceholder(p);
                c.run(InsertTextCommand(sel->extent, t));
            });
        }));
    h.push_back(
        handle<AddAttributionsRequest>([](Editor&, const AddAttributionsRequest& r) -> CommandPtr {
            auto range = r.range;
            auto attrs = r.attributions;
            return lambda([range, attrs](EditContext& c) {
                auto n = c.document().normalize(range);
                if (!n) {
                    return;
                }
                const std::size_t a = *c.document().indexOf(n->first.nodeId);
                const std::size_t b = *c.document().indexOf(n->second.nodeId);
                for (std::size_t i = a; i <= b; ++i) {
                    const auto block = c.document().at(i);
                    if (!block->isTextBlock()) {
                        continue;
                    }
                    AttributedText t = block->text;
                    const std::size_t s = i == a ? n->first.offset : 0;
                    const std::size_t e = i == b ? n->second.offset : t.length();
                    for (const auto& at : attrs) {
                        t.addAttribution(at, s, e);
                    }
                    c.replaceNode(withText(*block, std::move(t)));
                }
            });
        }));
    for (auto& handler : blockEditRequestHandlers()) {
        h.push_back(std::move(handler));
    }
    return h;
}

}  // namespace kestrova::thought_editor
