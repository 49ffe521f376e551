/*
 * Runs edits on a document as transactions and keeps their undo history. Handlers turn requests
 * into commands, the commands edit through an EditContext, and the context logs each edit twice: a
 * change record for undo and an event for listeners. Reactions then get one pass over the
 * commands' events, and a throw rolls the document back from the change records. A finished
 * transaction goes through history, then typing style, then listeners, in that order, because
 * recording moves the changes out and a long notification ends by moving the events out. Undo and
 * redo replay the same records through applyBlockChange, backward or forward.
 */
#include "document/editor.h"

#include <algorithm>
#include <unordered_map>

#include "document/history_splice.h"

namespace kestrova::thought_editor {

namespace {

bool isSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\u00A0' || c == u'\u2028';
}

// Consecutive replacements of one block collapse into one change: a typing burst holds the
// block as it was and as it is, not every keystroke in between.
void appendChange(std::vector<BlockChange>& log, BlockChange change) {
    if (change.kind == BlockChange::Kind::Replaced && !log.empty()) {
        BlockChange& last = log.back();
        // Blocks are matched by pointer, so the two changes must meet at the very same block
        // object. An insertion absorbs a replacement too: inserting A0 at 3 and then replacing it
        // with A1 leaves one Inserted record holding A1, and undo simply takes the block out.
        if (last.kind != BlockChange::Kind::Removed && last.after == change.before &&
            last.index == change.index) {
            last.after = std::move(change.after);
            return;
        }
    }
    log.push_back(std::move(change));
}

// The history's log: as a transaction's, but a long text block's replacement is kept as a
// splice, and a burst of keys in it folds into one.
void appendToHistory(std::vector<BlockChange>& log, BlockChange change) {
    // A true result means the last record has already taken the change in, so appending it as well
    // would apply it twice.
    if (!log.empty() && foldIntoSplice(log.back(), change)) {
        return;
    }
    appendChange(log, std::move(change));
    // The last record is the one appendChange either extended or added, so this one check covers
    // both outcomes.
    if (shouldSplice(log.back())) {
        log.back() = toSplice(log.back());
    }
}

// Finds a block by id, trying the recorded index first to spare the lookup. Ids are compared
// rather than pointers because the document may now hold another version of the block. An empty
// result means the block is gone, and the callers then leave the document alone.
std::optional<std::size_t> locate(const Document& doc, std::size_t hint, const BlockPtr& block) {
    if (hint < doc.size() && doc.at(hint)->id == block->id) {
        return hint;
    }
    return doc.indexOf(block->id);
}

void emit(std::vector<ChangeEvent>* events, ChangeType type, const std::string& id,
          std::size_t index) {
    // The list is null while a failed transaction is rolled back, since its edits are not
    // announced.
    if (events) {
        events->push_back({type, id, {}, {}, index});
    }
}

// Puts a block in at an index; when its id is already there (a change from outside the
// history brought it back), the block there is replaced instead, so ids stay unique.
void putBack(Document& doc, std::size_t index, const BlockPtr& block,
             std::vector<ChangeEvent>* events) {
    if (auto i = doc.indexOf(block->id)) {
        doc.replace(*i, block);
        emit(events, ChangeType::NodeChanged, block->id, *i);
        return;
    }
    // The document may have grown shorter than when the index was recorded, so the block goes at
    // the end at the latest.
    index = std::min(index, doc.size());
    doc.insert(index, block);
    emit(events, ChangeType::NodeInserted, block->id, index);
}

void takeOut(Document& doc, std::size_t hint, const BlockPtr& block,
             std::vector<ChangeEvent>* events) {
    if (auto i = locate(doc, hint, block)) {
        doc.remove(*i);
        emit(events, ChangeType::NodeRemoved, block->id, *i);
    }
}

void swapIn(Document& doc, std::size_t hint, const BlockPtr& from, const BlockPtr& to,
            std::vector<ChangeEvent>* events) {
    if (auto i = locate(doc, hint, from)) {
        doc.replace(*i, to);
        emit(events, ChangeType::NodeChanged, to->id, *i);
    }
}

// Replays a replacement kept as a splice. The block is found through the record's after side in
// both directions, and the wanted version is built from the text the document holds now. That text
// must therefore be the one the splice was made against, which is why expandSplicesOf runs after
// edits outside the history.
void swapInRebuilt(Document& doc, const BlockChange& change, bool forward,
                   std::vector<ChangeEvent>* events) {
    auto i = locate(doc, change.index, change.after);
    if (!i) {
        return;
    }
    if (BlockPtr rebuilt = rebuildFromSplice(change, *doc.at(*i), forward)) {
        // The id is copied first because the block is moved into the document before the event is
        // sent.
        const std::string id = rebuilt->id;
        doc.replace(*i, std::move(rebuilt));
        emit(events, ChangeType::NodeChanged, id, *i);
    }
}

}  // namespace

