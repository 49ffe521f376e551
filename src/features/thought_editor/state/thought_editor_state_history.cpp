// The persisted undo history as the editor drives it: a checkpoint 400 ms after the last edit,
// and undo/redo that put a whole entry back and save it like any edit.
#include <utility>

#include "core/async/worker_pool.h"
#include "core/platform/memory_release.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "document/body_json.h"
#include "document/conversions.h"
#include "features/thought_editor/state/long_write_trim.h"
#include "features/thought_editor/state/thought_editor_state.h"

namespace kestrova::thought_editor {
namespace {

struct SelectionOffsets {
    long base = 0;
    long extent = 0;
};

std::optional<long> offsetOf(const Document& doc, const DocumentPosition& position) {
    long before = 0;
    for (const auto& block : doc.blocks()) {
        if (!block->isTextBlock()) {
            continue;
        }
        if (block->id == position.nodeId) {
            return before + static_cast<long>(position.offset);
        }
        before += static_cast<long>(block->text.length()) + 1;
    }
    return std::nullopt;
}

std::optional<DocumentPosition> positionAt(const Document& doc, long offset) {
    if (offset < 0) {
        return std::nullopt;
    }
    const Block* last = nullptr;
    for (const auto& block : doc.blocks()) {
        if (!block->isTextBlock()) {
            continue;
        }
        last = block.get();
        const long length = static_cast<long>(block->text.length());
        if (offset <= length) {
            return DocumentPosition{block->id, static_cast<std::size_t>(offset)};
        }
        offset -= length + 1;
    }
    if (last == nullptr) {
        return std::nullopt;
    }
    return DocumentPosition{last->id, last->text.length()};
}

Document documentFromHistorySnapshot(const ThoughtEditorHistorySnapshot& snapshot) {
    if (snapshot.bodyFormat == "superdoc" && snapshot.bodyJson &&
        !text::trim(*snapshot.bodyJson).empty()) {
        return documentFromJson(*snapshot.bodyJson, snapshot.bodyPlaintext);
    }
    return markdownToDocument(snapshot.body);
}

std::optional<DocumentSelection> restoredSelection(const Document& before, const Document& after,
                                                   const std::optional<DocumentSelection>& old) {
    if (!old) {
        return std::nullopt;
    }
    const auto base = offsetOf(before, old->base);
    const auto extent = offsetOf(before, old->extent);
    if (base && extent) {
        auto b = positionAt(after, *base);
        auto e = positionAt(after, *extent);
        if (!b || !e) {
            return std::nullopt;
        }
        return DocumentSelection{*b, *e};
    }
    if (after.byId(old->base.nodeId) && after.byId(old->extent.nodeId)) {
        return old;
    }
    return std::nullopt;
}

// The text blocks' texts, each followed by a line feed: the offsets of `offsetOf`.
std::u16string flatText(const Document& doc) {
    std::u16string out;
    for (const auto& block : doc.blocks()) {
        if (block->isTextBlock()) {
            out += block->text.text;
            out += u'\n';
        }
    }
    return out;
}

// Where an undo or redo changed the text: from `start`, up to `beforeEnd` in the old text and
// `afterEnd` in the restored one; none when the texts are the same (a change of styles or of a
// media block).
struct TextChange {
    long start = 0;
    long beforeEnd = 0;
    long afterEnd = 0;
};
std::optional<TextChange> changedRange(const Document& before, const Document& after) {
    const std::u16string a = flatText(before);
    const std::u16string b = flatText(after);
    std::size_t prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) {
        ++prefix;
    }
    if (prefix == a.size() && prefix == b.size()) {
        return std::nullopt;
    }
    std::size_t suffix = 0;
    while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
           a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix]) {
        ++suffix;
    }
    return TextChange{static_cast<long>(prefix), static_cast<long>(a.size() - suffix),
                      static_cast<long>(b.size() - suffix)};
}

