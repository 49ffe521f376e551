/*
 * Carries one user turn from the raw request to a stream of reply events. run() sets up shared
 * state and returns a stream; listening to it starts main(), which runs steps() and turns its
 * outcome into a close or an error. steps() fills a TurnInputs in a fixed order, stores what a
 * resume needs in prepared_, and then either lets the calculator answer or asks the model.
 * Function calls and decisions made during generation are added to prepared_ by callbacks, and
 * each checkpoint pairs a fresh snapshot of it with the pipeline's state. Since prepared_, index_
 * and the timing lines belong to the harness and not to the run, two overlapping runs on one
 * harness would overwrite each other.
 */
#include "features/ai/harness/run/ai_harness.h"

#include <algorithm>
#include <chrono>

#include "core/async/cancellation.h"
#include "core/async/stream_controller.h"
#include "core/async/stream_iterator.h"
#include "core/text/whitespace.h"
#include "features/ai/harness/common/ai_harness_prompts.h"

namespace kestrova::ai {

namespace S = AiHarnessSteps;
using Clock = std::chrono::steady_clock;

// The state of one run, shared by the returned stream, the running coroutine and, through weak
// pointers, the callbacks.
struct AiHarness::Run {
    AiHarnessTurn turn;
    AiHarnessBoundaryCallback onBoundary;
    AiHarnessPreparedCallback onPrepared;
    // Its presence makes the turn a resumed one. resumeState is separate: it is handed to the
    // pipeline unread.
    std::optional<AiHarnessCheckpoint> checkpoint;
    std::optional<Json> resumeState;
    StreamController<LocalAiStreamEvent> controller;
    CancellationSource cancelled;
    Clock::time_point mark = Clock::now();

    // Measures from the previous mark and then moves it, so each line covers everything since the
    // line before. With calls at 40 ms and 55 ms after the start, the lines read 40ms and 15ms.
    void timing(std::vector<std::string>& lines, const char* step) {
        const auto now = Clock::now();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - mark).count();
        lines.push_back(std::string(step) + " " + std::to_string(ms) + "ms");
        mark = now;
    }
    void emit(LocalAiStreamEvent event) {
        // Throwing here is how a cancelled turn ends: the exception leaves the step in progress
        // and main() catches it. Steps that emit nothing carry on until the next emit.
        if (cancelled.isCancelled())
            throw OperationCancelled();
        controller.add(std::move(event));
    }
};

namespace {

LocalAiToolActivityEvent activity(std::string id, std::string message, AiToolActivityState state,
                                  std::string details = {},
                                  std::optional<AiActivityLine> line = std::nullopt) {
    AiToolActivity a;
    a.id = std::move(id);
    a.message = std::move(message);
    a.state = state;
    a.details = std::move(details);
    a.line = std::move(line);
    return {std::move(a)};
}

// Skips empty parts, so a missing section leaves no extra blank lines: {"a", "", "b"} gives
// "a\n\nb".
std::string joinBlank(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) {
        if (p.empty())
            continue;
        out += (out.empty() ? "" : "\n\n") + p;
    }
    return out;
}

std::string excerpts(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " excerpt" : " excerpts");
}

std::int64_t msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

}  // namespace

AiHarness::AiHarness(AiHarnessDependencies dependencies) : deps_(std::move(dependencies)) {}

// Keeps each name once, in loading order. Names arrive from a restored checkpoint, a slash
// command, a skill decision or a skill_view call, and the same skill may come by several of these
// ways.
void AiHarness::markLoaded(const std::string& name) {
    auto& loaded = prepared_.loadedSkills;
    if (std::find(loaded.begin(), loaded.end(), name) == loaded.end())
        loaded.push_back(name);
}

// Reflects prepared_ at the moment of the call, so a snapshot taken later in the turn also holds
// the calls and decisions made since.
AiHarnessCheckpoint AiHarness::snapshot() const {
    return harnessSnapshot(prepared_);
}