// Applies one record, or its opposite when forward is false: an insertion backward is a removal, a
// removal backward puts the old block back. Indexes hold for the moment the record was made, so a
// list of changes must be replayed in order going forward and in reverse order going back.
void applyBlockChange(Document& document, const BlockChange& change, bool forward,
                      std::vector<ChangeEvent>* events) {
    using Kind = BlockChange::Kind;
    switch (change.kind) {
        case Kind::Inserted:
            forward ? putBack(document, change.index, change.after, events)
                    : takeOut(document, change.index, change.after, events);
            break;
        case Kind::Removed:
            forward ? takeOut(document, change.index, change.before, events)
                    : putBack(document, change.index, change.before, events);
            break;
        case Kind::Replaced:
            if (change.splice) {
                swapInRebuilt(document, change, forward, events);
                break;
            }
            forward ? swapIn(document, change.index, change.before, change.after, events)
                    : swapIn(document, change.index, change.after, change.before, events);
            break;
    }
}

void EditContext::record(BlockChange change) {
    if (changes_) {
        appendChange(*changes_, std::move(change));
    }
}

void EditContext::replaceNode(BlockPtr block) {
    auto i = document_.indexOf(block->id);
    if (!i) {
        return;
    }
    const std::string id = block->id;
    // The record has to be made before the replacement below, as it reads the old block from the
    // document.
    record({BlockChange::Kind::Replaced, *i, document_.at(*i), block, {}});
    document_.replace(*i, std::move(block));
    events_.push_back({ChangeType::NodeChanged, id, {}, {}, *i});
}

void EditContext::insertNode(std::size_t index, BlockPtr block) {
    const std::string id = block->id;
    // Clamped before anything is logged, so the record, the event and the document agree on one
    // index.
    index = std::min(index, document_.size());
    record({BlockChange::Kind::Inserted, index, nullptr, block, {}});
    document_.insert(index, std::move(block));
    events_.push_back({ChangeType::NodeInserted, id, {}, {}, index});
}