// The selection after an undo or redo: an expanded selection, or a caret that touches the
// change, at its offsets; a caret away from the change (often off screen) moves to the end of
// the change, so the view goes to what changed and the next key lands there.
std::optional<DocumentSelection> selectionAfterHistoryStep(
    const Document& before, const Document& after, const std::optional<DocumentSelection>& old,
    std::optional<DocumentSelection> restored) {
    if (!old || !old->isCollapsed()) {
        return restored;
    }
    const auto change = changedRange(before, after);
    if (!change) {
        return restored;
    }
    const auto base = offsetOf(before, old->base);
    const auto extent = offsetOf(before, old->extent);
    if (base && extent) {
        const long from = std::min(*base, *extent);
        const long to = std::max(*base, *extent);
        if (to >= change->start && from <= change->beforeEnd) {
            return restored;
        }
    }
    const auto at = positionAt(after, change->afterEnd);
    if (!at) {
        return restored;
    }
    return DocumentSelection::collapsed(*at);
}

// The stored body leaves out a last empty paragraph (a note ends with its text), so a new line
// typed at the end reads back as the text before it. The history's copy keeps it: an undo then
// steps back to the new line, as the user made it, before it takes the line away.
bool keepsLastEmptyParagraph(const Document& doc, std::string_view bodyJson) {
    return !doc.empty() && isUnwrittenTrailingBlock(doc, doc.size() - 1) &&
           bodyJson.ends_with("]}");
}

std::string withLastEmptyParagraph(const Document& doc, std::string bodyJson) {
    if (!keepsLastEmptyParagraph(doc, bodyJson)) {
        return bodyJson;
    }
    const bool noOps = bodyJson.ends_with("[]}");
    bodyJson.insert(bodyJson.size() - 2, noOps ? R"({"insert":"\n"})" : R"(,{"insert":"\n"})");
    return bodyJson;
}

}  // namespace

void ThoughtEditorState::applyHistoryState(ThoughtEditorHistoryState state) {
    historyState_ = std::move(state);
    // A long note's current entry is not kept here: it was one more whole copy of the note's
    // forms for as long as the editor is open. A checkpoint then leaves the comparison with it
    // to the history's own transaction, which skips an unchanged text as well.
    currentEntryKept_ = true;
    const int index = historyState_.index;
    if (index >= 0 && index < static_cast<int>(historyState_.entries.size())) {
        auto& entry = historyState_.entries[static_cast<std::size_t>(index)].snapshot;
        if (historyState_.entries[static_cast<std::size_t>(index)].contentLeftOut ||
            isLongHistoryEntry(entry)) {
            freeValue(entry);
            currentEntryKept_ = false;
        }
    }
    undoRedo_ = {historyState_.canRedo(), historyState_.canUndo(), historyState_.redoCloud(),
                 historyState_.undoCloud()};
    notify(EditorStateChange::history);
}

void ThoughtEditorState::loadHistory() {
    if (!currentThought_) {
        applyHistoryState({});
        return;
    }
    // The row is copied for a first entry only when the note has no history yet: it is megabytes
    // for a long note, and each copy on this thread added to the stall of its opening.
    auto load = [](ThoughtEditorState* self, LifetimeToken alive, std::int64_t id) -> Task<void> {
        auto loading = self->services_.history->loadExisting(id);
        std::optional<ThoughtEditorHistoryState> state = co_await std::move(loading);
        if (!alive.isAlive() || self->activeThoughtId_ != id) {
            co_return;
        }
        if (!state) {
            if (!self->currentThought_ || self->currentThought_->id != id) {
                co_return;
            }
            auto seeding = self->services_.history->loadForThought(*self->currentThought_);
            state = co_await std::move(seeding);
            if (!alive.isAlive() || self->activeThoughtId_ != id) {
                co_return;
            }
        }
        self->applyHistoryState(std::move(*state));
    };
    spawn(load(this, token(), currentThought_->id), "editor history load");
}

void ThoughtEditorState::scheduleHistoryCheckpoint() {
    if (applyingHistory_) {
        return;
    }
    editedSinceHistory_ = true;
    historyTimer_.start(services_.timers->oneShot(kHistoryDelay, [this] {
        historyTimer_.clear();
        if (isDisposed_ || applyingHistory_) {
            return;
        }
        // A draft is writing the forms of this very text on a worker (a long paste's take a
        // second): the checkpoint waits for them rather than writing them again on this thread.
        if (!convertingBlocks_.empty() && historyDeferrals_ < kMostHistoryDeferrals &&
            convertingBlocks_ == document().blocks()) {
            ++historyDeferrals_;
            scheduleHistoryCheckpoint();
            return;
        }
        historyDeferrals_ = 0;
        if (historyCheckpointsInFlight_ > 0) {
            historyCheckpointWaiting_ = true;
            return;
        }
        spawn(recordHistoryCheckpoint(), "editor history checkpoint");
    }));
}