// Citations are resolved last, on the text that the general finishing has already been through.
// Without a notes object that text is returned as it is.
std::string AiHarness::finishText(std::string_view rawReply, std::string_view prompt) const {
    std::string text = S::finishText(rawReply, prompt);
    return deps_.notes ? deps_.notes->resolveCitations(std::move(text)) : text;
}

Stream<LocalAiStreamEvent> AiHarness::run(AiHarnessTurn turn, AiHarnessBoundaryCallback onBoundary,
                                          AiHarnessPreparedCallback onPrepared,
                                          std::optional<AiHarnessCheckpoint> checkpoint,
                                          std::optional<Json> resumeState) {
    auto r = std::make_shared<Run>();
    r->turn = std::move(turn);
    r->onBoundary = std::move(onBoundary);
    r->onPrepared = std::move(onPrepared);
    r->checkpoint = std::move(checkpoint);
    r->resumeState = std::move(resumeState);
    // The callbacks are stored in the controller, which the run owns. Strong pointers in them
    // would form a cycle and the run would never be freed.
    const std::weak_ptr<Run> weak = r;
    const std::weak_ptr<AiHarness> owner = weak_from_this();
    // No work is done before someone listens. If the run or the harness is already gone by then,
    // nothing is started.
    r->controller.setOnListen([weak, owner] {
        const auto self = owner.lock();
        if (const auto run = weak.lock(); run && self)
            spawn(self->main(run), "AI harness turn");
    });
    // Cancelling just sets the signal; the coroutine notices it at its next emit or while waiting
    // for model events, and main() still closes the stream.
    r->controller.setOnCancel([weak] {
        if (const auto run = weak.lock())
            run->cancelled.cancel();
    });
    // The mapping changes no event. Its purpose is the captures, which keep the run and the
    // harness alive for as long as the stream holds the function.
    auto keep = shared_from_this();
    return r->controller.stream().map([r, keep](LocalAiStreamEvent e) { return e; });
}

Task<void> AiHarness::main(std::shared_ptr<Run> run) {
    // Holds the harness for the whole turn, including the times the coroutine is suspended and the
    // caller may have let go of it.
    auto self = shared_from_this();
    try {
        co_await self->steps(run);
    } catch (const OperationCancelled&) {
        // A cancellation asked for through this run ends the stream quietly. One that came from
        // elsewhere is passed on as an error, so that the listener does not take a broken-off
        // reply for a finished one.
        if (!run->cancelled.isCancelled())
            run->controller.addError(std::current_exception());
    } catch (...) {
        run->controller.addError(std::current_exception());
    }
    // Reached on success, failure and cancellation alike, and after any error has been added, so
    // the listener sees the error before the end.
    run->controller.close();
}

// What the turn's steps gather before the model is asked.
struct AiHarness::TurnInputs {
    bool resumed = false;
    // Points into the run's checkpoint and is null for a fresh turn; steps must test `resumed`
    // before using it.
    const Json* saved = nullptr;
    std::vector<S::CatalogueSkill> catalogue;
    AiHarnessMemory memory;
    // Open notes that the index knows, in the turn's order; ids without a path there are left out.
    std::vector<std::int64_t> openIds;
    std::string context;
    AiPromptSettings settings;
    bool nutrition = false;
    std::vector<AiPromptSkill> skills;
    std::string request;
    std::shared_ptr<AiTurnDecisions> decisions;
    std::shared_ptr<const AiFunctionSet> functionSet;
    // Set when the prompt is plain arithmetic. It then replaces the model call altogether.
    std::optional<std::string> direct;
    std::string evidence;
    std::string openText;
};