// Inserts a run of blocks at once. Block k is paired with prepared record from + k, so a from of
// -1 means the first block is the caller's own and the second one matches record 0. Whatever
// matches reuses its prepared record, in bulk through adoptPrepared or one by one in the loop, and
// the rest get new records.
void EditContext::insertNodes(std::size_t index, std::vector<BlockPtr> blocks,
                              PreparedInserts* prepared, std::ptrdiff_t from, bool fresh) {
    index = std::min(index, document_.size());
    // Taken before adoption. Adopted events are placed after those already logged, so this still
    // names the run's first event.
    const std::size_t firstEvent = events_.size();
    const std::size_t adopted = prepared ? adoptPrepared(index, blocks, *prepared, from) : 0;
    if (changes_) {
        changes_->reserve(changes_->size() + blocks.size() - adopted);
    }
    // Room for the few events a command logs after its run (the caret's), so they do not move
    // every event of a long run.
    events_.reserve(events_.size() + blocks.size() - adopted + 8);
    // Adoption empties the prepared events, which makes this count 0 and gives the remaining
    // blocks records of their own.
    const auto preparedCount = prepared ? static_cast<std::ptrdiff_t>(std::min(
                                              prepared->changes.size(), prepared->events.size()))
                                        : std::ptrdiff_t{0};
    for (std::size_t k = adopted; k < blocks.size(); ++k) {
        const std::ptrdiff_t j = from + static_cast<std::ptrdiff_t>(k);
        // A record taken once is moved from (its block null), so it never matches again.
        if (j >= 0 && j < preparedCount &&
            prepared->changes[static_cast<std::size_t>(j)].after == blocks[k]) {
            BlockChange& change = prepared->changes[static_cast<std::size_t>(j)];
            ChangeEvent& event = prepared->events[static_cast<std::size_t>(j)];
            // Prepared records are numbered from 0 within their own list, so they get their real
            // place in the document here.
            change.index = index + k;
            event.index = index + k;
            record(std::move(change));
            events_.push_back(std::move(event));
            continue;
        }
        record({BlockChange::Kind::Inserted, index + k, nullptr, blocks[k], {}});
        events_.push_back({ChangeType::NodeInserted, blocks[k]->id, {}, {}, index + k});
    }
    if (fresh && runs_ != nullptr && runsOpen_ && blocks.size() >= kLongRun) {
        InsertedRun run{firstEvent, blocks.size(), index, false, false};
        if (adopted > 0) {
            // Adopted blocks are not scanned again. The flags cover the whole prepared list, so
            // true may come from a prepared block outside the adopted stretch, while false does
            // rule out such blocks in it.
            run.anyCode = prepared->anyCode;
            run.anyTable = prepared->anyTable;
        }
        for (std::size_t k = adopted; k < blocks.size(); ++k) {
            run.anyCode = run.anyCode || blocks[k]->isCodeBlock();
            run.anyTable = run.anyTable || blocks[k]->kind == BlockKind::Table;
        }
        runs_->push_back(run);
    }
    // Comes last because the blocks are moved away here, and the records, events and flags above
    // read them.
    document_.insertRun(index, std::move(blocks));
}

namespace {

// `records` with only [from, from + count) kept, after `logged`: moved within the memory the
// records were made in (a fresh 20 MB for a paste's events was page faults on the main thread).
template <typename Record>
void spliceInto(std::vector<Record>& logged, std::vector<Record>& records, std::size_t from,
                std::size_t count) {
    const auto at = [&](std::size_t i) { return records.begin() + static_cast<std::ptrdiff_t>(i); };
    // For example, with 2 logged records, 10 prepared ones, from 3 and count 5, records 0 to 7
    // stay, the logged pair moves into places 1 and 2, and place 0 is erased. What remains is the
    // 2 logged records followed by the 5 of the run.
    records.erase(at(from + count), records.end());
    if (logged.size() <= from) {
        // The records before the run make room for those logged (a paste: the line pasted
        // into), so the run's records do not move.
        std::move(logged.begin(), logged.end(), at(from - logged.size()));
        records.erase(records.begin(), at(from - logged.size()));
    } else {
        // More was logged than fits in front of the run, so the run's records have to shift to
        // make room.
        records.erase(records.begin(), at(from));
        records.insert(records.begin(), std::make_move_iterator(logged.begin()),
                       std::make_move_iterator(logged.end()));
    }
    // The swap hands the large prepared buffer to the log. The clear marks the prepared list as
    // spent, which insertNodes and a later adoption rely on.
    logged.swap(records);
    records.clear();
}

}  // namespace

// Takes over the records of the leading blocks in one step and returns how many blocks that
// covers. On 0 nothing has been touched and the caller falls back to its loop. After a success the
// prepared records outside the adopted stretch are gone too.
std::size_t EditContext::adoptPrepared(std::size_t index, const std::vector<BlockPtr>& blocks,
                                       PreparedInserts& prepared, std::ptrdiff_t from) {
    // Only a long run of the prepared blocks themselves, in order, after a few logged records;
    // the blocks after it that are not theirs (the last pasted line joined with the rest of
    // the line pasted into) get records of their own.
    constexpr std::size_t kFew = 64;
    // A negative start would put a block without a record at the head of the run. The limit on
    // logged records keeps the moving of them in spliceInto short.
    if (from < 0 || events_.size() > kFew || (changes_ && changes_->size() > kFew) ||
        prepared.changes.size() != prepared.events.size() ||
        static_cast<std::size_t>(from) >= prepared.changes.size()) {
        return 0;
    }
    const auto start = static_cast<std::size_t>(from);
    const std::size_t most = std::min(blocks.size(), prepared.changes.size() - start);
    std::size_t n = 0;
    // Stops at the first block that is not the same object. With 1000 prepared blocks of which the
    // last was rebuilt on pasting, n ends at 999.
    while (n < most && prepared.changes[start + n].after == blocks[n]) {
        ++n;
    }
    if (n < kFew) {
        return 0;
    }
    // The old size is needed after the splice, when the log has grown, to find where the run
    // begins.
    const std::size_t loggedEvents = events_.size();
    spliceInto(events_, prepared.events, start, n);
    for (std::size_t k = 0; k < n; ++k) {
        events_[loggedEvents + k].index = index + k;
    }
    if (changes_) {
        // Each record stands alone: no replacement of one block to fold into the one before.
        const std::size_t loggedChanges = changes_->size();
        spliceInto(*changes_, prepared.changes, start, n);
        for (std::size_t k = 0; k < n; ++k) {
            (*changes_)[loggedChanges + k].index = index + k;
        }
    }
    return n;
}

