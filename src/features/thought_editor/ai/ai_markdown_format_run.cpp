/*
 * Runs one AI formatting of the open note, from the button press to accepting or discarding the
 * suggestion. start() picks a model, clears cloud use for sensitive notes, records a history
 * checkpoint, opens a session, then formats section by section while updatePreview swaps drafts
 * into the editor. The session keeps the starting document, which fail, toggleSuggestionPreview
 * and restoreOriginal put back. A non-null session_ blocks a new start until accept or
 * restoreOriginal clears it. Since the run, the editor state or the session can go away during any
 * co_await, each one in start() is followed by a check.
 */
#include "features/thought_editor/ai/ai_markdown_format_run.h"

#include <algorithm>
#include <utility>

#include "core/log/debug_log.h"
#include "core/platform/stack_trace.h"

#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "document/body_json.h"

namespace kestrova::thought_editor {

namespace AiFormatTexts {
std::string substituted(const std::string& label, const std::string& requestedLabel) {
    return "Formatting with " + label + " — " + requestedLabel + " is unavailable here.";
}
std::string emptyDraft(const std::string& label) {
    return label + " returned an empty draft.";
}
std::string couldNotFormat(const std::string& label) {
    return label + " could not format this thought.";
}
std::string drafted(int characters) {
    return std::to_string(characters) + " characters drafted";
}
std::string waitingFor(const std::string& label) {
    return "Waiting for " + label + "…";
}
}  // namespace AiFormatTexts

// The recursive part collects sensitive rivers and their descendants: if river 1 is sensitive and
// river 2 is its child, a thought in river 2 counts as sensitive. UNION drops repeated ids, so a
// loop of parents still ends. A deleted river is left out and passes nothing on to its children. A
// missing or deleted thought gives false.
Task<bool> isActiveThoughtSensitive(db::AppDatabase& database, std::int64_t thoughtId) {
    auto query = database.customSelect(
        "WITH RECURSIVE sensitive_scope(id) AS ("
        " SELECT id FROM rivers WHERE deleted = 0 AND is_sensitive = 1"
        " UNION"
        " SELECT child.id FROM rivers child JOIN sensitive_scope ancestor"
        " ON child.parent_river_id = ancestor.id WHERE child.deleted = 0)"
        " SELECT 1 FROM thoughts WHERE id = ? AND deleted = 0"
        " AND (is_sensitive = 1 OR river_id IN (SELECT id FROM sensitive_scope)) LIMIT 1",
        {db::toSqlValue(thoughtId)});
    const auto rows = co_await std::move(query);
    co_return !rows.empty();
}

AiMarkdownFormatRun::AiMarkdownFormatRun(ThoughtEditorState& state, AiMarkdownFormatPorts ports)
    : state_(state), ports_(std::move(ports)) {
    if (!ports_.timers) {
        ports_.timers = mainLoopTimerSource();
    }
}

AiMarkdownFormatRun::~AiMarkdownFormatRun() {
    // Ends the tokens held by suspended coroutines, which then return instead of using this
    // object.
    guard_.dispose();
}

int AiMarkdownFormatRun::addListener(std::function<void()> listener) {
    listeners_.emplace_back(nextListener_, std::move(listener));
    return nextListener_++;
}

void AiMarkdownFormatRun::removeListener(int id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void AiMarkdownFormatRun::changed() {
    // Works on a copy because a listener may add or remove listeners while being called. One
    // removed during the round is still called in that round.
    const auto copy = listeners_;
    for (const auto& [id, listener] : copy) {
        listener();
    }
}

void AiMarkdownFormatRun::setBusy(bool busy) {
    if (busy_ != busy) {
        busy_ = busy;
        changed();
    }
}

void AiMarkdownFormatRun::handlePressed() {
    if (session_) {
        return;
    }
    if (ports_.aiAvailable && !ports_.aiAvailable()) {
        return;
    }
    spawn(start(), "AI formatting");
}

bool AiMarkdownFormatRun::stale(const SessionPtr& session, const LifetimeToken& alive) const {
    // The token comes first: once the run is gone, state_ and session_ must not be read.
    return !alive.isAlive() || state_.isDisposed() || session->stopRequested || session_ != session;
}

void AiMarkdownFormatRun::swapTo(const std::string& bodyJson) {
    state_.swapDocument(documentFromJson(bodyJson));
}

void AiMarkdownFormatRun::swapToStart(const SessionPtr& session) {
    // Passes on a copy, since the start document may be needed again by a later toggle or restore.
    state_.swapDocument(Document(session->startDocument));
}

Document AiMarkdownFormatRun::previewDocument(const SessionPtr& session,
                                              const std::string& markdown) const {
    // Without embeds the base adds nothing to the result, so the start JSON is not parsed again
    // for every preview.
    if (session->hasEmbeds) {
        return aiFormatPreviewDocument(markdown, documentFromJson(session->startBodyJson));
    }
    return aiFormatPreviewDocument(markdown, session->workingDocument);
}

Task<void> AiMarkdownFormatRun::start() {
    if (session_ || busy_) {
        co_return;
    }
    const LifetimeToken alive = guard_.token();
    const auto toast = [this](std::string message, bool isError) {
        if (ports_.toast) {
            ports_.toast(EditorToast{.message = std::move(message),
                                     .isError = isError,
                                     .icon = isError ? "error" : "auto_awesome"});
        }
    };
    if (splitAiFormatSections(state_.document()).sections().empty()) {
        toast(AiFormatTexts::kNothing, false);
        co_return;
    }
    if (!ports_.chooseModel || !ports_.requestFor) {
        co_return;
    }
    auto choosing = ports_.chooseModel();
    const AiFormatModelChoice choice = co_await std::move(choosing);
    // busy_ and session_ are not set until much later, so a second press can get this far too;
    // whichever start opens its session first makes the other give up.
    if (!alive.isAlive() || session_) {
        co_return;
    }
    if (const auto* unavailable = std::get_if<ai::AiActionModelUnavailable>(&choice.model)) {
        toast(unavailable->reason, true);
        co_return;
    }
    const ai::AiActionModelReady model = std::get<ai::AiActionModelReady>(choice.model);
    const bool cloud = model.runsInCloud();
    if (cloud) {
        // Without a way to ask, a note that may be sensitive never leaves the computer.
        bool sensitive = true;
        if (ports_.isNoteSensitive) {
            auto asking = ports_.isNoteSensitive();
            sensitive = co_await std::move(asking);
        }
        if (!alive.isAlive()) {
            co_return;
        }
        // This default counts only when there is no dialog port. With one, its answer decides, and
        // it is asked for every cloud run, even when the note is not sensitive. With neither port,
        // sensitive stays true and the run ends here.
        bool allowed = !sensitive;
        if (ports_.confirmSensitive) {
            auto dialog = ports_.confirmSensitive(sensitive, cloud, model.name);
            allowed = co_await std::move(dialog);
        }
        if (!alive.isAlive() || !allowed) {
            co_return;
        }
    }
    if (model.replacesCloudModel) {
        toast(AiFormatTexts::substituted(model.name, choice.requestedLabel), false);
    }
    // A write timer left running could fire while a preview is in the editor. restoreOriginal
    // schedules the save again if one was due.
    state_.cancelWriteTimers();
    auto checkpoint = state_.recordHistoryCheckpoint(true);
    co_await std::move(checkpoint);
    // Nothing suspends between this check and setting session_, so two overlapping starts cannot
    // both open a session.
    if (!alive.isAlive() || state_.isDisposed() || session_) {
        co_return;
    }

    auto session = std::make_shared<MarkdownAutoFormatPreviewSession>();
    const AiFormatSections split = splitAiFormatSections(state_.document());
    const std::vector<std::string> sections = split.sections();
    session->startBodyJson = state_.bodyJson();
    session->startDocument = state_.document();
    session->workingDocument = documentFromJson(session->startBodyJson);
    session->hasEmbeds = documentHasEmbeds(session->workingDocument);
    session->selection = state_.editor().selection();
    session->hadUnsavedChanges = state_.hasUnsavedChanges();
    session->hadPendingSave = state_.pendingSave();
    session->bodyHadFocus = ports_.bodyHasFocus ? ports_.bodyHasFocus() : state_.documentFocused();
    session->sectionCount = static_cast<int>(sections.size());
    session->modelLabel = model.name;
    // The sections sent come from the live document, but the answers are placed into the runs of
    // the working document parsed from its JSON. Both must therefore have the same non-empty runs
    // in the same order.
    const AiFormatSections workingSplit = splitAiFormatSections(session->workingDocument);

    if (ports_.unfocus) {
        ports_.unfocus();
    }
    session_ = session;
    setBusy(true);
    changed();

    const AiFormatRequest request = ports_.requestFor(model);
    std::vector<std::string> finished;
    try {
        for (std::size_t i = 0; i < sections.size(); ++i) {
            if (stale(session, alive)) {
                break;
            }
            // Each partial carries the section's whole draft, not just the new piece, so the count
            // is set from this base: 300 units from earlier sections and a 50-unit draft give 350.
            const int base = session->draftedCharacters;
            const auto cancelled = [this, session, alive] { return stale(session, alive); };
            // finished and sections are captured by reference from this coroutine's frame, so
            // partial must not be called after start() has ended.
            const auto partial = [this, session, alive, base, i, &finished,
                                  &sections](const std::string& text) {
                if (stale(session, alive)) {
                    return;
                }
                session->draftedCharacters = base + static_cast<int>(text::utf16Length(text));
                // The preview always covers the whole note: with three sections and i = 1 the list
                // is the formatted first, the draft of the second and the original third.
                std::vector<std::string> list = finished;
                list.push_back(text);
                list.insert(list.end(), sections.begin() + static_cast<long>(i) + 1,
                            sections.end());
                updatePreview(session, list);
            };
            auto formatting = formatAiSection(sections[i], request, cancelled, partial);
            std::string result = co_await std::move(formatting);
            // After a stop, formatAiSection still returns the draft so far; leaving here keeps
            // that partial text out of the result.
            if (stale(session, alive)) {
                break;
            }
            finished.push_back(std::move(result));
            session->completedSections = static_cast<int>(i) + 1;
            changed();
        }
        if (!stale(session, alive)) {
            const std::string markdown =
                rejoinAiFormatSections(session->workingDocument, workingSplit, finished);
            if (text::trim(markdown).empty()) {
                fail(session, AiFormatTexts::emptyDraft(session->modelLabel));
            } else {
                Document preview = previewDocument(session, markdown);
                // Taken before the document is moved into the editor; toggling and accepting
                // rebuild the suggestion from this JSON.
                const std::string json = documentToJson(preview);
                state_.swapDocument(std::move(preview));
                session->suggestionJson = json;
                session->showingSuggestion = true;
                session->phase = MarkdownAutoFormatPhase::ready;
            }
        }
    } catch (...) {
        const std::string error = describeError(std::current_exception());
        debugLog("AI markdown formatting failed: " + error, "ai-format", std::string_view(),
                 captureStackTrace().text());
        // A failure after a stop is only logged; the restore below puts the note back without an
        // error message.
        if (!stale(session, alive)) {
            const std::string message =
                ports_.failureMessage
                    ? ports_.failureMessage(
                          std::current_exception(),
                          cloud ? std::optional<std::string>(model.name) : std::nullopt, cloud)
                    : AiFormatTexts::couldNotFormat(session->modelLabel);
            fail(session, message);
        }
    }
    if (!alive.isAlive()) {
        co_return;
    }
    setBusy(false);
    if (cloud && ports_.invalidateCredits) {
        ports_.invalidateCredits();
    }
    // A stopped session stays in session_ until this point, so the original returns only once the
    // request has ended.
    if (session_ == session && session->stopRequested) {
        restoreOriginal();
    }
    changed();
}

void AiMarkdownFormatRun::updatePreview(const SessionPtr& session,
                                        const std::vector<std::string>& list) {
    if (session_ != session) {
        return;
    }
    const auto now = ports_.timers->now();
    // Drafts that come too soon are skipped, not queued; the next preview or the final swap brings
    // their text.
    if (session->lastPreviewAt && now - *session->lastPreviewAt < kPreviewInterval) {
        return;
    }
    session->lastPreviewAt = now;
    try {
        const std::string markdown = rejoinAiFormatSections(
            session->workingDocument, splitAiFormatSections(session->workingDocument), list);
        if (!text::trim(markdown).empty()) {
            state_.swapDocument(previewDocument(session, markdown));
        }
    } catch (...) {
        debugLog("AI markdown streaming preview failed: " + describeError(std::current_exception()),
                 "ai-format");
    }
    changed();
}

// The session is kept in its failed phase, so the message can be shown and retry or Escape can
// still end it.
void AiMarkdownFormatRun::fail(const SessionPtr& session, std::string message) {
    if (!guard_.token().isAlive() || state_.isDisposed()) {
        return;
    }
    swapToStart(session);
    session->phase = MarkdownAutoFormatPhase::failed;
    session->errorMessage = std::move(message);
    session->showingSuggestion = false;
    changed();
}

void AiMarkdownFormatRun::stopGeneration() {
    if (session_ && session_->phase == MarkdownAutoFormatPhase::generating &&
        !session_->stopRequested) {
        // Only raises the flag. The request sees it at its next streamed piece, and start() then
        // restores the note.
        session_->stopRequested = true;
        changed();
    }
}

void AiMarkdownFormatRun::toggleSuggestionPreview() {
    if (!session_ || session_->phase != MarkdownAutoFormatPhase::ready ||
        !session_->suggestionJson) {
        return;
    }
    session_->showingSuggestion = !session_->showingSuggestion;
    if (session_->showingSuggestion) {
        swapTo(*session_->suggestionJson);
    } else {
        swapToStart(session_);
    }
    changed();
}

Task<void> AiMarkdownFormatRun::accept() {
    if (!session_ || session_->phase != MarkdownAutoFormatPhase::ready) {
        co_return;
    }
    const LifetimeToken alive = guard_.token();
    // What the editor holds is what gets kept, so a suggestion toggled off has to be swapped back
    // in first.
    if (!session_->showingSuggestion && session_->suggestionJson) {
        swapTo(*session_->suggestionJson);
    }
    // Cleared before the co_await, so a second accept finds no session and returns.
    session_.reset();
    changed();
    auto checkpoint = state_.recordHistoryCheckpoint(true);
    co_await std::move(checkpoint);
    if (!alive.isAlive() || state_.isDisposed()) {
        co_return;
    }
    // The note is marked unsaved only now, after the accepted text has its own history checkpoint.
    state_.markUnsavedAndScheduleSave();
    if (ports_.focusBodyAfterFrame) {
        ports_.focusBodyAfterFrame();
    }
}

void AiMarkdownFormatRun::restoreOriginal() {
    if (!session_) {
        return;
    }
    // Taking the session out first makes a nested call return at once, while the local pointer
    // keeps the start document alive.
    const SessionPtr session = std::exchange(session_, nullptr);
    Document start(session->startDocument);
    // The start selection comes back only when the blocks it names are still there.
    std::optional<DocumentSelection> selection;
    // Both ends are checked: a selection from block A to block B is dropped if either id is not in
    // the start document.
    if (session->selection && start.indexOf(session->selection->base.nodeId) &&
        start.indexOf(session->selection->extent.nodeId)) {
        selection = session->selection;
    }
    state_.swapDocument(std::move(start));
    if (selection) {
        auto request = std::make_shared<ChangeSelectionRequest>();
        request->selection = selection;
        request->reason = "userInteraction";
        state_.editor().execute(request);
    }
    const bool hasFocus = ports_.bodyHasFocus ? ports_.bodyHasFocus() : state_.documentFocused();
    if (session->bodyHadFocus && !hasFocus && ports_.focusBodyAfterFrame) {
        ports_.focusBodyAfterFrame();
    }
    // If nothing was unsaved or waiting at the start, putting the start document back leaves
    // nothing to write.
    if (session->hadUnsavedChanges || session->hadPendingSave) {
        state_.scheduleDraftAndSave();
    }
    changed();
}

Task<void> AiMarkdownFormatRun::retry() {
    if (!session_ || session_->phase == MarkdownAutoFormatPhase::generating) {
        co_return;
    }
    // Clears session_, without which start() would return at once. The new run chooses the model
    // and asks about sensitivity again; if it ends early, the original text is already back.
    restoreOriginal();
    auto again = start();
    co_await std::move(again);
}

// True means the key was used here. While generating, Escape only asks for the stop; in the ready
// or failed phase it restores the note at once.
bool AiMarkdownFormatRun::handleEscape() {
    if (!session_ || state_.isPreviewingRemoteChange()) {
        return false;
    }
    if (session_->phase == MarkdownAutoFormatPhase::generating) {
        stopGeneration();
    } else {
        restoreOriginal();
    }
    return true;
}

}  // namespace kestrova::thought_editor