HistoryTextInPlace ThoughtEditorState::currentHistoryText() {
    // The forms a write converted are shared with the checkpoint, not copied: a 20 MB note's
    // checkpoint copied them twice on this thread (70 MB each) when they were the row's.
    SharedForms forms = readyForms();
    if (!forms) {
        forms = std::make_shared<const ThoughtDraftSnapshot>(currentForms());
    }
    HistoryTextInPlace text{titleSync_.text(), forms->markdown,  std::nullopt,
                            "superdoc",        forms->plaintext, forms};
    if (forms->bodyJson.empty()) {
        return text;
    }
    if (!keepsLastEmptyParagraph(document(), forms->bodyJson)) {
        text.bodyJson = forms->bodyJson;
        return text;
    }
    struct WithOwnJson {
        SharedForms forms;
        std::string bodyJson;
    };
    auto held = std::make_shared<const WithOwnJson>(
        WithOwnJson{forms, withLastEmptyParagraph(document(), forms->bodyJson)});
    text.bodyJson = held->bodyJson;
    text.owner = std::move(held);
    return text;
}

Task<ThoughtEditorHistorySnapshot> ThoughtEditorState::historyBaseline() {
    const std::string& savedBody = lastSavedBody();
    const std::string& savedJson = lastSavedBodyJson();
    if (lastSavedTitle_.empty() && savedBody.empty() && savedJson.empty()) {
        co_return historySnapshotOfThought(*currentThought_);
    }
    ThoughtEditorHistorySnapshot baseline;
    baseline.title = lastSavedTitle_;
    baseline.body = savedBody;
    if (!savedJson.empty()) {
        baseline.bodyJson = savedJson;
    }
    baseline.bodyFormat = currentThought_->bodyFormat;
    if (!baseline.bodyJson || baseline.bodyFormat != "superdoc") {
        baseline.bodyPlaintext = savedBody;
        co_return baseline;
    }
    if (const std::string* plaintext = lastSavedPlaintext()) {
        baseline.bodyPlaintext = *plaintext;
        co_return baseline;
    }
    // The stored plain text of a note just opened is not trusted to match its JSON: it is made
    // again, on the pool (a whole conversion of a 1 MB note held the first key's turn 110 ms).
    auto converting = compute([baseline = std::move(baseline),
                               stored = currentThought_->bodyPlaintext]() mutable {
        baseline.bodyPlaintext = documentToPlaintext(documentFromJson(*baseline.bodyJson, stored));
        return std::move(baseline);
    });
    co_return co_await std::move(converting);
}