// Builds the records for a run without touching a document, so it needs no editor. Both lists must
// stay parallel, one entry per block, and insertNodes must be given the same block objects, since
// it matches them by pointer.
PreparedInserts prepareInserts(const std::vector<BlockPtr>& blocks) {
    PreparedInserts prepared;
    // Room for the records a paste logs around its run, so they fit without a move.
    prepared.events.reserve(blocks.size() + 16);
    prepared.changes.reserve(blocks.size() + 16);
    prepared.anyCode = false;
    prepared.anyTable = false;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        prepared.events.push_back({ChangeType::NodeInserted, blocks[k]->id, {}, {}, k});
        prepared.changes.push_back({BlockChange::Kind::Inserted, k, nullptr, blocks[k], {}});
        prepared.anyCode = prepared.anyCode || blocks[k]->isCodeBlock();
        prepared.anyTable = prepared.anyTable || blocks[k]->kind == BlockKind::Table;
    }
    return prepared;
}

void EditContext::removeNode(const std::string& nodeId) {
    if (auto i = document_.indexOf(nodeId)) {
        removeNodeAt(*i);
    }
}

void EditContext::removeNodeAt(std::size_t index) {
    if (index >= document_.size()) {
        return;
    }
    // Holding the block here keeps its id readable for the event after the document has let go of
    // it.
    const BlockPtr block = document_.at(index);
    record({BlockChange::Kind::Removed, index, block, nullptr, {}});
    document_.remove(index);
    events_.push_back({ChangeType::NodeRemoved, block->id, {}, {}, index});
}

// Logs an event but no change record. A transaction that only moves the caret therefore makes no
// undo step, and run has to restore the selection separately when it fails.
void EditContext::setSelection(std::optional<DocumentSelection> selection, std::string changeType,
                               std::string reason) {
    selection_ = std::move(selection);
    events_.push_back(
        {ChangeType::SelectionChanged, {}, std::move(reason), std::move(changeType), 0});
}

// Announces a change to a block without recording one, so undo knows nothing of it. An id not in
// the document is reported with index 0.
void EditContext::logChange(const std::string& nodeId) {
    events_.push_back(
        {ChangeType::NodeChanged, nodeId, {}, {}, document_.indexOf(nodeId).value_or(0)});
}

namespace {

// A run is told whole only when no insert or removal follows it: one would move its blocks
// from the indexes it names.
void keepWholeRuns(std::vector<InsertedRun>& runs, const std::vector<ChangeEvent>& events) {
    // Replacements and caret events after a run are harmless, as they shift no index. An insertion
    // at 0 after a run at 5 would leave the run starting at 6, so that run is dropped and its
    // events are read one by one.
    std::erase_if(runs, [&](const InsertedRun& run) {
        for (std::size_t i = run.firstEvent + run.count; i < events.size(); ++i) {
            if (events[i].type == ChangeType::NodeInserted ||
                events[i].type == ChangeType::NodeRemoved) {
                return true;
            }
        }
        return false;
    });
}

}  // namespace

Editor::Editor(Document document, std::optional<DocumentSelection> selection)
    : document_(std::move(document)),
      selection_(std::move(selection)),
      handlers_(defaultRequestHandlers()),
      reactions_(defaultEditReactions()) {}

