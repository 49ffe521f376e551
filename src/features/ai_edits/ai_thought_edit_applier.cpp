/*
 * Turns an edit offer into a saved note row: the stored row becomes a document, the parsed new
 * blocks are placed at the block the anchor resolves to, and the body forms are written back from
 * that one document. The checks come first and end in a refusal before anything is saved; history
 * and landed text follow only after the save. Storage is reached through the ports, and an
 * optional port left unset skips its step.
 */
#include "features/ai_edits/ai_thought_edit_applier.h"

#include "document/body_json.h"
#include "document/conversions.h"
#include "features/ai/chat/services/ai_markdown_to_document.h"
#include "features/ai/chat/services/ai_thought_edit_anchors.h"
#include "features/thought_editor/services/thought_draft_repository.h"
#include "features/thought_editor/services/thought_editor_history_repository.h"
#include "notes/repositories/thoughts_repository.h"

namespace kestrova::ai {

namespace {

using thought_editor::Block;
using thought_editor::BlockKind;
using thought_editor::BlockPtr;
using thought_editor::Document;

// The kinds that count as blank when they have no text. Other kinds, such as a table, are kept
// even if their plain text is empty.
bool isTextBlock(const Block& block) {
    return block.kind == BlockKind::Paragraph || block.kind == BlockKind::ListItem ||
           block.kind == BlockKind::Task;
}

bool isEmptyTextBlock(const Block& block) {
    return isTextBlock(block) && thought_editor::blockPlainText(block).empty();
}

// Table rows are candidates of their own, so an anchor may name one line of a table.
constexpr char kRowMark = '\x1f';

// Gives the anchor search one entry for each block, but one for each row of a table. Cells "a" and
// "b" in row 2 of table "t1" give the text "| a | b |" under the id "t1", the mark and "2".
std::vector<AiThoughtEditAnchorCandidate> anchorCandidates(const Document& document) {
    std::vector<AiThoughtEditAnchorCandidate> out;
    for (const BlockPtr& block : document.blocks()) {
        if (block->kind == BlockKind::Table) {
            for (std::size_t r = 0; r < block->rows.size(); ++r) {
                std::string line;
                for (const BlockPtr& cell : block->rows[r]) {
                    line += (line.empty() ? "| " : " | ") + thought_editor::blockPlainText(*cell);
                }
                out.push_back({block->id + kRowMark + std::to_string(r), line + " |"});
            }
            continue;
        }
        out.push_back({block->id, thought_editor::blockPlainText(*block)});
    }
    return out;
}

// Either a refusal with no blocks, or no refusal and the blocks that were put in, which the caller
// reports as landed.
struct DocumentEdit {
    std::optional<std::string> refusal;
    std::vector<BlockPtr> inserted;
};

// Changes the document in place, and only once the text and the anchor have passed, so a refusal
// leaves it as it was.
DocumentEdit editDocument(Document& document, AiThoughtEditOperation operation,
                          const std::string& anchor, const std::string& newText) {
    std::vector<BlockPtr> blocks;
    const Document parsed = aiMarkdownToDocument(newText);
    for (const BlockPtr& block : parsed.blocks()) {
        if (!isEmptyTextBlock(*block))
            blocks.push_back(block);
    }
    // Text that parses to nothing but blank blocks is refused; otherwise a replace would have no
    // front block to use.
    if (blocks.empty())
        return {kEditEmpty, {}};
    std::size_t at = 0;
    // Append needs no anchor, so it neither searches nor can fail on one; its index stays unused.
    if (operation != AiThoughtEditOperation::append) {
        const auto found = findThoughtEditAnchor(anchor, anchorCandidates(document));
        if (std::holds_alternative<AiThoughtEditAnchorAmbiguous>(found))
            return {kEditAnchorAmbiguous, {}};
        if (!std::holds_alternative<AiThoughtEditAnchorFound>(found))
            return {kEditAnchorMissing, {}};
        std::string id = std::get<AiThoughtEditAnchorFound>(found).nodeId;
        // Cuts a row id back to its table's id, so an edit anchored to a row acts on the whole
        // table block. An id without the mark is kept whole, since find then gives npos.
        id = id.substr(0, id.find(kRowMark));
        const auto index = document.indexOf(id);
        if (!index)
            return {kEditAnchorMissing, {}};
        at = *index;
    }
    switch (operation) {
        case AiThoughtEditOperation::append: {
            // A note holding just one blank text block counts as empty; without the removal the
            // appended text would start below a blank line.
            if (document.size() == 1 && isEmptyTextBlock(*document.at(0)))
                document.remove(0);
            for (const BlockPtr& block : blocks)
                document.insert(document.size(), block);
            break;
        }
        case AiThoughtEditOperation::insertAfter: {
            // The offset grows with i to keep the blocks in order: after index 2, three blocks
            // land at 3, 4 and 5.
            for (std::size_t i = 0; i < blocks.size(); ++i)
                document.insert(at + 1 + i, blocks[i]);
            break;
        }
        case AiThoughtEditOperation::replace:
        case AiThoughtEditOperation::replaceTable: {
            // The first block takes the anchor's place and the rest follow it: at index 2, three
            // blocks end up at 2, 3 and 4.
            document.replace(at, blocks.front());
            for (std::size_t i = 1; i < blocks.size(); ++i)
                document.insert(at + i, blocks[i]);
            break;
        }
    }
    return {std::nullopt, std::move(blocks)};
}

std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// The repository is a by-value parameter, so the coroutine's own frame keeps it alive until the
// recording is done, whatever happens to the function object that started it.
Task<void> recordHistoryStep(
    std::shared_ptr<thought_editor::ThoughtEditorHistoryRepository> history, db::Thought before,
    db::Thought after) {
    auto recording =
        history->recordLocal(after.id, thought_editor::historySnapshotOfThought(before),
                             thought_editor::historySnapshotOfThought(after));
    co_await std::move(recording);
}

}  // namespace

std::optional<std::string> applyEditToDocument(Document& document, AiThoughtEditOperation operation,
                                               const std::string& anchor,
                                               const std::string& newText) {
    return editDocument(document, operation, anchor, newText).refusal;
}

// Holds the repository by reference, so it must outlive these ports. With the draft, history and
// landed-text ports unset, apply skips those steps.
AiThoughtEditApplierPorts applierPortsOver(notes::ThoughtsRepository& repository) {
    AiThoughtEditApplierPorts ports;
    ports.getThought = [&repository](std::int64_t id) { return repository.getThoughtById(id); };
    ports.updateThought = [&repository](db::Thought row) {
        return repository.updateThought(std::move(row));
    };
    return ports;
}

AiThoughtEditApplierPorts applierPortsOver(
    std::shared_ptr<notes::ThoughtsRepository> repository,
    std::shared_ptr<thought_editor::ThoughtDraftRepository> drafts,
    std::shared_ptr<thought_editor::ThoughtEditorHistoryRepository> history) {
    AiThoughtEditApplierPorts ports;
    ports.getThought = [repository](std::int64_t id) { return repository->getThoughtById(id); };
    ports.updateThought = [repository](db::Thought row) {
        return repository->updateThought(std::move(row));
    };
    // A draft that exists but is not dirty does not block the edit.
    ports.hasUnsavedDraft = [drafts](std::int64_t id) -> Task<bool> {
        auto reading = drafts->draftFor(id);
        const std::optional<db::ThoughtDraft> draft = co_await std::move(reading);
        co_return draft && draft->dirty;
    };
    // The port stays empty without a repository, which callers test before recording.
    if (history) {
        ports.recordHistory = [history](db::Thought before, db::Thought after) {
            return recordHistoryStep(history, std::move(before), std::move(after));
        };
    }
    return ports;
}

// The ports are read again after each await, so the applier must stay alive until the task ends.
Task<AiThoughtEditResult> AiThoughtEditApplier::apply(AiThoughtEditOffer proposal) {
    auto reading = ports_.getThought(proposal.thoughtId);
    const std::optional<db::Thought> before = co_await std::move(reading);
    if (!before || before->deleted)
        co_return AiThoughtEditRefused{kEditNoteGone};
    // Asked before the document is built: writing the stored row while an editor holds unsaved
    // text would leave two diverging bodies.
    if (ports_.hasUnsavedDraft) {
        auto drafting = ports_.hasUnsavedDraft(proposal.thoughtId);
        if (co_await std::move(drafting))
            co_return AiThoughtEditRefused{kEditUnsavedChanges};
    }
    // Edits go to a copy; the row as read is still needed for the history step and for the undo.
    db::Thought row = *before;
    std::vector<BlockPtr> inserted;
    // An offer with only a title skips this, so the body columns keep their stored values.
    if (proposal.operation) {
        Document document = thought_editor::thoughtToDocument(row);
        DocumentEdit edit =
            editDocument(document, *proposal.operation, proposal.anchor, proposal.text);
        if (edit.refusal)
            co_return AiThoughtEditRefused{*edit.refusal};
        inserted = std::move(edit.inserted);
        // All the body forms are rewritten together, because a reader of any one of them must see
        // the same text.
        row.body = thought_editor::documentToMarkdown(document);
        row.bodyJson = thought_editor::documentToJson(document);
        row.bodyFormat = "superdoc";
        row.bodyPlaintext = thought_editor::documentToPlaintext(document);
    }
    if (proposal.title) {
        row.title = *proposal.title;
        row.preview = firstLine(*proposal.title);
    }
    row.updatedAt = ports_.clock();
    // A throw here leaves the function, so neither history nor landed text is recorded for a
    // failed save.
    auto saving = ports_.updateThought(row);
    db::Thought after = co_await std::move(saving);
    if (ports_.recordHistory) {
        auto recording = ports_.recordHistory(*before, after);
        co_await std::move(recording);
    }
    if (proposal.operation && ports_.landedText) {
        // Built from the inserted blocks alone, each with its plain text and whether it is a text
        // block; a title-only edit records nothing.
        std::vector<AiLandedNode> nodes;
        for (const BlockPtr& block : inserted)
            nodes.push_back({isTextBlock(*block), thought_editor::blockPlainText(*block)});
        ports_.landedText->recordApplied(proposal.thoughtId, nodes);
    }
    co_return AiThoughtEditApplied{*before, std::move(after)};
}

}  // namespace kestrova::ai
