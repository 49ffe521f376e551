/*
 * Applies edit requests to a document as all-or-nothing batches and keeps an undo history of them.
 * Editor::execute turns each request into a command through the first handler that accepts it, and
 * the command edits through an EditContext, which changes the document and logs an event for it.
 * The batch's events then decide whether a history step is recorded and are passed to the
 * listeners. Undo and redo put back stored snapshots and derive their events by comparing
 * documents.
 */
#include "features/thought_editor/logic/editor.h"

#include <algorithm>

namespace kestrova::thought_editor {

// The block's own id selects which node to replace; an unknown id changes nothing and logs no
// event.
void EditContext::replaceNode(BlockPtr block) {
    auto i = document_.indexOf(block->id);
    if (!i) {
        return;
    }
    // The id is copied out first, since the block is moved into the document before the event is
    // logged.
    const std::string id = block->id;
    document_.replace(*i, std::move(block));
    events_.push_back({ChangeType::NodeChanged, id, {}, {}, *i});
}

void EditContext::insertNode(std::size_t index, BlockPtr block) {
    const std::string id = block->id;
    // An index past the end appends: index 9 in a document of 3 blocks becomes 3, and the event
    // reports that 3.
    index = std::min(index, document_.size());
    document_.insert(index, std::move(block));
    events_.push_back({ChangeType::NodeInserted, id, {}, {}, index});
}

void EditContext::removeNode(const std::string& nodeId) {
    if (auto i = document_.indexOf(nodeId)) {
        document_.remove(*i);
        events_.push_back({ChangeType::NodeRemoved, nodeId, {}, {}, *i});
    }
}

void EditContext::setSelection(std::optional<DocumentSelection> selection, std::string changeType,
                               std::string reason) {
    selection_ = std::move(selection);
    events_.push_back({ChangeType::SelectionChanged, {}, std::move(reason), std::move(changeType)});
}

// For commands that change a node by other means than this context's methods. Without an event,
// execute would neither record the change for undo nor tell the listeners.
void EditContext::logChange(const std::string& nodeId) {
    events_.push_back({ChangeType::NodeChanged, nodeId, {}, {}});
}

Editor::Editor(Document document, std::optional<DocumentSelection> selection)
    : document_(std::move(document)),
      selection_(std::move(selection)),
      handlers_(defaultRequestHandlers()) {}

void Editor::prependHandlers(std::vector<RequestHandler> handlers) {
    // Handlers are tried from the front, so the new ones, in the order given, take precedence over
    // those already there.
    handlers.insert(handlers.end(), handlers_.begin(), handlers_.end());
    handlers_ = std::move(handlers);
}

void Editor::execute(const std::vector<RequestPtr>& requests) {
    // Snapshots from before the batch serve twice: for the rollback on an exception and as the
    // undo state of the new history step.
    const Document before = document_;
    const auto selectionBefore = selection_;
    std::vector<ChangeEvent> events;
    std::string typingNode;
    bool onlyTyping = !requests.empty();
    try {
        for (const auto& r : requests) {
            CommandPtr command;
            for (const auto& h : handlers_) {
                // The handler gets the editor itself, so for a later request in the batch it sees
                // the edits of the earlier ones.
                if ((command = h(*this, *r))) {
                    break;
                }
            }
            if (!command) {
                throw UnhandledRequestError("no handler for edit request");
            }
            const auto* typing = dynamic_cast<const InsertTextRequest*>(r.get());
            // A batch counts as typing only if each request inserts text into the same node and
            // its handler also answered with a plain insert. A handler that turns typed text into
            // something else starts its own undo step.
            if (!typing || !dynamic_cast<InsertTextCommand*>(command.get()) ||
                (!typingNode.empty() && typingNode != typing->position.nodeId)) {
                onlyTyping = false;
            } else {
                typingNode = typing->position.nodeId;
            }
            EditContext context(document_, selection_, events);
            command->execute(context);
        }
    } catch (...) {
        document_ = before;
        selection_ = selectionBefore;
        throw;
    }
    if (events.empty()) {
        return;
    }
    // Moving the selection alone adds no history step and leaves the redo steps in place.
    const bool contentChanged = std::any_of(events.begin(), events.end(), [](const auto& e) {
        return e.type != ChangeType::SelectionChanged;
    });
    if (contentChanged) {
        const auto now = clock_();
        // A new edit discards the redo steps: with 5 entries and undoIndex_ at 3, entries 3 and 4
        // go.
        history_.resize(undoIndex_);
        if (onlyTyping && !history_.empty() && history_.back().typingNode == typingNode &&
            now - history_.back().at <= kTypingGroupWindow) {
            // Merging leaves the entry's "before" alone, so one undo removes the whole run of
            // typing. Renewing the time makes the window count from the latest keystroke, not the
            // first.
            history_.back().after = document_;
            history_.back().selectionAfter = selection_;
            history_.back().at = now;
        } else {
            history_.push_back({before, selectionBefore, document_, selection_, now,
                                onlyTyping ? typingNode : std::string()});
            if (history_.size() > kMaxHistory) {
                history_.erase(history_.begin());
            }
        }
        undoIndex_ = history_.size();
    }
    notify(events);
}

void Editor::restore(const Document& document, const std::optional<DocumentSelection>& selection) {
    std::vector<ChangeEvent> events;
    // The comparison needs the old document, so all events are collected before document_ is
    // overwritten.
    for (const auto& b : document_.blocks()) {
        if (!document.indexOf(b->id)) {
            events.push_back({ChangeType::NodeRemoved, b->id, {}, {}});
        }
    }
    for (const auto& b : document.blocks()) {
        auto old = document_.byId(b->id);
        if (!old) {
            events.push_back({ChangeType::NodeInserted, b->id, {}, {}});
        } else if (old != b) {
            events.push_back({ChangeType::NodeChanged, b->id, {}, {}});
        }
    }
    document_ = document;
    selection_ = selection;
    events.push_back({ChangeType::SelectionChanged, {}, "contentChange", "undo"});
    notify(events);
}

void Editor::undo() {
    if (!canUndo()) {
        return;
    }
    // undoIndex_ counts the steps now applied. With 3 entries it is 3: undo lowers it to 2 and
    // restores entry 2's "before"; redo then restores entry 2's "after" and returns it to 3.
    --undoIndex_;
    const auto& e = history_[undoIndex_];
    restore(e.before, e.selectionBefore);
}

void Editor::redo() {
    if (!canRedo()) {
        return;
    }
    const auto& e = history_[undoIndex_++];
    restore(e.after, e.selectionAfter);
}

void Editor::clearHistory() {
    history_.clear();
    undoIndex_ = 0;
}

int Editor::addListener(ChangeListener listener) {
    listeners_.emplace_back(nextListener_, std::move(listener));
    return nextListener_++;
}

void Editor::removeListener(int id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void Editor::notify(const std::vector<ChangeEvent>& events) {
    // A listener may remove itself (or others) while being told.
    const auto copy = listeners_;
    // Since the copy is walked, a listener removed midway still gets this batch, and one added
    // midway waits for the next.
    for (const auto& [id, listener] : copy) {
        listener(events);
    }
}

}  // namespace kestrova::thought_editor