// The first handler to return a command wins, so handlers put in front can override the default
// ones.
void Editor::prependHandlers(std::vector<RequestHandler> handlers) {
    handlers.insert(handlers.end(), handlers_.begin(), handlers_.end());
    handlers_ = std::move(handlers);
}

// Executes the requests and, if asked, the reactions, as one unit that either completes or leaves
// document and selection as they were. On return typingNode is set only when the whole transaction
// was plain typing in a single block, which record uses to group keystrokes.
Editor::Transaction Editor::run(const std::vector<RequestPtr>& requests, bool react) {
    Transaction t;
    const auto selectionBefore = selection_;
    bool onlyTyping = !requests.empty();
    try {
        EditContext context(document_, selection_, t.events, &t.changes, &t.runs);
        for (const auto& r : requests) {
            CommandPtr command;
            for (const auto& h : handlers_) {
                if ((command = h(*this, *r))) {
                    break;
                }
            }
            if (!command) {
                // Earlier requests in the list may already have run; the catch below takes them
                // back.
                throw UnhandledRequestError("no handler for edit request");
            }
            // Both the request and the command are checked, because a handler may answer a text
            // insert with some other command, and that must not be merged into a typing step.
            const auto* typing = dynamic_cast<const InsertTextRequest*>(r.get());
            if (!typing || typing->text.empty() ||
                !dynamic_cast<InsertTextCommand*>(command.get()) ||
                (!t.typingNode.empty() && t.typingNode != typing->position.nodeId)) {
                onlyTyping = false;
            } else {
                const std::u16string chars = AttributedText::fromUtf8(typing->text).text;
                // Only the first typed text sets the start and the boundary, as they describe
                // where the whole transaction began.
                if (t.typingNode.empty() && !chars.empty()) {
                    t.typingBoundary = !isSpace(chars.front());
                    t.typingStart = typing->position;
                }
                t.typingNode = typing->position.nodeId;
                if (!chars.empty()) {
                    t.lastTyped = chars.back();
                }
            }
            command->execute(context);
        }
        if (react && !t.changes.empty() && !reactions_.empty()) {
            const std::size_t before = t.changes.size();
            // The count alone would miss a reaction that replaces the block just typed in, since
            // appendChange folds that into the last record. Its after pointer does change, so it
            // is compared as well.
            const BlockPtr lastAfter = t.changes.back().after;
            // The reactions see the commands' events; theirs follow. Moved aside rather than
            // copied: a paste logs an event per line.
            std::vector<ChangeEvent> events = std::move(t.events);
            // The context still logs into this list, so it is emptied for the reactions' own
            // events.
            t.events.clear();
            // Reactions log into a list that starts again at 0, so a run noted now would name the
            // wrong first event once the two lists are joined.
            context.runsOpen_ = false;
            for (const auto& reaction : reactions_) {
                reaction(context, events);
            }
            events.insert(events.end(), std::make_move_iterator(t.events.begin()),
                          std::make_move_iterator(t.events.end()));
            t.events = std::move(events);
            // A reaction that reshaped the text makes the step its own, so undo takes back the
            // conversion alone.
            if (t.changes.size() != before || t.changes.back().after != lastAfter) {
                onlyTyping = false;
            }
        }
        keepWholeRuns(t.runs, t.events);
    } catch (...) {
        // Undone from the last change to the first, because each index is valid only while the
        // earlier changes are still in place.
        for (auto it = t.changes.rbegin(); it != t.changes.rend(); ++it) {
            applyBlockChange(document_, *it, false, nullptr);
        }
        selection_ = selectionBefore;
        throw;
    }
    if (!onlyTyping || t.changes.empty()) {
        t.typingNode.clear();
    }
    return t;
}