// The order matters. The index must be loaded before the context is read, skills picked before a
// slash command is expanded, and the command expanded before the decisions are set up, because
// these look at which skills are loaded. `in` lives in this coroutine, and each step is awaited
// before the next, so the steps may take it by reference.
Task<void> AiHarness::steps(std::shared_ptr<Run> run) {
    auto self = shared_from_this();
    const auto& turn = run->turn;
    TurnInputs in;
    in.resumed = run->checkpoint.has_value();
    in.saved = in.resumed ? run->checkpoint->document.get() : nullptr;

    self->resetOrRestore(in);
    co_await self->loadSkillsMemoryAndIndex(run, in);
    // A resumed turn gets its citation numbers from the checkpoint instead; reading them from the
    // history again could replace them.
    if (!in.resumed)
        self->restoreEarlierCitations(turn);
    self->readTurnContext(turn, in);
    self->pickSkills(*run, in);
    in.request = self->requestText(turn, in);
    in.decisions = self->decisionProtocol(turn, in);
    self->buildFunctionSet(*run, in);

    // 13: plain arithmetic is answered without a model.
    if (turn.images.empty() && text::jsTrim(turn.attachmentContext).empty()) {
        in.direct = S::directExpression(turn.prompt);
    }
    // The full tier skips this check and has its functions for finding notes. A resumed turn
    // already carries the excerpts in its saved prompt.
    if (turn.harnessTier != AiHarnessTier::full && !in.resumed && !in.direct) {
        co_await self->checkNotesAndPreSearch(run, in);
    }
    co_await self->readOpenNotes(run, in);
    self->preparePrompts(turn, in);

    // 18: the snapshot a resumed turn starts from.
    auto prepared = self->snapshot();
    run->timing(self->timingLines_, "snapshot");
    if (run->onPrepared) {
        auto saving = run->onPrepared(std::move(prepared));
        co_await std::move(saving);
    }

    if (in.direct) {
        co_await self->answerDirectly(run, in);
        co_return;
    }
    co_await self->generate(run, in);
}

// 1-2: reset, or restore what the interrupted turn had.
void AiHarness::resetOrRestore(const TurnInputs& in) {
    auto& p = prepared_;
    // The harness may be used for several turns, so what the last one left has to go before
    // anything is restored.
    p.loadedSkills.clear();
    timingLines_.clear();
    p.preparedPrompt.reset();
    p.systemInstruction.reset();
    // at() throws when a key is missing, so an incomplete checkpoint ends the turn with an error
    // on the stream instead of running on with half its state.
    p.trace = in.resumed ? AiTurnTrace::fromJson(in.saved->at("trace")) : AiTurnTrace{};
    if (in.resumed) {
        for (const auto& name : in.saved->at("loadedSkills"))
            markLoaded(name.get<std::string>());
        // The two belong together and are restored as a pair; if either is absent, neither is
        // used.
        if (in.saved->contains("registry") && in.saved->contains("library"))
            deps_.notes->restoreSaved(in.saved->at("registry"), in.saved->at("library"));
    }
}

// 3-4: skills, memory and the note index.
Task<void> AiHarness::loadSkillsMemoryAndIndex(std::shared_ptr<Run> run, TurnInputs& in) {
    auto skillsTask = deps_.skills->loadSkills();
    in.catalogue = co_await std::move(skillsTask);
    // Memory needs both the setting and a source. Without them in.memory keeps its default value,
    // and the later steps use that.
    if (deps_.readsMemory && deps_.memory) {
        auto memoryTask = deps_.memory->snapshot(run->turn.conversationId);
        in.memory = co_await std::move(memoryTask);
    }
    auto indexTask = deps_.notes->loadIndex();
    index_ = co_await std::move(indexTask);
    run->timing(timingLines_, "note index");
}

// 5: a fresh turn keeps the numbers of the newest reply that cited sources, so a follow-up
// citing "[2]" links the note that reply called 2 (cloud models see those items replayed).
void AiHarness::restoreEarlierCitations(const AiHarnessTurn& turn) {
    // Goes from the newest message back and stops at the first reply whose state yields citations,
    // so older numbering cannot replace newer. User messages and replies without stored state are
    // passed over.
    for (auto it = turn.history.rbegin(); it != turn.history.rend(); ++it) {
        if (it->role == "user" || !it->providerStateJson)
            continue;
        if (deps_.notes->restoreEarlierCitations(*it->providerStateJson))
            break;
    }
}

