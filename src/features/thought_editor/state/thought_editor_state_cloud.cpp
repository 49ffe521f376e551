// Cloud versions kept in the draft row: the marker, the preview that switches between the cloud
// and the local text, and the accept, merge, discard and cancel actions.
#include "core/text/whitespace.h"
#include "document/body_json.h"
#include "document/conversions.h"
#include "features/thought_editor/state/thought_editor_state.h"

namespace kestrova::thought_editor {
namespace {

// Absent remote fields become empty strings and an absent format becomes markdown. Plaintext falls
// back to the remote body first, so a body of "# Hi" without plaintext yields "# Hi", marks
// included.
ThoughtDraftSnapshot cloudSnapshotOfDraft(const db::ThoughtDraft& draft) {
    return {draft.remoteTitle.value_or(""), draft.remoteBody.value_or(""),
            draft.remoteBodyJson.value_or(""), draft.remoteBodyFormat.value_or("markdown"),
            draft.remoteBodyPlaintext.value_or(draft.remoteBody.value_or(""))};
}

Document documentFromSnapshot(const ThoughtDraftSnapshot& snapshot) {
    // Both conditions must hold for the JSON to be used: a "superdoc" snapshot whose JSON is only
    // spaces is built from its markdown instead.
    if (snapshot.bodyFormat == "superdoc" && !text::trim(snapshot.bodyJson).empty()) {
        return documentFromJson(snapshot.bodyJson, snapshot.plaintext);
    }
    return markdownToDocument(snapshot.markdown);
}

}  // namespace

bool ThoughtEditorState::hasCloudChange() const {
    return latestDraft_ && hasRemoteVersion(*latestDraft_);
}

void ThoughtEditorState::handleThoughtDraftStream(std::optional<db::ThoughtDraft> draft) {
    if (isDisposed_) {
        return;
    }
    // Both keys are taken before latestDraft_ is overwritten, as the old one would be lost
    // afterwards.
    const auto oldKey = remoteChangeKey(latestDraft_);
    const auto newKey = remoteChangeKey(draft);
    // Equal keys normally mean only local fields changed. The exception is a preview that is open
    // with no cloud version on either side, which can arise when the version vanishes while
    // startRemoteChangePreview() waits; it must still be closed.
    if (oldKey == newKey && !(!newKey && isPreviewingRemoteChange_)) {
        latestDraft_ = std::move(draft);
        return;
    }
    latestDraft_ = std::move(draft);
    if (!newKey) {
        closePreview();
    }
    // closePreview() has cleared the flag if no cloud version is left, so this refresh runs only
    // when there is one to show.
    if (isPreviewingRemoteChange_ && previewSide_ == RemoteChangePreviewSide::cloud) {
        applySnapshotToEditor(cloudSnapshotOfDraft(*latestDraft_));
    }
    notify(EditorStateChange::cloudChange);
}

// Drops the stored local text without putting it back in the editor, so callers that need it copy
// it first.
void ThoughtEditorState::closePreview() {
    isPreviewingRemoteChange_ = false;
    previewSide_ = RemoteChangePreviewSide::local;
    remotePreviewLocalSnapshot_.reset();
}

void ThoughtEditorState::applySnapshotToEditor(const ThoughtDraftSnapshot& snapshot) {
    isApplyingSnapshot_ = true;
    titleSync_.setText(snapshot.title);
    replaceDocument(documentFromSnapshot(snapshot));
    // Cleared after the replacement, so that anything it marked or scheduled is undone too.
    // Callers that want the text to count as unsaved must set the flags after this method returns.
    hasUnsavedChanges_ = false;
    pendingSave_ = false;
    saveTimer_.cancel();
    draftTimer_.cancel();
    isApplyingSnapshot_ = false;
    notify(EditorStateChange::titleReplaced);
    tickSaveState();
}

bool ThoughtEditorState::differsFromLastSaved(const ThoughtDraftSnapshot& snapshot) const {
    return snapshot.title != lastSavedTitle_ || snapshot.markdown != lastSavedBody() ||
           snapshot.bodyJson != lastSavedBodyJson();
}

Task<void> ThoughtEditorState::startRemoteChangePreview() {
    if (isDisposed_ || isPreviewingRemoteChange_ || !hasCloudChange()) {
        co_return;
    }
    // A copy, because the draft stream may replace latestDraft_ during the wait below.
    const db::ThoughtDraft remembered = *latestDraft_;
    const LifetimeToken alive = token();
    auto writing = writeDraft();
    co_await std::move(writing);
    // The state may be gone after the wait, so the local token is checked before any member is
    // touched.
    if (!alive.isAlive()) {
        co_return;
    }
    // Taken after the wait, so it includes text typed meanwhile, and before the cloud text
    // replaces the editor's content.
    remotePreviewLocalSnapshot_ = currentForms();
    previewSide_ = RemoteChangePreviewSide::cloud;
    isPreviewingRemoteChange_ = true;
    hasUnsavedChanges_ = false;
    pendingSave_ = false;
    saveTimer_.cancel();
    draftTimer_.cancel();
    applySnapshotToEditor(cloudSnapshotOfDraft(remembered));
    notify(EditorStateChange::cloudChange);
}

void ThoughtEditorState::toggleRemoteChangePreviewSide() {
    if (isDisposed_ || !isPreviewingRemoteChange_ || !hasCloudChange() ||
        !remotePreviewLocalSnapshot_) {
        return;
    }
    // The local side comes from the stored snapshot, the cloud side from the latest draft, so a
    // newer cloud version is picked up.
    if (previewSide_ == RemoteChangePreviewSide::cloud) {
        previewSide_ = RemoteChangePreviewSide::local;
        applySnapshotToEditor(*remotePreviewLocalSnapshot_);
    } else {
        previewSide_ = RemoteChangePreviewSide::cloud;
        applySnapshotToEditor(cloudSnapshotOfDraft(*latestDraft_));
    }
    notify(EditorStateChange::cloudChange);
}

Task<void> ThoughtEditorState::acceptRemoteChange() {
    if (isDisposed_ || !currentThought_) {
        co_return;
    }
    const LifetimeToken alive = token();
    auto accepting = services_.drafts->acceptRemoteChange(currentThought_->id);
    co_await std::move(accepting);
    if (!alive.isAlive()) {
        co_return;
    }
    closePreview();
    hasUnsavedChanges_ = false;
    pendingSave_ = false;
    tickSaveState();
    notify(EditorStateChange::cloudChange);
}

Task<void> ThoughtEditorState::mergeRemoteChange() {
    if (isDisposed_ || !currentThought_) {
        co_return;
    }
    const LifetimeToken alive = token();
    auto merging = services_.drafts->mergeRemoteIntoDraft(currentThought_->id);
    const std::optional<ThoughtDraftSnapshot> merged = co_await std::move(merging);
    if (!alive.isAlive()) {
        co_return;
    }
    // Without a merge result the editor keeps its text, yet the save below still runs.
    if (merged) {
        applySnapshotToEditor(*merged);
    }
    closePreview();
    // Set after applySnapshotToEditor(), which clears both flags.
    hasUnsavedChanges_ = true;
    pendingSave_ = true;
    notify(EditorStateChange::cloudChange);
    auto saving = saveImmediately();
    co_await std::move(saving);
}

Task<void> ThoughtEditorState::discardRemoteChange() {
    if (isDisposed_ || !currentThought_) {
        co_return;
    }
    // A copy, since the stream can close the preview during the wait and reset the member, while
    // the comparison below still needs the text.
    const std::optional<ThoughtDraftSnapshot> local = remotePreviewLocalSnapshot_;
    if (local) {
        applySnapshotToEditor(*local);
    }
    const LifetimeToken alive = token();
    auto discarding = services_.drafts->discardRemoteChange(currentThought_->id);
    co_await std::move(discarding);
    if (!alive.isAlive()) {
        co_return;
    }
    // Restoring the snapshot cleared hasUnsavedChanges_, so the answer comes from comparing: with
    // "A" last saved and "AB" restored it is true. Without a preview the flag was not touched and
    // still holds.
    const bool unsaved = local ? differsFromLastSaved(*local) : hasUnsavedChanges_;
    closePreview();
    hasUnsavedChanges_ = unsaved;
    tickSaveState();
    notify(EditorStateChange::cloudChange);
    if (unsaved) {
        restartSaveTimer();
    }
}

// The draft service is not called, so the cloud version stays in latestDraft_ and can be previewed
// again.
void ThoughtEditorState::cancelRemotePreview() {
    if (isDisposed_) {
        return;
    }
    const std::optional<ThoughtDraftSnapshot> local = remotePreviewLocalSnapshot_;
    if (local) {
        applySnapshotToEditor(*local);
    }
    const bool unsaved = local ? differsFromLastSaved(*local) : hasUnsavedChanges_;
    closePreview();
    hasUnsavedChanges_ = unsaved;
    tickSaveState();
    notify(EditorStateChange::cloudChange);
}

}  // namespace kestrova::thought_editor