// Stores a transaction in one of three ways: folded into the last entry by burst key, folded into
// it as continued typing, or as a new entry. It moves the changes out of the transaction.
void Editor::record(Transaction& t, const std::optional<DocumentSelection>& selectionBefore,
                    const std::string& burstKey) {
    if (t.changes.empty()) {
        // A caret move ends the typing step, so text typed afterwards is undone separately.
        if (selection_ != selectionBefore) {
            typingBroken_ = true;
        }
        return;
    }
    const auto now = clock_();
    // Has to be read before the resize drops the undone entries, after which it would always be
    // true.
    const bool atEnd = undoIndex_ == history_.size();
    history_.resize(undoIndex_);
    if (!burstKey.empty() && atEnd && !history_.empty() && history_.back().burstKey == burstKey &&
        now - history_.back().at <= kEditBurstWindow) {
        HistoryEntry& last = history_.back();
        for (auto& c : t.changes) {
            appendToHistory(last.changes, std::move(c));
        }
        // The entry keeps its first selectionBefore, so undo returns to the caret before the whole
        // burst. Renewing the time makes the window count from the latest edit, not from the
        // first.
        last.selectionAfter = selection_;
        last.at = now;
        undoIndex_ = history_.size();
        return;
    }
    const bool typing = !t.typingNode.empty();
    if (typing && !typingBroken_ && !history_.empty()) {
        HistoryEntry& last = history_.back();
        // A space stays with the word before it. Typing "ab cd" key by key gives the steps "ab "
        // and "cd", because c follows a space and is not one itself. A second space in a row
        // starts no new step.
        const bool newWord = isSpace(last.lastTyped) && t.typingBoundary;
        // A burst goes on only where it left the caret.
        const bool continues = last.selectionAfter && last.selectionAfter->isCollapsed() &&
                               last.selectionAfter->extent == t.typingStart;
        if (last.typingNode == t.typingNode && continues && now - last.at <= kTypingGroupWindow &&
            !newWord) {
            for (auto& c : t.changes) {
                appendToHistory(last.changes, std::move(c));
            }
            last.selectionAfter = selection_;
            last.at = now;
            last.lastTyped = t.lastTyped;
            undoIndex_ = history_.size();
            return;
        }
    }
    // Records of a new entry skip appendToHistory, so long text replacements are turned into
    // splices here.
    for (auto& c : t.changes) {
        if (shouldSplice(c)) {
            c = toSplice(c);
        }
    }
    history_.push_back({std::move(t.changes), selectionBefore, selection_, now,
                        typing ? t.typingNode : std::string(), t.lastTyped, burstKey});
    if (history_.size() > kMaxHistory) {
        history_.pop_front();
    }
    // Set after the oldest entry may have been dropped, so it counts the entries really held.
    undoIndex_ = history_.size();
    typingBroken_ = !typing;
}

// The old selection is copied up front because run changes it. Listeners are told last, when
// history and typing style are settled.
void Editor::execute(const std::vector<RequestPtr>& requests) {
    const auto selectionBefore = selection_;
    Transaction t = run(requests, true);
    if (t.events.empty()) {
        return;
    }
    record(t, selectionBefore);
    updateTypingStyle(t.events, selection_ != selectionBefore, t.runs);
    notifyAndRelease(t);
}

// Works as execute does, but edits with the same key that follow one another within the burst
// window share one undo step.
void Editor::executeInBurst(const std::vector<RequestPtr>& requests, const std::string& burstKey) {
    const auto selectionBefore = selection_;
    Transaction t = run(requests, true);
    if (t.events.empty()) {
        return;
    }
    record(t, selectionBefore, burstKey);
    updateTypingStyle(t.events, selection_ != selectionBefore, t.runs);
    notifyAndRelease(t);
}

// Edits without reactions and without an undo step. Later typing must not join an entry from
// before the edit, and splices over the touched blocks must be expanded, because undo would
// rebuild them from text that has since changed.
void Editor::executeOutsideHistory(const std::vector<RequestPtr>& requests) {
    Transaction t = run(requests, false);
    if (t.events.empty()) {
        return;
    }
    typingBroken_ = true;
    expandSplicesOf(t.changes);
    updateTypingStyle(t.events, true, t.runs);
    notifyAndRelease(t);
}