// 6-7: turn context and settings.
void AiHarness::readTurnContext(const AiHarnessTurn& turn, TurnInputs& in) const {
    const auto& index = *index_;
    std::vector<std::string> openPaths;
    for (const auto id : turn.openNoteIds) {
        // A note may have been deleted since it was opened. Ids and paths are added together so
        // that the two lists match.
        if (const auto it = index.notePaths.find(id); it != index.notePaths.end()) {
            in.openIds.push_back(id);
            openPaths.push_back(it->second);
        }
    }
    std::string folderName;
    if (turn.openFolderId) {
        // An open folder that the index does not know leaves the name empty.
        if (const auto it = index.folderNames.find(*turn.openFolderId);
            it != index.folderNames.end()) {
            folderName = it->second;
        }
    }
    in.context = AiHarnessPrompts::turnContext(turn.now, folderName, openPaths,
                                               detectReplyLanguage(turn.prompt));
    in.settings = AiPromptSettings{turn.preferredName, turn.customInstruction};
}

// 8: skills of the enabled domains.
void AiHarness::pickSkills(Run& run, TurnInputs& in) {
    // The model id takes part in the choice, so the same settings can give different skills with
    // another model.
    in.nutrition = S::nutritionDomainEnabled(deps_.foodNutrition, deps_.pipeline->modelId());
    in.skills = S::skillsForDomains(in.catalogue, in.nutrition);
    run.timing(timingLines_, "skills & memory");
}

// 9: the request text.
std::string AiHarness::requestText(const AiHarnessTurn& turn, const TurnInputs& in) {
    std::string request = turn.prompt;
    // In the compact tier a slash command stays as typed. A resumed turn also skips this, since it
    // has its saved prompt and its loaded skills back already.
    if (!in.resumed && turn.harnessTier != AiHarnessTier::compact) {
        auto expanded = S::expandSlashCommand(turn.prompt, in.skills);
        // Marking the skill here keeps decisionProtocol() from offering a choice of skills when
        // the user has already made one.
        if (expanded.loadedSkill)
            markLoaded(*expanded.loadedSkill);
        request = std::move(expanded.text);
    }
    // The attachment goes in front, separated by a blank line. Expansion comes first because the
    // prompt would otherwise no longer begin with the command.
    if (const auto attached = text::jsTrim(turn.attachmentContext); !attached.empty()) {
        request = std::string(attached) + "\n\n" + request;
    }
    return request;
}

// 10: the decision protocol.
std::shared_ptr<AiTurnDecisions> AiHarness::decisionProtocol(const AiHarnessTurn& turn,
                                                             const TurnInputs& in) {
    const std::weak_ptr<AiHarness> weakSelf = weak_from_this();
    return std::make_shared<AiTurnDecisions>(
        turn.reasoning, !turn.history.empty(), !text::jsTrim(in.memory.promptText).empty(),
        turn.prompt,
        turn.harnessTier == AiHarnessTier::full && prepared_.loadedSkills.empty()
            ? in.skills
            : std::vector<AiPromptSkill>{},
        [weakSelf](AiDecision d, const std::string& answer) {
            const auto harness = weakSelf.lock();
            if (!harness)
                return;
            // Every answer goes into the trace, "none" too, but that word must not be marked as if
            // it were a skill's name.
            harness->prepared_.trace.decisions.emplace_back(d, answer);
            if (d == AiDecision::skill && answer != "none")
                harness->markLoaded(answer);
        });
}

