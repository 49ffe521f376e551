// Reacting to edits: every content change of the document or the title marks the note unsaved and
// restarts the draft, save and history timers; a "---" paragraph becomes a rule and a seasonal
// word typed at the end of a block calls a festive reaction.
#include <algorithm>

#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "features/thought_editor/state/thought_editor_state.h"

namespace kestrova::thought_editor {
namespace {

// The units without white space at either end (white space is never a surrogate), the way
// text::trim sees the same text in UTF-8: the checks after each key look at the caret's block
// without converting it, which in a long pasted paragraph is megabytes.
std::u16string_view trimmedUnits(std::u16string_view units) {
    std::size_t start = 0;
    std::size_t end = units.size();
    while (start < end && text::isWhitespace(units[start])) {
        ++start;
    }
    while (end > start && text::isWhitespace(units[end - 1])) {
        --end;
    }
    return units.substr(start, end - start);
}

// False when the text cannot be a festive word: both are made of the letters b, o, p and s, and
// an ASCII character lowers to ASCII, so any other ASCII character rules the text out.
bool mayBeFestiveWord(std::u16string_view trimmed) {
    for (const char16_t c : trimmed) {
        if (c >= 0x80) {
            continue;
        }
        switch (c | 0x20) {
            case 'b':
            case 'o':
            case 'p':
            case 's':
                continue;
            default:
                return false;
        }
    }
    return true;
}

}  // namespace

void ThoughtEditorState::handleEditorEvents(const std::vector<ChangeEvent>& events) {
    const bool contentChanged = std::any_of(events.begin(), events.end(), [](const auto& e) {
        return e.type != ChangeType::SelectionChanged;
    });
    if (contentChanged) {
        handleDocumentChange(&events);
    }
    if (!isDisposed_) {
        handleSelectionChange();
    }
}

void ThoughtEditorState::handleDocumentChange(const std::vector<ChangeEvent>* events) {
    serializationCache_.invalidate();
    if (isDisposed_) {
        return;
    }
    if (events != nullptr) {
        tableCalculation_.syncAfterEdit(editor_->document(), *events, editor_->insertedRuns());
    } else {
        tableCalculation_.syncDocument(editor_->document());
    }
    if (convertingRule_) {
        return;
    }
    convertRuleShortcut();
    reapplyActiveCitation();
    reactToFestiveWord();
    ++documentRevision_;
    markUnsavedAndScheduleSave();
    scheduleHistoryCheckpoint();
    scheduleMediaScan();
}

void ThoughtEditorState::handleSelectionChange() {
    if (controller_ != nullptr) {
        const auto& selection = editor_->selection();
        controller_->setHasSelection(selection && !selection->isCollapsed());
    }
}

void ThoughtEditorState::titleFieldChanged(std::string text, TextSelection selection) {
    titleSync_.fieldChanged(std::move(text), selection);
    if (isDisposed_ || isApplyingSnapshot_ || !titleSync_.takeUserChange()) {
        return;
    }
    markUnsavedAndScheduleSave();
    scheduleHistoryCheckpoint();
}

void ThoughtEditorState::markUnsavedAndScheduleSave() {
    if (!hasUnsavedChanges_) {
        hasUnsavedChanges_ = true;
        tickSaveState();
    }
    scheduleDraftAndSave();
}

void ThoughtEditorState::scheduleDraftAndSave() {
    // Every key restarts the draft timer, so a burst is written once; a typist who never pauses
    // would then have nothing written until they stop, so the draft is due at the latest
    // kDraftMaxWait after the first key it has not covered.
    const std::chrono::milliseconds now = services_.timers->now();
    if (!draftTimer_.isSet()) {
        draftPendingSince_ = now;
    }
    const std::chrono::milliseconds left = draftPendingSince_ + kDraftMaxWait - now;
    const std::chrono::milliseconds delay =
        std::clamp(left, std::chrono::milliseconds(0), kDraftDelay);
    draftTimer_.start(services_.timers->oneShot(delay, [this] {
        draftTimer_.clear();
        spawn(writeDraft(true), "editor draft write");
    }));
    restartSaveTimer();
}

void ThoughtEditorState::restartSaveTimer() {
    saveTimer_.start(services_.timers->oneShot(kSaveDelay, [this] {
        saveTimer_.clear();
        spawn(saveImmediately(), "editor save");
    }));
}

void ThoughtEditorState::scheduleMediaScan() {
    mediaScanTimer_.start(services_.timers->oneShot(kMediaScanDelay, [this] {
        mediaScanTimer_.clear();
        if (isDisposed_) {
            return;
        }
        auto ids = documentAssetIds(document());
        if (ids == knownAssetIds_) {
            return;
        }
        knownAssetIds_ = std::move(ids);
        mediaSyncTimer_.start(services_.timers->oneShot(kMediaSyncDelay, [this] {
            mediaSyncTimer_.clear();
            spawn(syncMediaReferences(), "editor media clean-up");
        }));
    }));
}

void ThoughtEditorState::convertRuleShortcut() {
    const auto& selection = editor_->selection();
    if (!selection || !selection->isCollapsed()) {
        return;
    }
    const auto& doc = editor_->document();
    const auto index = doc.indexOf(selection->extent.nodeId);
    if (!index) {
        return;
    }
    const BlockPtr& block = doc.at(*index);
    if (block->kind != BlockKind::Paragraph || trimmedUnits(block->text.text) != u"---") {
        return;
    }
    auto rule = std::make_shared<Block>();
    rule->id = block->id;
    rule->kind = BlockKind::HorizontalRule;
    auto replace = std::make_shared<ReplaceNodeRequest>();
    replace->block = rule;
    auto insert = std::make_shared<InsertNodeRequest>();
    insert->index = *index + 1;
    insert->block = makeParagraph(AttributedText());
    auto caret = std::make_shared<ChangeSelectionRequest>();
    caret->selection = DocumentSelection::collapsed({insert->block->id, 0});
    caret->changeType = "insertContent";
    caret->reason = "contentChange";
    convertingRule_ = true;
    try {
        editor_->execute({replace, insert, caret});
    } catch (...) {
        convertingRule_ = false;
        throw;
    }
    convertingRule_ = false;
}

void ThoughtEditorState::reactToFestiveWord() {
    const auto& selection = editor_->selection();
    if (!selection || !selection->isCollapsed()) {
        return;
    }
    const auto index = editor_->document().indexOf(selection->extent.nodeId);
    if (!index) {
        return;
    }
    const BlockPtr& block = editor_->document().at(*index);
    if (!block->isTextBlock()) {
        return;
    }
    const bool alreadyAnswered = festiveTriggerNodeId_ == block->id;
    if (!mayBeFestiveWord(trimmedUnits(block->text.text))) {
        if (alreadyAnswered) {
            festiveTriggerNodeId_.reset();
        }
        return;
    }
    const std::string content = block->text.toUtf8();
    const auto word = festiveWordOf(content);
    if (!word) {
        if (alreadyAnswered) {
            festiveTriggerNodeId_.reset();
        }
        return;
    }
    // Only right after the word's last letter: a caret moved into it or a blank typed after it
    // is no new call.
    if (selection->extent.offset != text::utf16Length(text::trimRight(content)) ||
        alreadyAnswered) {
        return;
    }
    const EditorFestiveReading festive =
        services_.readFestive ? services_.readFestive() : EditorFestiveReading{};
    if (*word == FestiveWord::boo ? !festive.halloween : !festive.enabled) {
        return;
    }
    festiveTriggerNodeId_ = block->id;
    if (festiveReaction_) {
        festiveReaction_(*word);
    }
}

std::optional<std::string> ThoughtEditorState::readSelectedText() const {
    if (isDisposed_) {
        return std::nullopt;
    }
    const auto& selection = editor_->selection();
    if (!selection || selection->isCollapsed()) {
        return std::nullopt;
    }
    const auto& doc = editor_->document();
    const auto range = doc.normalize(*selection);
    if (!range) {
        return std::nullopt;
    }
    const auto first = *doc.indexOf(range->first.nodeId);
    const auto last = *doc.indexOf(range->second.nodeId);
    std::string out;
    for (std::size_t i = first; i <= last; ++i) {
        const BlockPtr& block = doc.at(i);
        if (!block->isTextBlock()) {
            continue;
        }
        const std::size_t length = block->text.length();
        const std::size_t from = i == first ? std::min(range->first.offset, length) : 0;
        const std::size_t to = i == last ? std::min(range->second.offset, length) : length;
        out += block->text.slice(from, std::max(from, to)).toUtf8();
        if (i != last) {
            out += '\n';
        }
    }
    const std::string trimmed(text::trim(out));
    return trimmed.empty() ? std::nullopt : std::optional<std::string>(trimmed);
}

}  // namespace kestrova::thought_editor