void Editor::expandSplicesOf(const std::vector<BlockChange>& outside) {
    const bool anySplice = std::any_of(history_.begin(), history_.end(), [](const auto& e) {
        return std::any_of(e.changes.begin(), e.changes.end(),
                           [](const BlockChange& c) { return c.splice != nullptr; });
    });
    if (!anySplice) {
        return;
    }
    const auto idOf = [](const BlockChange& c) -> const std::string& {
        return c.before ? c.before->id : c.after->id;
    };
    // Each block the outside change touched, as the document held it before.
    std::unordered_map<std::string, BlockPtr> held;
    for (const auto& c : outside) {
        // The first record of a block wins, giving its state before the whole edit. It is null for
        // a block the edit inserted.
        held.try_emplace(idOf(c), c.before);
    }
    for (const auto& [id, block] : held) {
        BlockPtr current = block;
        // With undoIndex_ at 3 of 5 entries, this walks 2, 1, 0, the order in which undo would
        // take them, and the loop further down walks 3, 4 as redo would.
        for (std::size_t i = undoIndex_; i-- > 0;) {
            auto& changes = history_[i].changes;
            for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
                if (idOf(*it) == id) {
                    expandGoingBack(*it, current);
                }
            }
        }
        // The redo entries start from the same state as the undo walk did, so the walk begins
        // again from the held block.
        current = block;
        for (std::size_t i = undoIndex_; i < history_.size(); ++i) {
            for (auto& c : history_[i].changes) {
                if (idOf(c) == id) {
                    expandGoingForward(c, current);
                }
            }
        }
    }
}

void Editor::replaceDocument(Document document, std::optional<DocumentSelection> selection) {
    std::vector<ChangeEvent> events;
    events.reserve(document_.size() + document.size() + 1);
    // Removals are listed from the end so that each index is still right if the events are
    // replayed one by one. They must be built before the old document is overwritten.
    for (std::size_t i = document_.size(); i-- > 0;) {
        events.push_back({ChangeType::NodeRemoved, document_.at(i)->id, {}, {}, i});
    }
    for (std::size_t i = 0; i < document.size(); ++i) {
        events.push_back({ChangeType::NodeInserted, document.at(i)->id, {}, {}, i});
    }
    document_ = std::move(document);
    selection_ = std::move(selection);
    events.push_back({ChangeType::SelectionChanged, {}, "contentChange", "replaceDocument", 0});
    // The records refer to blocks of the old document and cannot be replayed on the new one.
    clearHistory();
    typingAttributions_.clear();
    notify(events);
}

void Editor::applyHistory(const HistoryEntry& entry, bool forward) {
    std::vector<ChangeEvent> events;
    if (forward) {
        for (const auto& c : entry.changes) {
            applyBlockChange(document_, c, true, &events);
        }
        selection_ = entry.selectionAfter;
    } else {
        for (auto it = entry.changes.rbegin(); it != entry.changes.rend(); ++it) {
            applyBlockChange(document_, *it, false, &events);
        }
        selection_ = entry.selectionBefore;
    }
    events.push_back(
        {ChangeType::SelectionChanged, {}, "contentChange", forward ? "redo" : "undo", 0});
    typingBroken_ = true;
    updateTypingStyle(events, true);
    notify(events);
}

void Editor::undo() {
    if (!canUndo()) {
        return;
    }
    // undoIndex_ counts the entries in effect. With 3 entries and the index at 3, undo steps to 2
    // and reverses entry 2, which redo would then apply again.
    --undoIndex_;
    applyHistory(history_[undoIndex_], false);
}

void Editor::redo() {
    if (!canRedo()) {
        return;
    }
    // The index is advanced before applyHistory runs, so listeners it notifies already see the new
    // position.
    applyHistory(history_[undoIndex_++], true);
}

void Editor::clearHistory() {
    history_.clear();
    undoIndex_ = 0;
    typingBroken_ = true;
}

std::size_t Editor::historyChangeCount() const {
    std::size_t n = 0;
    for (const auto& e : history_) {
        n += e.changes.size();
    }
    return n;
}

void Editor::toggleTypingAttribution(const Attribution& attribution) {
    auto it = std::find(typingAttributions_.begin(), typingAttributions_.end(), attribution);
    if (it != typingAttributions_.end()) {
        typingAttributions_.erase(it);
    } else {
        typingAttributions_.push_back(attribution);
        std::sort(typingAttributions_.begin(), typingAttributions_.end());
    }
    // Tells listeners that the style changed although the caret did not move. It does not pass
    // through updateTypingStyle, which would clear the toggled style on this reason.
    notify({{ChangeType::SelectionChanged, {}, "userInteraction", "typingStyle", 0}});
}