// 11-12: the function set and its contract.
void AiHarness::buildFunctionSet(Run& run, TurnInputs& in) {
    const auto& turn = run.turn;
    const auto tier = turn.harnessTier;
    auto& p = prepared_;
    const std::weak_ptr<AiHarness> weakSelf = weak_from_this();
    AiTurnFunctionOptions options;
    options.tier = tier;
    options.now = turn.calculatorNow();
    options.nutritionDomain = in.nutrition;
    options.earlierChats = deps_.earlierChats;
    options.runtimeBudget = turn.runtimeBudget;
    options.onCall = [weakSelf](const std::string& name, const Json& arguments,
                                const Json& result) {
        const auto harness = weakSelf.lock();
        if (!harness)
            return;
        // Records failed calls too. The trace is part of the snapshot, so a checkpoint taken after
        // this call contains it.
        harness->prepared_.trace.calls.push_back({name, arguments, result});
        // Loaded only when the call returned the skill's own text: a support file, an unknown
        // name or a refusal loads nothing.
        if (name == "skill_view" && result.is_object() && result.value("ok", false) &&
            !result.contains("file_path") && result.contains("name") &&
            result["name"].is_string()) {
            harness->markLoaded(result["name"].get<std::string>());
        }
    };
    auto builtSet = turnFunctionSet(options, deps_.toolHandlers, deps_.nutrition);
    if (tier == AiHarnessTier::full) {
        const std::weak_ptr<AiHarnessNotes> notes = deps_.notes;
        // Adds next steps to results in the full tier. If the notes are gone by then, the result
        // goes through unchanged.
        builtSet.onResult = [notes](const AiFunctionCall& call, Json result) {
            const auto library = notes.lock();
            if (!library)
                return result;
            return decorateWithNextSteps(call, std::move(result), library->nextSteps(),
                                         library->newestSearchPaths());
        };
    }
    in.functionSet = std::make_shared<const AiFunctionSet>(std::move(builtSet));
    const auto contract = S::toolContract(*in.functionSet->registry);
    // A resumed generation continues with the functions it was started with, so the saved names
    // and contract text are compared with the current ones before the new contract is stored.
    if (in.resumed) {
        S::ToolContract savedContract;
        for (const auto& n : in.saved->at("toolNames"))
            savedContract.names.push_back(n.get<std::string>());
        savedContract.text = in.saved->at("toolContract").get<std::string>();
        S::checkToolsUnchanged(savedContract, contract);
    }
    p.frozen.toolNames = std::make_shared<const Json>(contract.names);
    p.toolContract = contract.text;
    p.frozen.memorySnapshot = std::make_shared<const Json>(in.memory.json);
    Json catalogueJson = Json::array();
    // Freezes the skills picked for this turn with their full content, so the snapshot does not
    // depend on the skill files staying the same.
    for (const auto& s : in.skills) {
        catalogueJson.push_back({{"name", s.name},
                                 {"description", s.description},
                                 {"content", s.content},
                                 {"category", s.category}});
    }
    p.frozen.skillCatalog = std::make_shared<const Json>(std::move(catalogueJson));
    run.timing(timingLines_, "tools");
}

// 14: in the smaller tiers, are the notes needed, and which excerpts come first.
Task<void> AiHarness::checkNotesAndPreSearch(std::shared_ptr<Run> run, TurnInputs& in) {
    const auto& turn = run->turn;
    const auto checkStart = Clock::now();
    run->emit(activity("needs_notes", "Checking whether your notes are needed",
                       AiToolActivityState::running));
    std::string lastUser, lastAssistant;
    // Finds the newest non-empty message of each role. With a history of user "a", assistant "b",
    // user "c" it gives "c" and "b"; a role that does not occur stays empty.
    for (auto it = turn.history.rbegin(); it != turn.history.rend(); ++it) {
        if (it->role == "user" && lastUser.empty())
            lastUser = it->content;
        if (it->role == "assistant" && lastAssistant.empty())
            lastAssistant = it->content;
    }
    auto check = deps_.pipeline->generateUtility(
        16, S::needsNotesPrompt(lastUser, lastAssistant, turn.prompt), S::needsNotesSystem(),
        std::nullopt, std::string("none"));
    const auto answer = co_await std::move(check);
    // A check that gives no answer is treated like an empty one.
    const bool needed = S::notesNeeded(answer.value_or(""));
    run->timing(timingLines_, "needs-notes check");
    // Starts the clock for the search line, so its time does not include the check.
    const auto checked = Clock::now();
    run->emit(activity("needs_notes", needed ? "Your notes are needed" : "No notes needed",
                       AiToolActivityState::done, deps_.pipeline->lastRoundDetail().value_or(""),
                       AiActivityLine{"model",
                                      "check",
                                      needed ? "needs notes" : "no notes",
                                      msSince(checkStart),
                                      std::nullopt,
                                      {}}));
    if (needed) {
        run->emit(activity("pre_search", "Searching your notes", AiToolActivityState::running));
    }
    // The compact tier gets its first open note through this search, since readOpenNotes() skips
    // that tier. The standard tier reads its open notes there instead.
    std::optional<std::int64_t> openNote;
    if (turn.harnessTier == AiHarnessTier::compact && !in.openIds.empty())
        openNote = in.openIds.front();
    // Runs even when no notes are needed, but then without a query, so an open note can still
    // supply excerpts.
    auto search = AiPreSearch::run(deps_.notes, openNote,
                                   needed ? std::optional(turn.prompt) : std::nullopt, turn.now);
    const auto blocks = co_await std::move(search);
    if (needed)
        run->timing(timingLines_, "excerpts");
    // Being needed is enough, even with no matches: the evidence block is then built from an empty
    // list and the activity says "No notes matched".
    const bool shown = needed || !blocks.empty();
    if (shown)
        in.evidence = evidenceBlock(blocks);
    std::string details;
    for (const auto& b : blocks)
        details += (details.empty() ? "" : "\n") + b.notePath;
    // Sent in every case, also when no running state was shown. It uses the same id as the running
    // event, so the two belong to one activity.
    run->emit(activity(
        "pre_search",
        shown ? (blocks.empty() ? "No notes matched" : "Found " + excerpts(blocks.size()))
              : "Answering without your notes",
        AiToolActivityState::done, details,
        shown
            ? std::optional(AiActivityLine{
                  "search", "search", excerpts(blocks.size()), msSince(checked), std::nullopt, {}})
            : std::nullopt));
}

