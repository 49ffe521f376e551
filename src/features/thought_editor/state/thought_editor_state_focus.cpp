// Focus and the input role, the remembered scroll offset, and reading time.
#include "features/thought_editor/state/thought_editor_state.h"

namespace kestrova::thought_editor {

void ThoughtEditorState::claimInputRole() {
    if (services_.inputRole != nullptr) {
        services_.inputRole->set(editorRoleKey_);
    }
}

void ThoughtEditorState::handleActiveInputRoleChanged(const std::optional<std::string>& next) {
    if (isDisposed_ || next == editorRoleKey_) {
        return;
    }
    // Another editor holds the input now: this one gives up its selection and popups.
    if (editor_->selection()) {
        auto clear = std::make_shared<ChangeSelectionRequest>();
        clear->selection = std::nullopt;
        clear->reason = "userInteraction";
        editor_->execute(clear);
    }
    titleFocused_ = false;
    documentFocused_ = false;
    updateEditingRegistration();
    notify(EditorStateChange::inputRoleLost);
}

void ThoughtEditorState::setFocusTitleWhenLoaded(bool focus) {
    focusTitleWhenLoaded_ = focus;
    focusTitleStep();
}

void ThoughtEditorState::focusTitleStep() {
    if (isDisposed_ || !focusTitleWhenLoaded_ || !currentThought_) {
        return;
    }
    focusTitleWhenLoaded_ = false;
    notify(EditorStateChange::focusTitle);
}

void ThoughtEditorState::scrollPositionChanged(double pixels, double topInset) {
    scrollPixels_ = pixels;
    scrollTopInset_ = topInset;
}

void ThoughtEditorState::scrollCameToRest() {
    rememberScrollOffset();
}

void ThoughtEditorState::rememberScrollOffset() {
    if (!scrollPixels_ || services_.scrollOffsets == nullptr) {
        return;
    }
    const ScrollPlaceReading reading =
        scrollPlaceReader_ ? scrollPlaceReader_() : ScrollPlaceReading{};
    if (!reading.settled) {
        return;  // the view has not reached the note's stored place yet: that place still holds
    }
    const double offset = *scrollPixels_ - scrollTopInset_;
    services_.scrollOffsets->setOffset(activeThoughtId_, offset > 0 ? offset : 0, reading.place);
}

std::optional<double> ThoughtEditorState::scrollOffsetToRestore() const {
    if (services_.scrollOffsets == nullptr) {
        return std::nullopt;
    }
    return services_.scrollOffsets->offsetFor(activeThoughtId_);
}

std::optional<ScrollPlace> ThoughtEditorState::scrollPlaceToRestore() const {
    if (services_.scrollOffsets == nullptr) {
        return std::nullopt;
    }
    return services_.scrollOffsets->placeFor(activeThoughtId_);
}

void ThoughtEditorState::restoreScrollOffset(std::int64_t thoughtId) {
    if (services_.scrollOffsets == nullptr) {
        return;
    }
    auto restore = [](ThoughtEditorState* self, LifetimeToken alive,
                      ThoughtEditorScrollOffsetsNotifier* offsets, std::int64_t id) -> Task<void> {
        auto loading = offsets->ensureLoaded(id);
        co_await std::move(loading);
        if (alive.isAlive() && self->activeThoughtId_ == id) {
            self->notify(EditorStateChange::scrollRestore);
        }
    };
    spawn(restore(this, token(), services_.scrollOffsets, thoughtId), "editor scroll restore");
}

bool ThoughtEditorState::ReadingNote::isSameNote(const db::Thought& note) const {
    return note.id == id && note.createdAt == createdAt &&
           (!note.syncId || !syncId || *note.syncId == *syncId);
}

void ThoughtEditorState::startReadingClock() {
    if (!currentThought_) {
        return;
    }
    if (!readingNote_ || !readingNote_->isSameNote(*currentThought_)) {
        // Another note under the same editor without a flush between (the one read before went
        // with the tables): its time is not this note's.
        readingStartedAt_.reset();
        readingMillis_ = 0;
    }
    readingNote_ =
        ReadingNote{currentThought_->id, currentThought_->syncId, currentThought_->createdAt};
    if (!readingStartedAt_) {
        readingStartedAt_ = services_.timers->now();
    }
}

void ThoughtEditorState::stopReadingClock() {
    if (!readingStartedAt_) {
        return;
    }
    const auto elapsed = services_.timers->now() - *readingStartedAt_;
    readingStartedAt_.reset();
    if (elapsed.count() > 0) {
        readingMillis_ += elapsed.count();
    }
}

void ThoughtEditorState::flushReadingTime() {
    stopReadingClock();
    if (readingMillis_ <= 0) {
        return;
    }
    const std::int64_t millis = std::exchange(readingMillis_, 0);
    // Time spent on a note that has gone meanwhile (deleted, or the tables emptied by a sign-out
    // or a wipe under the open editor) is dropped: there is no note to credit it to, and its id
    // may already name another note.
    if (services_.activity == nullptr || !currentThought_ || !readingNote_ ||
        !readingNote_->isSameNote(*currentThought_)) {
        return;
    }
    const std::int64_t id = currentThought_->id;
    spawn(services_.activity->recordReadTime(id, std::chrono::milliseconds(millis)),
          "editor reading time");
}

}  // namespace kestrova::thought_editor
