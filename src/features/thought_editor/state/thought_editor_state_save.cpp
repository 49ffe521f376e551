// Drafts and saves: the draft row holds the text 50 ms after the last edit, the note row 200 ms
// after it; every write that outlives the editor is registered in PendingNoteWrites.
#include <filesystem>
#include <system_error>

#include "core/async/completer.h"
#include "core/log/debug_log.h"
#include "core/text/utf.h"
#include "features/thought_editor/state/thought_editor_state.h"

namespace kestrova::thought_editor {
namespace {

Task<void> forwardSave(Task<db::Thought> save, std::shared_ptr<Completer<db::Thought>> done) {
    try {
        db::Thought row = co_await std::move(save);
        done->complete(std::move(row));
    } catch (...) {
        done->completeError(std::current_exception());
    }
}

// Runs the save registered under the note, and gives its result to the caller as well.
Task<db::Thought> trackedSave(PendingNoteWrites* pending, std::int64_t id, Task<db::Thought> save) {
    auto done = std::make_shared<Completer<db::Thought>>();
    pending->track(id, forwardSave(std::move(save), done));
    auto result = done->future();
    co_return co_await std::move(result);
}

Task<void> writeDraftDetached(ThoughtDraftRepository* drafts, ThoughtDraftSnapshot snapshot,
                              std::int64_t id, std::optional<std::string> syncId,
                              ThoughtEditorState::WriteObserver observer) {
    auto writing = drafts->saveDraft(snapshot, id, std::move(syncId));
    co_await std::move(writing);
    if (observer) {
        observer(ThoughtEditorState::WriteKind::draft, snapshot);
    }
}

Task<void> saveInBackground(notes::ThoughtsRepository* thoughts, ThoughtDraftRepository* drafts,
                            db::Thought note, ThoughtDraftSnapshot snapshot,
                            ThoughtEditorState::WriteObserver observer) {
    try {
        auto saving = thoughts->updateThought(std::move(note), drafts->markThoughtCommittedStep());
        co_await std::move(saving);
    } catch (...) {
        debugLog("Background thought save failed: ", {}, std::current_exception());
        co_return;
    }
    if (observer) {
        observer(ThoughtEditorState::WriteKind::save, snapshot);
    }
}

Task<void> waitFor(TimerSource& timers, std::chrono::milliseconds delay) {
    auto done = std::make_shared<Completer<void>>();
    auto handle = timers.oneShot(delay, [done] { done->complete(); });
    auto waiting = done->future();
    co_await std::move(waiting);
}

}  // namespace

ThoughtDraftSnapshot ThoughtEditorState::snapshotFromEditor() {
    return ThoughtDraftSnapshot::fromEditor(titleSync_.text(), document(), serializationCache_);
}

db::Thought ThoughtEditorState::noteToStore(const db::Thought& loaded,
                                            const ThoughtDraftSnapshot& snapshot) {
    db::Thought note = loaded;
    // A note stored without a title keeps none while the field stays empty.
    note.title = snapshot.title.empty() && !loaded.title
                     ? std::nullopt
                     : std::optional<std::string>(snapshot.title);
    note.body = snapshot.markdown;
    note.bodyJson =
        snapshot.bodyJson.empty() ? std::nullopt : std::optional<std::string>(snapshot.bodyJson);
    note.bodyFormat = "superdoc";
    note.bodyPlaintext = snapshot.plaintext;
    note.preview = snapshot.title.substr(0, snapshot.title.find('\n'));
    note.updatedAt = services_.clock();
    return note;
}

void ThoughtEditorState::handOverUnsavedEdits() {
    if (isPreviewingRemoteChange_ || !currentThought_ || (!hasUnsavedChanges_ && !pendingSave_)) {
        return;
    }
    const ThoughtDraftSnapshot snapshot = snapshotFromEditor();
    const std::int64_t id = currentThought_->id;
    services_.tracker->recordLocalEdit(id);
    services_.pendingWrites->track(id, writeDraftDetached(services_.drafts, snapshot, id,
                                                          currentThought_->syncId, writeObserver_));
    services_.pendingWrites->track(
        id, saveInBackground(services_.thoughts, services_.drafts,
                             noteToStore(*currentThought_, snapshot), snapshot, writeObserver_));
    hasUnsavedChanges_ = false;
    pendingSave_ = false;
}

Task<void> ThoughtEditorState::writeDraft() {
    if (isDisposed_ || isPreviewingRemoteChange_ || !currentThought_) {
        co_return;
    }
    services_.tracker->recordLocalEdit(currentThought_->id);
    auto writing = writeDraftDetached(services_.drafts, snapshotFromEditor(), currentThought_->id,
                                      currentThought_->syncId, writeObserver_);
    co_await std::move(writing);
}

Task<void> ThoughtEditorState::saveImmediately() {
    if (isDisposed_ || !currentThought_ || isPreviewingRemoteChange_ || isRecoveryInProgress_ ||
        (!hasUnsavedChanges_ && !pendingSave_)) {
        co_return;
    }
    if (isSaving_) {
        pendingSave_ = true;
        co_return;
    }
    const ThoughtDraftSnapshot snapshot = snapshotFromEditor();
    const int revision = documentRevision_;
    if (snapshot.title == lastSavedTitle_ && snapshot.markdown == lastSavedBody_ &&
        snapshot.bodyJson == lastSavedBodyJson_ && !pendingSave_) {
        hasUnsavedChanges_ = false;
        tickSaveState();
        co_return;
    }
    isSaving_ = true;
    pendingSave_ = false;
    tickSaveState();
    const db::Thought note = noteToStore(*currentThought_, snapshot);
    const std::int64_t id = note.id;
    const LifetimeToken alive = token();
    const WriteObserver observer = writeObserver_;
    std::optional<db::Thought> saved;
    std::exception_ptr failure;
    try {
        auto saving = trackedSave(
            services_.pendingWrites, id,
            services_.thoughts->updateThought(note, services_.drafts->markThoughtCommittedStep()));
        saved = co_await std::move(saving);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        debugLog("Immediate thought save failed: ", {}, failure);
        if (!alive.isAlive() || activeThoughtId_ != id) {
            co_return;
        }
        isSaving_ = false;
        pendingSave_ = false;
        hasUnsavedChanges_ = true;
        tickSaveState();
        reportSaveFailure(failure);
        co_return;
    }
    if (observer) {
        observer(WriteKind::save, snapshot);
    }
    if (!alive.isAlive() || activeThoughtId_ != id) {
        co_return;
    }
    currentThought_ = *saved;
    lastSavedTitle_ = saved->title.value_or("");
    lastSavedBody_ = saved->body;
    lastSavedBodyJson_ = saved->bodyJson.value_or("");
    knownAssetIds_ = documentAssetIds(document());
    if (knownAssetIds_ != syncedAssetIds_) {
        spawn(syncMediaReferences(), "editor media clean-up");
    }
    const bool titleKept = titleSync_.text() == snapshot.title;
    const bool documentKept = documentRevision_ == revision;
    if (titleKept && lastSavedTitle_ != titleSync_.text()) {
        const long length = static_cast<long>(text::utf16Length(lastSavedTitle_));
        titleSync_.setText(lastSavedTitle_, clampTextSelection(titleSync_.selection(), length));
        notify(EditorStateChange::titleReplaced);
    }
    isSaving_ = false;
    hasUnsavedChanges_ = !(titleKept && documentKept);
    if (titleKept && documentKept) {
        savedDocumentRevision_ = documentRevision_;
    }
    const bool again = pendingSave_ || !titleKept || !documentKept;
    pendingSave_ = false;
    tickSaveState();
    if (again) {
        restartSaveTimer();
    }
}

Task<void> ThoughtEditorState::flushPendingEdits() {
    const LifetimeToken alive = token();
    auto writing = writeDraft();
    co_await std::move(writing);
    if (alive.isAlive() && (hasUnsavedChanges_ || pendingSave_)) {
        auto saving = saveImmediately();
        co_await std::move(saving);
    }
}

Task<void> ThoughtEditorState::saveFromController() {
    const LifetimeToken alive = token();
    auto first = saveImmediately();
    co_await std::move(first);
    while (alive.isAlive() && (isSaving_ || pendingSave_)) {
        auto pause = waitFor(*services_.timers, kControllerSavePoll);
        co_await std::move(pause);
        if (alive.isAlive() && !isSaving_ && pendingSave_) {
            auto again = saveImmediately();
            co_await std::move(again);
        }
    }
}

void ThoughtEditorState::reportSaveFailure(std::exception_ptr error) {
    if (!isCorruptionError(error)) {
        if (services_.showToast) {
            services_.showToast("Could not save right now. We'll keep your changes in the editor.",
                                true);
        }
        return;
    }
    if (isRecoveryInProgress_ || !services_.recoverFromCorruption) {
        return;
    }
    isRecoveryInProgress_ = true;
    saveTimer_.cancel();
    tickSaveState();
    const LifetimeToken alive = token();
    auto recover = [](ThoughtEditorState* self, LifetimeToken alive,
                      std::function<Task<void>()> run) -> Task<void> {
        try {
            auto recovering = run();
            co_await std::move(recovering);
        } catch (...) {
            debugLog("Corruption recovery workflow failed: ", {}, std::current_exception());
        }
        if (alive.isAlive()) {
            self->isRecoveryInProgress_ = false;
            self->tickSaveState();
        }
    };
    spawn(recover(this, alive, services_.recoverFromCorruption), "editor corruption recovery");
}

Task<void> ThoughtEditorState::syncMediaReferences() {
    if (isDisposed_ || !currentThought_) {
        co_return;
    }
    const std::int64_t id = currentThought_->id;
    std::set<std::string> ids = documentAssetIds(document());
    knownAssetIds_ = ids;
    syncedAssetIds_ = ids;
    notes::MediaAssetsRepository* media = services_.media;
    if (media == nullptr) {
        co_return;
    }
    auto finding = media->unreferencedAssetsForThought(ids, id);
    const std::vector<db::MediaAsset> unreferenced = co_await std::move(finding);
    if (unreferenced.empty()) {
        co_return;
    }
    // Undo must never bring back a broken image: media that an undo step still shows stay until
    // that step leaves the history.
    auto reading = services_.database->run(
        [id](db::Session& s) { return ThoughtEditorHistoryRepository::storedBodiesIn(s, id); });
    const std::vector<std::string> bodies = co_await std::move(reading);
    for (const db::MediaAsset& asset : unreferenced) {
        const bool inHistory = std::any_of(bodies.begin(), bodies.end(), [&](const auto& body) {
            return body.find(asset.assetId) != std::string::npos;
        });
        if (inHistory) {
            continue;
        }
        if (asset.localPath && !asset.localPath->empty()) {
            std::error_code ignored;
            std::filesystem::remove(*asset.localPath, ignored);
        }
        auto deleting = media->deleteAsset(asset.assetId);
        co_await std::move(deleting);
    }
}

}  // namespace kestrova::thought_editor
