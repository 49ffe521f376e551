// Loading the note: the effective row decides, row by row, whether the editor takes the stored
// content or keeps its own unsaved edits; a document swap is never an edit.
#include <nlohmann/json.hpp>

#include "core/async/worker_pool.h"
#include "core/json/json_reader.h"
#include "core/log/debug_log.h"
#include "core/platform/memory_release.h"
#include "core/text/whitespace.h"
#include "document/body_json.h"
#include "document/conversions.h"
#include "document/note_edit_commands.h"
#include "features/thought_editor/state/thought_editor_state.h"

namespace kestrova::thought_editor {
namespace {

bool sameDocumentJson(const std::string& a, const std::string& b) {
    if (a == b) {
        return true;
    }
    if (a.empty() || b.empty()) {
        return false;
    }
    const auto left = readJsonOrDiscarded<nlohmann::json>(a);
    const auto right = readJsonOrDiscarded<nlohmann::json>(b);
    return !left.is_discarded() && !right.is_discarded() && left == right;
}

bool isBlank(const std::string& s) {
    return text::trim(s).empty();
}

RemoteThoughtSnapshot remoteSnapshotOf(const db::Thought& row) {
    RemoteThoughtSnapshot remote;
    remote.deleted = row.deleted;
    remote.version = row.version;
    remote.updatedAt = row.updatedAt;
    remote.lastWriterDeviceId = row.lastWriterDeviceId;
    remote.title = row.title;
    remote.body = row.body;
    remote.bodyJson = row.bodyJson;
    remote.bodyFormat = row.bodyFormat;
    remote.bodyPlaintext = row.bodyPlaintext;
    return remote;
}

}  // namespace

void ThoughtEditorState::subscribeToThought(std::int64_t thoughtId) {
    thoughtSubscription_.cancel();
    draftSubscription_.cancel();
    thoughtSubscription_ =
        watchEffectiveThought(*services_.database, thoughtId, writer_)
            .listen(
                [this](std::optional<EffectiveThought> row) { handleThoughtRow(std::move(row)); },
                [this](std::exception_ptr error) {
                    if (isDisposed_) {
                        return;
                    }
                    loadError_ = describeError(error);
                    isLoading_ = false;
                    notify(EditorStateChange::loaded);
                });
    draftSubscription_ = watchThoughtDraft(*services_.database, thoughtId, writer_)
                             .listen([this](std::optional<db::ThoughtDraft> d) {
                                 handleThoughtDraftStream(std::move(d));
                             });
}

bool ThoughtEditorState::readLongNoteOffMain(std::optional<EffectiveThought>& row) {
    ++rowReads_;
    // Only the opening of a note (nothing is shown or editable until it is loaded); a short
    // body reads in place, well within a frame.
    constexpr std::size_t kReadOffMainBytes = 256 * 1024;
    if (!row || row->thought.deleted ||
        (currentThought_ && currentThought_->id == row->thought.id)) {
        return false;
    }
    const db::Thought& t = row->thought;
    if (t.body.size() + (t.bodyJson ? t.bodyJson->size() : 0) < kReadOffMainBytes) {
        return false;
    }
    // The row goes to the worker and back, never copied: it holds megabytes of stored forms.
    auto read = [](ThoughtEditorState* self, LifetimeToken alive, std::uint64_t generation,
                   std::shared_ptr<EffectiveThought> row) -> Task<void> {
        auto reading = compute([row] { return thoughtToDocument(row->thought); });
        Document document = co_await std::move(reading);
        // A later row (or the editor's end) came meanwhile: that one is handled instead.
        if (!alive.isAlive() || self->isDisposed_ || generation != self->rowReads_) {
            co_return;
        }
        self->handleThoughtRow(std::move(*row), std::move(document));
        // The read's parse and the watch's row left hundreds of megabytes freed in the worker
        // threads' malloc arenas, resident until handed back.
        releaseFreedMemory();
    };
    spawn(read(this, token(), rowReads_, std::make_shared<EffectiveThought>(std::move(*row))),
          "reading a long note");
    return true;
}

void ThoughtEditorState::handleThoughtRow(std::optional<EffectiveThought> row,
                                          std::optional<Document> read) {
    if (isDisposed_) {
        return;
    }
    if (!read && readLongNoteOffMain(row)) {
        return;  // handled again once its document is read
    }
    if (row && row->thought.deleted) {
        // A deleted note (from this window, another or sync) is gone for the editor: it shows
        // nothing and saves nothing, until an undo brings the note back.
        row.reset();
    }
    loadError_.reset();
    isLoading_ = false;
    // Moved, not copied, into the open row: a long note's row holds megabytes of stored forms,
    // and each copy on this thread was a stall of its own when such a note opened.
    const bool fromDirtyDraft = row && row->fromDirtyDraft;
    std::optional<db::Thought> note =
        row ? std::optional<db::Thought>(std::move(row->thought)) : std::nullopt;
    const IncomingResult result = applyIncomingThought(std::move(note), std::move(read));
    // From here the row is currentThought_ (none for a deleted note or none at all).
    loadHistory();
    focusTitleStep();
    if (currentThought_ && result.isNewThought) {
        restoreScrollOffset(currentThought_->id);
        if (services_.activity != nullptr) {
            spawn(services_.activity->recordOpened(currentThought_->id), "editor note opened");
        }
    }
    if (currentThought_) {
        startReadingClock();
        // One upgrade of the note at a time, and none once the text is edited (its save stores
        // the block form): a row read back while one ran (another window's write, start-up's
        // own upgrade) started another, each holding the whole note's forms until its write.
        if (needsBodyUpgrade(*currentThought_) && upgradingBodyOf_ != currentThought_->id &&
            !hasUnsavedChanges_ && documentRevision_ == savedDocumentRevision_) {
            upgradingBodyOf_ = currentThought_->id;
            spawn(upgradeBodyFormat(currentThought_->id, currentThought_->version),
                  "editor body upgrade");
        }
    }
    if (fromDirtyDraft && result.isNewThought) {
        // Unsaved edits of an earlier session came back through the draft: save them, or a
        // later cloud import would find a note row without them and clear the draft.
        hasUnsavedChanges_ = true;
        pendingSave_ = true;
        restartSaveTimer();
    }
    notify(EditorStateChange::loaded);
    tickSaveState();
}

ThoughtEditorState::IncomingResult ThoughtEditorState::applyIncomingThought(
    std::optional<db::Thought> row, std::optional<Document> read) {
    if (!row) {
        forgetConvertedRow();
        clearSavedForms();
        currentThought_.reset();
        hasUnsavedChanges_ = false;
        titleSync_.clear();
        lastSavedTitle_.clear();
        documentRevision_ = 0;
        savedDocumentRevision_ = 0;
        applyHistoryState({});
        replaceDocument(createEmptyDocument());
        notify(EditorStateChange::titleReplaced);
        return {};
    }
    const bool isNewThought = !currentThought_ || currentThought_->id != row->id;
    if (isPreviewingRemoteChange_ && !isNewThought) {
        keepSavedFormsApart();
        forgetConvertedRow();
        currentThought_ = std::move(row);
        notify(EditorStateChange::rowChanged);
        return {};
    }
    // Times are whole seconds: another device's saves while its user types share one, so the
    // version tells a newer row of the same second.
    const bool rowMoved =
        currentThought_ && (!currentThought_->updatedAt.isAtSameMomentAs(row->updatedAt) ||
                            currentThought_->version != row->version);
    // Asked only when it decides something: comparing two different body JSONs parses both, a
    // second or more on this thread for a note of 20 MB, and the echo of this editor's own save
    // arrives while its edits are still marked (nothing to decide then).
    std::optional<bool> sameContentMemo;
    auto isSameContent = [&] {
        if (!sameContentMemo) {
            sameContentMemo = row->title.value_or("") == lastSavedTitle_ &&
                              row->body == lastSavedBody() &&
                              sameDocumentJson(row->bodyJson.value_or(""), lastSavedBodyJson());
        }
        return *sameContentMemo;
    };
    const bool localTitleDirty = titleSync_.text() != lastSavedTitle_;
    const bool localDocDirty = documentRevision_ != savedDocumentRevision_;
    const bool hasLocalEdits = hasUnsavedChanges_ || localTitleDirty || localDocDirty;
    const bool refresh = isNewThought || (rowMoved && !hasLocalEdits && !isSameContent());
    if (!isNewThought && rowMoved && hasLocalEdits && !isSaving_ && !isSameContent() &&
        services_.drafts != nullptr) {
        // Another version was stored (by sync or another window) before the unsaved text reached
        // the draft, where the import would have kept it beside it: the text is newer and is
        // saved over it, and that version stays the note's cloud side for the user to take or
        // merge, not lost.
        spawn(services_.drafts->keepRemoteBesideEdits(currentForms(), *currentThought_,
                                                      remoteSnapshotOf(*row)),
              "editor keeps the stored version beside its edits");
    }
    if (!isNewThought && !hasUnsavedChanges_ && (localTitleDirty || localDocDirty)) {
        // Edits made but not yet flagged are saved over the incoming version.
        hasUnsavedChanges_ = true;
        restartSaveTimer();
    }
    // Decided before the row moves into place (the memo reads it). The same version read again
    // with exactly the saved forms (a body upgrade's row read back) is taken as saved too, so its
    // forms are held once, by the row; compared as text only, never parsed.
    const bool sameAsSaved =
        !refresh && !hasLocalEdits &&
        (rowMoved ? isSameContent() : !savedFromRow_ && rowHoldsSavedFormsExactly(*row));
    // The last saved plain text still holds for the same body JSON (the echo of this editor's
    // own save); the row's forms become the saved ones, or the saved ones stay apart from it.
    bool plaintextKnown = false;
    if (refresh || sameAsSaved) {
        const std::string_view json = row->bodyJson ? std::string_view(*row->bodyJson) : "";
        plaintextKnown = lastSavedPlaintext() != nullptr && json == lastSavedBodyJson() &&
                         (rowMoved || *lastSavedPlaintext() == row->bodyPlaintext);
    } else {
        keepSavedFormsApart();
    }
    forgetConvertedRow();
    currentThought_ = std::move(row);
    const db::Thought& stored = *currentThought_;
    notify(EditorStateChange::rowChanged);
    auto takeSavedForms = [&] {
        lastSavedTitle_ = stored.title.value_or("");
        takeRowAsSaved(plaintextKnown);
    };
    if (refresh) {
        titleSync_.setText(stored.title.value_or(""));
        documentRevision_ = 0;
        replaceDocument(read ? std::move(*read) : thoughtToDocument(stored));
        hasUnsavedChanges_ = false;
        knownAssetIds_ = documentAssetIds(document());
        syncedAssetIds_ = knownAssetIds_;
        takeSavedForms();
        savedDocumentRevision_ = documentRevision_;
        notify(EditorStateChange::titleReplaced);
    } else if (sameAsSaved) {
        takeSavedForms();
        savedDocumentRevision_ = documentRevision_;
    }
    return {isNewThought, isNewThought || rowMoved};
}

void ThoughtEditorState::replaceDocument(Document document,
                                         std::optional<DocumentSelection> initialSelection) {
    editor_->removeListener(editorListenerId_);
    tableCalculation_.clear();
    // The view may still hold the old editor for the rest of this turn; it goes on the next.
    retiredEditor_ = std::move(editor_);
    retireTimer_.start(services_.timers->oneShot(std::chrono::milliseconds(0), [this] {
        retireTimer_.clear();
        freeOnWorker(retiredEditor_->takeContents());
        retiredEditor_.reset();
    }));
    editor_ = std::make_unique<Editor>(std::move(document), std::move(initialSelection));
    installHandlers(*editor_);
    tableCalculation_.syncDocument(editor_->document());
    serializationCache_.invalidate();
    documentRevision_ = 0;
    editorListenerId_ =
        editor_->addListener([this](const auto& events) { handleEditorEvents(events); });
    notify(EditorStateChange::documentReplaced);
}

bool ThoughtEditorState::rowHoldsSavedFormsExactly(const db::Thought& row) const {
    return row.title.value_or("") == lastSavedTitle_ && row.body == lastSavedBody() &&
           row.bodyJson && !row.bodyJson->empty() && *row.bodyJson == lastSavedBodyJson();
}

bool ThoughtEditorState::needsBodyUpgrade(const db::Thought& row) {
    return isBlank(row.bodyJson.value_or("")) && !isBlank(row.body) && row.bodyFormat != "superdoc";
}

Task<void> ThoughtEditorState::upgradeBodyFormat(std::int64_t id, std::int64_t version) {
    const LifetimeToken alive = token();
    struct Ended {
        ThoughtEditorState* state;
        LifetimeToken alive;
        std::int64_t id;
        ~Ended() {
            if (alive.isAlive() && state->upgradingBodyOf_ == id) {
                state->upgradingBodyOf_ = 0;
            }
        }
    } ended{this, alive, id};
    struct Forms {
        std::string plaintext;
        std::string json;
    };
    // Written on a worker: a long note's forms take seconds. The blocks are shared, not copied.
    auto converting = compute([shown = document()] {
        Forms forms{documentToPlaintext(shown), {}};
        if (!isBlank(forms.plaintext)) {
            forms.json = documentToJson(shown);
        }
        return forms;
    });
    Forms forms = co_await std::move(converting);
    if (forms.json.empty() || !alive.isAlive() || activeThoughtId_ != id || !currentThought_ ||
        currentThought_->id != id || currentThought_->version != version || hasUnsavedChanges_ ||
        documentRevision_ != savedDocumentRevision_) {
        co_return;
    }
    std::string body = currentThought_->body;
    // Only the stored form changes: no new version, time stamp, recap or upload, so opening an
    // old note is not an edit on any device. The guard on version and body skips a note that
    // changed since it was read.
    auto writing = services_.database->customUpdate(
        "UPDATE thoughts SET body_json = ?, body_format = 'superdoc', body_plaintext = ? "
        "WHERE id = ? AND version = ? AND body = ? AND (body_json IS NULL OR trim(body_json) = '')",
        {forms.json, forms.plaintext, id, version, body}, {{"thoughts", db::UpdateKind::update}});
    const std::int64_t changed = co_await std::move(writing);
    if (changed == 1 && alive.isAlive() && activeThoughtId_ == id && !hasUnsavedChanges_ &&
        documentRevision_ == savedDocumentRevision_ && lastSavedBody() == body) {
        // The stored row now holds the JSON, the open row not yet: the saved forms go apart
        // until the row read back with them comes, which then holds them alone.
        if (savedFromRow_) {
            lastSavedBody_ = std::move(body);
            savedFromRow_ = false;
        }
        lastSavedBodyJson_ = std::move(forms.json);
        lastSavedPlaintext_ = std::move(forms.plaintext);
    }
    // The forms' copies for the write (tens of megabytes for a long note) are freed now.
    releaseFreedMemory();
}

}  // namespace kestrova::thought_editor