void Editor::updateTypingStyle(const std::vector<ChangeEvent>& events, bool moved,
                               const std::vector<InsertedRun>& runs) {
    if (!moved) {
        return;
    }
    // Only a caret the user (or undo) placed takes the styles around it; typing keeps the
    // style it was given, including one toggled on before the first character. A run of
    // inserts holds no selection change: a paste's are passed over.
    const bool placed = !forEachEventOutsideRuns(
        events, runs, [](const InsertedRun&) { return true; },
        [](const ChangeEvent& e) {
            // Returning false stops the walk at the first event that placed the caret, and the
            // negation above turns that into placed being true.
            return !(e.type == ChangeType::SelectionChanged &&
                     (e.reason == "userInteraction" || e.changeType == "undo" ||
                      e.changeType == "redo" || e.changeType == "deleteContent"));
        });
    if (!placed) {
        return;
    }
    // Cleared before the checks below, so a caret at the start of a block, or a stretched
    // selection, leaves no style behind.
    typingAttributions_.clear();
    if (!selection_ || !selection_->isCollapsed()) {
        return;
    }
    auto block = document_.byId(selection_->extent.nodeId);
    const std::size_t offset = selection_->extent.offset;
    if (!block || !block->isTextBlock() || offset == 0 || offset > block->text.length()) {
        return;
    }
    // The style comes from the character before the caret: at offset 5 it is that of character 4.
    // Links are left out so that typing after one does not lengthen it.
    for (auto& a : block->text.attributionsAt(offset - 1)) {
        if (a.kind != Attribution::Kind::Link) {
            typingAttributions_.push_back(std::move(a));
        }
    }
}

int Editor::addListener(ChangeListener listener) {
    // The number returned is the one removeListener expects. The counter only goes up, so a
    // removed listener's number is not handed out again.
    listeners_.emplace_back(nextListener_, std::move(listener));
    return nextListener_++;
}

void Editor::removeListener(int id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void Editor::notify(const std::vector<ChangeEvent>& events, const std::vector<InsertedRun>* runs) {
    // A listener may remove itself (or others) while being told, or run an edit of its own
    // (whose runs are told with it).
    const auto copy = listeners_;
    const auto* outer = notifiedRuns_;
    // Each round takes its own number. If the counter has moved on after a listener returns, that
    // listener caused another round.
    const auto told = ++notifications_;
    notifiedRuns_ = runs != nullptr && !runs->empty() ? runs : nullptr;
    for (const auto& [id, listener] : copy) {
        listener(events);
        if (notifications_ != told) {
            notifiedRuns_ = nullptr;  // an edit told meanwhile may have moved the runs' blocks
        }
    }
    // The pointer refers to the caller's transaction, so it must not outlast this call. A nested
    // round gives the outer one its pointer back, and the outer loop then clears it on seeing the
    // counter.
    notifiedRuns_ = outer;
}

void Editor::notifyAndRelease(Transaction& t) {
    notify(t.events, &t.runs);
    if (t.events.size() < EditContext::kLongRun) {
        return;
    }
    // Freeing 200 000 events (a string each) held the paste's turn for 7-13 ms.
    if (releaser_.joinable()) {
        releaser_.join();
    }
    // The events move into the thread's closure and are freed there by the swap with an empty
    // list. The transaction's events must not be read after this.
    releaser_ = std::jthread(
        [events = std::move(t.events)]() mutable { std::vector<ChangeEvent>().swap(events); });
}

// Hands document and history over as one opaque holder and leaves the editor empty, without
// telling listeners. The contents are destroyed when the last copy of the pointer goes, so the
// caller decides when and on which thread that cost falls.
std::shared_ptr<void> Editor::takeContents() {
    struct Contents {
        Document document;
        std::deque<HistoryEntry> history;
    };
    auto held = std::make_shared<Contents>(Contents{std::move(document_), std::move(history_)});
    document_ = Document();
    history_.clear();
    undoIndex_ = 0;
    selection_.reset();
    return held;
}

}  // namespace kestrova::thought_editor
