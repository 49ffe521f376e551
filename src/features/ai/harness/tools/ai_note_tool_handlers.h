// The note library behind the turn's functions: the harness's view of the notes (pre-search,
// index, open notes, saved state, next steps, citations) and the handlers of the note
// functions. Functions the library does not serve go to the handlers given for them.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "features/ai/harness/contracts/ai_function_contracts.h"
#include "features/ai/harness/run/ai_harness.h"
#include "features/ai/harness/sessions/ai_session_search.h"
#include "features/ai/harness/steps/ai_note_summarizer.h"
#include "features/ai/harness/tools/ai_note_proposals.h"
#include "features/ai/harness/tools/ai_note_tools.h"

namespace kestrova::ai {

struct AiNoteToolOptions {
    std::shared_ptr<AiNoteLibrary> library;
    DateTime now;
    // The standard tier's search is the focused one.
    bool focusedSearch = false;
    // The turn's function result allowance (the focused search uses at most 6000 of it).
    int maxFunctionResultCharacters = 6000;
    std::function<void(std::vector<AiPlanStep>)> onPlan;
    AiSummaryLimits summaryLimits;
    // Earlier chats; none when the turn offers no session_search.
    std::shared_ptr<AiDatabaseSessionSource> sessions;
    // The chat session's review of proposals; absent switches the function off.
    AiDraftHandler onDraft;
    AiEditHandler onEdit;
    // Skills, earlier chats, proposals and the summarizer where the library does not serve them.
    std::shared_ptr<AiTurnToolHandlers> others;
};

class AiNoteToolHandlers final : public AiTurnToolHandlers,
                                 public AiHarnessNotes,
                                 public std::enable_shared_from_this<AiNoteToolHandlers> {
  public:
    explicit AiNoteToolHandlers(AiNoteToolOptions options);

    // AiTurnToolHandlers; the object must be owned by a shared_ptr.
    Task<Json> run(std::string name, Json values, AiCallContext context) override;

    // AiHarnessNotes
    Task<AiHarnessIndex> loadIndex() override;
    Task<std::string> openNotesText(std::vector<std::int64_t> noteIds) override;
    Json registryJson() const override;
    Json libraryJson() const override;
    std::vector<AiNextStep> nextSteps() const override;
    std::set<std::string> newestSearchPaths() const override;
    std::string resolveCitations(std::string text) const override;
    void restoreSaved(const Json& registry, const Json& library) override;
    bool restoreEarlierCitations(std::string_view providerState) override;

    // AiPreSearchSource
    std::optional<std::string> pathOf(std::int64_t noteId) const override;
    Task<std::vector<std::string>> lines(std::int64_t noteId) override;
    Task<std::vector<std::string>> window(std::int64_t noteId, int startLine, int count,
                                          int maxCharacters) override;
    Task<std::vector<AiSearchMatch>> search(std::string query, DateTime now) override;
    int sourceNumber(std::int64_t noteId) override;

    const std::shared_ptr<AiNoteLibrary>& library() const { return options_.library; }

  private:
    // A call holds the handlers: it may still run after its turn gave up on it.
    static Task<Json> runCall(std::shared_ptr<AiNoteToolHandlers> self, std::string name,
                              Json values, AiCallContext context);

    AiNoteToolOptions options_;
    std::shared_ptr<AiNoteTools> tools_;
    std::shared_ptr<AiNoteProposals> proposals_;
};

}  // namespace kestrova::ai