// 15: the open notes' text.
Task<void> AiHarness::readOpenNotes(std::shared_ptr<Run> run, TurnInputs& in) {
    // The compact tier already had its open note in the search, and a resumed turn has the text in
    // its saved prompt.
    if (run->turn.harnessTier == AiHarnessTier::compact || in.resumed || in.openIds.empty())
        co_return;
    auto read = deps_.notes->openNotesText(in.openIds);
    in.openText = co_await std::move(read);
    if (!in.openText.empty())
        run->timing(timingLines_, "open notes");
}

// 16-17: the prompt and the system instruction.
void AiHarness::preparePrompts(const AiHarnessTurn& turn, const TurnInputs& in) {
    auto& p = prepared_;
    const auto& index = *index_;
    const auto tier = turn.harnessTier;
    // The saved texts are used word for word. Building them again could give other words, because
    // the time, notes or memory may have changed since.
    if (in.resumed) {
        p.preparedPrompt = in.saved->at("preparedPrompt").get<std::string>();
        p.systemInstruction = in.saved->at("systemInstruction").get<std::string>();
    } else if (tier == AiHarnessTier::full) {
        // Evidence is empty in the full tier, which skips the search, and joinBlank() leaves no
        // gap for it. The request comes last, after the context it refers to.
        p.preparedPrompt = joinBlank({in.context, in.openText, in.evidence, in.request});
        p.systemInstruction = AiHarnessPrompts::fullSystem(index.outline, in.memory.promptText,
                                                           in.settings, in.skills);
    } else {
        p.preparedPrompt = AiHarnessPrompts::userPrompt(in.evidence, in.request,
                                                        joinBlank({in.context, in.openText}));
        // The compact instruction leaves out the note outline that the standard one includes. Both
        // use the shorter memory block instead of the full memory text.
        p.systemInstruction =
            tier == AiHarnessTier::compact
                ? AiHarnessPrompts::compactSystem(in.memory.compactBlock, in.settings)
                : AiHarnessPrompts::standardSystem(index.outline, in.memory.compactBlock,
                                                   in.settings);
    }
    // Read here, after the search and the open notes, so the first snapshot includes any sources
    // those steps registered.
    p.registry = deps_.notes->registryJson();
    p.library = deps_.notes->libraryJson();
}