Task<void> ThoughtEditorState::recordHistoryCheckpoint(bool force) {
    if (isDisposed_ || !currentThought_ || applyingHistory_) {
        co_return;
    }
    editedSinceHistory_ = false;
    HistoryTextInPlace snapshot = currentHistoryText();
    if (!force && currentEntryKept_) {
        if (const auto* current = historyState_.currentEntry();
            current != nullptr && sameContent(current->snapshot, snapshot)) {
            co_return;
        }
    }
    const std::int64_t id = currentThought_->id;
    const LifetimeToken alive = token();
    // The baseline only seeds a history without entries: while the editor holds some, neither
    // a copy of the last saved forms nor their plain text is made for it (a conversion of the
    // whole note on every checkpoint of a note opened but not yet saved).
    std::optional<ThoughtEditorHistorySnapshot> baseline;
    if (historyState_.entries.empty()) {
        auto baselining = historyBaseline();
        baseline = co_await std::move(baselining);
        if (!alive.isAlive() || activeThoughtId_ != id || !currentThought_) {
            co_return;
        }
    }
    const std::size_t formBytes = snapshot.body.size() + snapshot.bodyJson.value_or("").size();
    auto recording = services_.history->recordLocal(id, std::move(baseline), std::move(snapshot));
    // Counted until it is back, also when it fails (a checkpoint left counted would hold every
    // later one).
    struct InFlight {
        ThoughtEditorState* self;
        LifetimeToken alive;
        bool ended = false;
        void end() {
            if (!std::exchange(ended, true) && alive.isAlive()) {
                --self->historyCheckpointsInFlight_;
            }
        }
        ~InFlight() { end(); }
    } inFlight{this, alive};
    ++historyCheckpointsInFlight_;
    ThoughtEditorHistoryState state = co_await std::move(recording);
    if (!alive.isAlive()) {
        if (formBytes >= kLongHistoryEntryBytes) {
            releaseFreedMemoryAfterWrites(formBytes);  // what the checkpoint freed goes back
        }
        co_return;
    }
    inFlight.end();
    if (activeThoughtId_ == id) {
        applyHistoryState(std::move(state));
        if (!currentEntryKept_) {
            // The checkpoint of a long note read and wrote its forms on the database thread.
            releaseFreedMemoryAfterWrites(formBytes);
        }
    } else if (formBytes >= kLongHistoryEntryBytes) {
        // The note was left while its checkpoint ran: the freed megabytes still go back.
        releaseFreedMemoryAfterWrites(formBytes);
    }
    // The checkpoint that waited for this one records the text typed since (unless a newer
    // key's timer will), also when it waited in the note opened since.
    if (historyCheckpointsInFlight_ == 0 && std::exchange(historyCheckpointWaiting_, false) &&
        !isDisposed_ && editedSinceHistory_ && !historyTimer_.isActive()) {
        spawn(recordHistoryCheckpoint(), "editor history checkpoint");
    }
}

Task<void> ThoughtEditorState::performUndo() {
    if (isDisposed_ || !currentThought_) {
        co_return;
    }
    const std::int64_t id = currentThought_->id;
    const LifetimeToken alive = token();
    historyTimer_.cancel();
    // Edits of the last 400 ms become the newest entry first, so Redo can bring them back.
    if (editedSinceHistory_) {
        auto checkpoint = recordHistoryCheckpoint();
        co_await std::move(checkpoint);
        if (!alive.isAlive() || activeThoughtId_ != id) {
            co_return;
        }
    }
    auto undoing = services_.history->undo(id);
    std::optional<ThoughtEditorHistoryState> state = co_await std::move(undoing);
    if (!alive.isAlive() || activeThoughtId_ != id || !state || !state->currentEntry()) {
        co_return;
    }
    restoreHistoryEntry(std::move(*state));
}

Task<void> ThoughtEditorState::performRedo() {
    if (isDisposed_ || !currentThought_) {
        co_return;
    }
    const std::int64_t id = currentThought_->id;
    const LifetimeToken alive = token();
    auto redoing = services_.history->redo(id);
    std::optional<ThoughtEditorHistoryState> state = co_await std::move(redoing);
    if (!alive.isAlive() || activeThoughtId_ != id || !state || !state->currentEntry()) {
        co_return;
    }
    restoreHistoryEntry(std::move(*state));
}

void ThoughtEditorState::restoreHistoryEntry(ThoughtEditorHistoryState state) {
    const ThoughtEditorHistorySnapshot snapshot = state.currentEntry()->snapshot;
    const TextSelection titleSelection = titleSync_.selection();
    Document restored = documentFromHistorySnapshot(snapshot);
    const std::optional<DocumentSelection> selection =
        titleFocused_ ? std::nullopt
                      : selectionAfterHistoryStep(
                            document(), restored, editor_->selection(),
                            restoredSelection(document(), restored, editor_->selection()));
    applyHistoryState(std::move(state));
    applyingHistory_ = true;
    const long length = static_cast<long>(text::utf16Length(snapshot.title));
    titleSync_.setText(snapshot.title, clampTextSelection(titleSelection, length));
    replaceDocument(std::move(restored), selection);
    applyingHistory_ = false;
    editedSinceHistory_ = false;
    notify(EditorStateChange::titleReplaced);
    markUnsavedAndScheduleSave();
}

}  // namespace kestrova::thought_editor
