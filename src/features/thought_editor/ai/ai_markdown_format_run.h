// One editor's AI formatting run and its review: the text of the open note sent section by
// section to the chosen model, the draft shown live in the editor (rebuilt at most every
// 180 ms), then compared with the starting text and accepted or discarded. The run itself never
// stores anything: preview, toggle, restore and failure are document swaps; only accepting is
// an edit, which the editor saves as usual. Main thread only.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/lifetime_guard.h"
#include "core/async/task.h"
#include "core/async/timer_source.h"
#include "db/app_database.h"
#include "features/ai/harness/common/ai_action_model.h"
#include "features/thought_editor/ai/ai_markdown_format.h"
#include "features/thought_editor/state/note_action_flows.h"
#include "features/thought_editor/state/thought_editor_state.h"

namespace kestrova::thought_editor {

namespace AiFormatTexts {
inline constexpr const char* kNothing = "Nothing to AI-format";
inline constexpr const char* kGenerating = "AI-formatting…";
inline constexpr const char* kReady = "Review AI format";
inline constexpr const char* kFailed = "AI-format failed";
// "Formatting with <on-device label> — <requested label> is unavailable here."
std::string substituted(const std::string& label, const std::string& requestedLabel);
std::string emptyDraft(const std::string& label);
std::string couldNotFormat(const std::string& label);
std::string drafted(int characters);
std::string waitingFor(const std::string& label);
}  // namespace AiFormatTexts

enum class MarkdownAutoFormatPhase { generating, ready, failed };

struct MarkdownAutoFormatPreviewSession {
    std::string startBodyJson;
    // The live document at the start: its blocks are immutable, so restoring it brings back the
    // same node ids (a decoded copy gets new ones and the start selection could not return).
    Document startDocument;
    Document workingDocument;
    bool hasEmbeds = false;
    std::optional<DocumentSelection> selection;
    bool hadUnsavedChanges = false;
    bool hadPendingSave = false;
    bool bodyHadFocus = false;
    int sectionCount = 0;
    std::string modelLabel;
    std::optional<std::string> suggestionJson;
    bool showingSuggestion = true;
    MarkdownAutoFormatPhase phase = MarkdownAutoFormatPhase::generating;
    int completedSections = 0;
    int draftedCharacters = 0;
    std::optional<std::string> errorMessage;
    bool stopRequested = false;
    std::optional<std::chrono::milliseconds> lastPreviewAt;
};

// The model a run uses, and the label of the model the settings asked for (named when an
// on-device model stands in for it).
struct AiFormatModelChoice {
    ai::AiActionModel model;
    std::string requestedLabel;
};

struct AiMarkdownFormatPorts {
    // Some AI runtime can answer (on-device enabled or cloud AI available).
    std::function<bool()> aiAvailable{};
    // The default chat settings' model, resolved for a one-shot action.
    std::function<Task<AiFormatModelChoice>()> chooseModel{};
    // The request of the format step for a ready model.
    std::function<AiFormatRequest(const ai::AiActionModelReady&)> requestFor{};
    // Whether the open note is sensitive; `isActiveThoughtSensitive` when not given.
    std::function<Task<bool>()> isNoteSensitive{};
    // Asked before a cloud model reads the note, with whether the note is sensitive: true lets
    // the run go on ("Allow", or nothing to confirm). Unset: a sensitive note stays here.
    std::function<Task<bool>(bool noteIsSensitive, bool runsInCloud, std::string modelLabel)>
        confirmSensitive{};
    std::function<void(const EditorToast&)> toast{};
    // The user message of a failure (model label given only for a cloud model).
    std::function<std::string(std::exception_ptr, std::optional<std::string>, bool)>
        failureMessage{};
    std::function<void()> invalidateCredits{};
    // Body focus: asked at the start, dropped for the run, given back after a frame.
    std::function<bool()> bodyHasFocus{};
    std::function<void()> unfocus{};
    std::function<void()> focusBodyAfterFrame{};
    // The clock of the live preview's pace (the main loop's when not given).
    std::shared_ptr<TimerSource> timers{};
};

// One row in table thoughts with this id, not deleted, flagged sensitive or in a sensitive
// folder (or one below it).
Task<bool> isActiveThoughtSensitive(db::AppDatabase& database, std::int64_t thoughtId);

class AiMarkdownFormatRun {
  public:
    static constexpr std::chrono::milliseconds kPreviewInterval{180};

    AiMarkdownFormatRun(ThoughtEditorState& state, AiMarkdownFormatPorts ports);
    ~AiMarkdownFormatRun();
    AiMarkdownFormatRun(const AiMarkdownFormatRun&) = delete;
    AiMarkdownFormatRun& operator=(const AiMarkdownFormatRun&) = delete;

    // The menu entry: starts a run when there is none and some AI runtime is available.
    void handlePressed();
    Task<void> start();
    void stopGeneration();
    void toggleSuggestionPreview();
    Task<void> accept();
    void restoreOriginal();
    Task<void> retry();
    // Escape: a generating run stops, a reviewed or failed one is discarded. True when used.
    bool handleEscape();

    const std::shared_ptr<MarkdownAutoFormatPreviewSession>& session() const { return session_; }
    bool busy() const { return busy_; }
    // The panel, the aurora and the menu follow every change.
    int addListener(std::function<void()> listener);
    void removeListener(int id);

  private:
    using SessionPtr = std::shared_ptr<MarkdownAutoFormatPreviewSession>;
    bool stale(const SessionPtr& session, const LifetimeToken& alive) const;
    void updatePreview(const SessionPtr& session, const std::vector<std::string>& list);
    void fail(const SessionPtr& session, std::string message);
    void swapTo(const std::string& bodyJson);
    void swapToStart(const SessionPtr& session);
    Document previewDocument(const SessionPtr& session, const std::string& markdown) const;
    void setBusy(bool busy);
    void changed();

    ThoughtEditorState& state_;
    AiMarkdownFormatPorts ports_;
    LifetimeGuard guard_;
    SessionPtr session_;
    bool busy_ = false;
    std::vector<std::pair<int, std::function<void()>>> listeners_;
    int nextListener_ = 1;
};

}  // namespace kestrova::thought_editor