// 20: the calculator answers; the trace may already hold it when resumed.
Task<void> AiHarness::answerDirectly(std::shared_ptr<Run> run, const TurnInputs& in) {
    const auto& direct = *in.direct;
    Json result;
    // Looks for the same expression among the recorded calls, so a resumed turn reuses its result;
    // the last match wins. On a fresh turn the trace is empty and the calculator is called.
    for (const auto& c : prepared_.trace.calls) {
        if (c.name == "calculate" && c.arguments.value("expression", "") == direct)
            result = c.result;
    }
    if (result.is_null()) {
        auto call = in.functionSet->registry->call({"calculate", Json{{"expression", direct}}});
        result = co_await std::move(call);
    }
    // Stricter than the result check of a review: without "ok" the calculation counts as failed.
    const bool ok = result.value("ok", false);
    run->emit(
        activity("direct_calculate", ok ? "Calculated" : "Calculation failed",
                 ok ? AiToolActivityState::done : AiToolActivityState::failed, result.dump(),
                 AiActivityLine{"calculate", "calculate", direct, std::nullopt, std::nullopt, {}}));
    // A failed calculation without a "result" sends no text, just the failed activity. Numbers are
    // written as JSON, strings without quotes.
    if (const auto it = result.find("result"); it != result.end()) {
        run->emit(LocalAiTextEvent{it->is_string() ? it->get<std::string>() : it->dump()});
    }
    // The pipeline takes no part in this turn, so the final boundary is reported here. It is
    // awaited before the completion event, so a listener that sees completion knows the callback
    // has finished.
    if (run->onBoundary) {
        auto boundary = snapshot();
        Json phase = Json::object();
        phase["phase"] = "completed";
        auto reported = run->onBoundary(std::move(boundary), std::move(phase));
        co_await std::move(reported);
    }
    run->emit(LocalAiCompletionEvent{false, {}});
}

// 19: generation.
Task<void> AiHarness::generate(std::shared_ptr<Run> run, const TurnInputs& in) {
    const auto& turn = run->turn;
    const auto& p = prepared_;
    AiTurnGenerateRequest req;
    // Both prompt texts are optionals that preparePrompts() must have filled; steps() calls it
    // before this.
    req.prompt = *p.preparedPrompt;
    req.history = turn.history;
    req.conversationId = turn.conversationId;
    req.systemInstruction = *p.systemInstruction;
    req.temperature = turn.temperature;
    req.reasoning = turn.reasoning;
    req.reasoningEffort = turn.reasoningEffort;
    req.executionProfile = turn.executionProfile;
    req.maxContextTokens = turn.runtimeBudget.contextTokens;
    req.maxOutputTokens = turn.runtimeBudget.outputTokens;
    req.maxContinuationRounds = turn.runtimeBudget.maxContinuationRounds;
    // The compact tier gets neither functions nor decisions, so its reply rests on the prompt
    // alone.
    if (turn.harnessTier != AiHarnessTier::compact) {
        req.functionSet = in.functionSet;
        req.decisions = in.decisions;
    }
    req.images = turn.images;
    req.resumeState = run->resumeState;
    // The runtime's state travels with a fresh snapshot of the turn: a resume restores both.
    const std::weak_ptr<AiHarness> owner = weak_from_this();
    const std::weak_ptr<Run> weakRun = run;
    // The request may outlive the run, hence the weak pointers. With either one gone, or no
    // boundary callback, the pipeline gets a task that finishes at once and generation is not held
    // up.
    req.onCheckpoint = [owner, weakRun](std::string, Json state) -> Task<void> {
        const auto harness = owner.lock();
        const auto current = weakRun.lock();
        if (!harness || !current || !current->onBoundary) {
            return []() -> Task<void> { co_return; }();
        }
        // The snapshot is taken now and not when the request was built, so that its trace and
        // loaded skills match the runtime state beside it.
        return current->onBoundary(harness->snapshot(), std::move(state));
    };
    StreamIterator<LocalAiStreamEvent> events(deps_.pipeline->generate(std::move(req)));
    const auto token = run->cancelled.token();
    // The token lets a cancellation reach the wait for the next event; emit() checks once more
    // before an event that did arrive is passed on.
    while (co_await events.moveNext(token))
        run->emit(events.current());
}

}  // namespace kestrova::ai
