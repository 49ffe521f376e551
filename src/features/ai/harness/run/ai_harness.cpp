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

struct AiHarness::Run {
    AiHarnessTurn turn;
    AiHarnessBoundaryCallback onBoundary;
    AiHarnessPreparedCallback onPrepared;
    std::optional<AiHarnessCheckpoint> checkpoint;
    std::optional<Json> resumeState;
    StreamController<LocalAiStreamEvent> controller;
    CancellationSource cancelled;
    Clock::time_point mark = Clock::now();

    void timing(std::vector<std::string>& lines, const char* step) {
        const auto now = Clock::now();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - mark).count();
        lines.push_back(std::string(step) + " " + std::to_string(ms) + "ms");
        mark = now;
    }
    void emit(LocalAiStreamEvent event) {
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

void AiHarness::markLoaded(const std::string& name) {
    auto& loaded = prepared_.loadedSkills;
    if (std::find(loaded.begin(), loaded.end(), name) == loaded.end())
        loaded.push_back(name);
}

AiHarnessCheckpoint AiHarness::snapshot() const {
    return harnessSnapshot(prepared_);
}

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
    const std::weak_ptr<Run> weak = r;
    const std::weak_ptr<AiHarness> owner = weak_from_this();
    r->controller.setOnListen([weak, owner] {
        const auto self = owner.lock();
        if (const auto run = weak.lock(); run && self)
            spawn(self->main(run), "AI harness turn");
    });
    r->controller.setOnCancel([weak] {
        if (const auto run = weak.lock())
            run->cancelled.cancel();
    });
    auto keep = shared_from_this();
    return r->controller.stream().map([r, keep](LocalAiStreamEvent e) { return e; });
}

Task<void> AiHarness::main(std::shared_ptr<Run> run) {
    auto self = shared_from_this();
    try {
        co_await self->steps(run);
    } catch (const OperationCancelled&) {
        if (!run->cancelled.isCancelled())
            run->controller.addError(std::current_exception());
    } catch (...) {
        run->controller.addError(std::current_exception());
    }
    run->controller.close();
}

Task<void> AiHarness::steps(std::shared_ptr<Run> run) {
    auto self = shared_from_this();
    auto& p = self->prepared_;
    const auto& turn = run->turn;
    const auto tier = turn.harnessTier;
    const bool resumed = run->checkpoint.has_value();
    const Json* saved = resumed ? run->checkpoint->document.get() : nullptr;

    // 1-2: reset, or restore what the interrupted turn had.
    p.loadedSkills.clear();
    self->timingLines_.clear();
    p.preparedPrompt.reset();
    p.systemInstruction.reset();
    p.trace = resumed ? AiTurnTrace::fromJson(saved->at("trace")) : AiTurnTrace{};
    if (resumed) {
        for (const auto& name : saved->at("loadedSkills"))
            self->markLoaded(name.get<std::string>());
        if (saved->contains("registry") && saved->contains("library"))
            self->deps_.notes->restoreSaved(saved->at("registry"), saved->at("library"));
    }

    // 3-4: skills, memory and the note index.
    auto skillsTask = self->deps_.skills->loadSkills();
    auto catalogue = co_await std::move(skillsTask);
    AiHarnessMemory memory;
    if (self->deps_.readsMemory && self->deps_.memory) {
        auto memoryTask = self->deps_.memory->snapshot(turn.conversationId);
        memory = co_await std::move(memoryTask);
    }
    auto indexTask = self->deps_.notes->loadIndex();
    self->index_ = co_await std::move(indexTask);
    run->timing(self->timingLines_, "note index");
    const auto& index = *self->index_;

    // 5: a fresh turn keeps the numbers of the newest reply that cited sources, so a follow-up
    // citing "[2]" links the note that reply called 2 (cloud models see those items replayed).
    if (!resumed) {
        for (auto it = turn.history.rbegin(); it != turn.history.rend(); ++it) {
            if (it->role == "user" || !it->providerStateJson)
                continue;
            if (self->deps_.notes->restoreEarlierCitations(*it->providerStateJson))
                break;
        }
    }

    // 6-7: turn context and settings.
    std::vector<std::int64_t> openIds;
    std::vector<std::string> openPaths;
    for (const auto id : turn.openNoteIds) {
        if (const auto it = index.notePaths.find(id); it != index.notePaths.end()) {
            openIds.push_back(id);
            openPaths.push_back(it->second);
        }
    }
    std::string folderName;
    if (turn.openFolderId) {
        if (const auto it = index.folderNames.find(*turn.openFolderId);
            it != index.folderNames.end()) {
            folderName = it->second;
        }
    }
    const auto context = AiHarnessPrompts::turnContext(turn.now, folderName, openPaths,
                                                       detectReplyLanguage(turn.prompt));
    const AiPromptSettings settings{turn.preferredName, turn.customInstruction};

    // 8: skills of the enabled domains.
    const bool nutrition =
        S::nutritionDomainEnabled(self->deps_.foodNutrition, self->deps_.pipeline->modelId());
    const auto skills = S::skillsForDomains(catalogue, nutrition);
    run->timing(self->timingLines_, "skills & memory");

    // 9: the request text.
    std::string request = turn.prompt;
    if (!resumed && tier != AiHarnessTier::compact) {
        auto expanded = S::expandSlashCommand(turn.prompt, skills);
        if (expanded.loadedSkill)
            self->markLoaded(*expanded.loadedSkill);
        request = std::move(expanded.text);
    }
    if (const auto attached = text::jsTrim(turn.attachmentContext); !attached.empty()) {
        request = std::string(attached) + "\n\n" + request;
    }

    // 10: the decision protocol.
    const std::weak_ptr<AiHarness> weakSelf = self;
    auto decisions = std::make_shared<AiTurnDecisions>(
        turn.reasoning, !turn.history.empty(), !text::jsTrim(memory.promptText).empty(),
        turn.prompt,
        tier == AiHarnessTier::full && p.loadedSkills.empty() ? skills
                                                              : std::vector<AiPromptSkill>{},
        [weakSelf](AiDecision d, const std::string& answer) {
            const auto harness = weakSelf.lock();
            if (!harness)
                return;
            harness->prepared_.trace.decisions.emplace_back(d, answer);
            if (d == AiDecision::skill && answer != "none")
                harness->markLoaded(answer);
        });

    // 11-12: the function set and its contract.
    AiTurnFunctionOptions options;
    options.tier = tier;
    options.now = turn.calculatorNow();
    options.nutritionDomain = nutrition;
    options.earlierChats = self->deps_.earlierChats;
    options.runtimeBudget = turn.runtimeBudget;
    options.onCall = [weakSelf](const std::string& name, const Json& arguments,
                                const Json& result) {
        const auto harness = weakSelf.lock();
        if (!harness)
            return;
        harness->prepared_.trace.calls.push_back({name, arguments, result});
        // Loaded only when the call returned the skill's own text: a support file, an unknown
        // name or a refusal loads nothing.
        if (name == "skill_view" && result.is_object() && result.value("ok", false) &&
            !result.contains("file_path") && result.contains("name") &&
            result["name"].is_string()) {
            harness->markLoaded(result["name"].get<std::string>());
        }
    };
    auto builtSet = turnFunctionSet(options, self->deps_.toolHandlers, self->deps_.nutrition);
    if (tier == AiHarnessTier::full) {
        const std::weak_ptr<AiHarnessNotes> notes = self->deps_.notes;
        builtSet.onResult = [notes](const AiFunctionCall& call, Json result) {
            const auto library = notes.lock();
            if (!library)
                return result;
            return decorateWithNextSteps(call, std::move(result), library->nextSteps(),
                                         library->newestSearchPaths());
        };
    }
    auto functionSet = std::make_shared<const AiFunctionSet>(std::move(builtSet));
    const auto contract = S::toolContract(*functionSet->registry);
    if (resumed) {
        S::ToolContract savedContract;
        for (const auto& n : saved->at("toolNames"))
            savedContract.names.push_back(n.get<std::string>());
        savedContract.text = saved->at("toolContract").get<std::string>();
        S::checkToolsUnchanged(savedContract, contract);
    }
    p.frozen.toolNames = std::make_shared<const Json>(contract.names);
    p.toolContract = contract.text;
    p.frozen.memorySnapshot = std::make_shared<const Json>(memory.json);
    Json catalogueJson = Json::array();
    for (const auto& s : skills) {
        catalogueJson.push_back({{"name", s.name},
                                 {"description", s.description},
                                 {"content", s.content},
                                 {"category", s.category}});
    }
    p.frozen.skillCatalog = std::make_shared<const Json>(std::move(catalogueJson));
    run->timing(self->timingLines_, "tools");

    // 13: plain arithmetic is answered without a model.
    std::optional<std::string> direct;
    if (turn.images.empty() && text::jsTrim(turn.attachmentContext).empty()) {
        direct = S::directExpression(turn.prompt);
    }

    // 14: in the smaller tiers, are the notes needed, and which excerpts come first.
    std::string evidence;
    if (tier != AiHarnessTier::full && !resumed && !direct) {
        const auto checkStart = Clock::now();
        run->emit(activity("needs_notes", "Checking whether your notes are needed",
                           AiToolActivityState::running));
        std::string lastUser, lastAssistant;
        for (auto it = turn.history.rbegin(); it != turn.history.rend(); ++it) {
            if (it->role == "user" && lastUser.empty())
                lastUser = it->content;
            if (it->role == "assistant" && lastAssistant.empty())
                lastAssistant = it->content;
        }
        auto check = self->deps_.pipeline->generateUtility(
            16, S::needsNotesPrompt(lastUser, lastAssistant, turn.prompt), S::needsNotesSystem(),
            std::nullopt, std::string("none"));
        const auto answer = co_await std::move(check);
        const bool needed = S::notesNeeded(answer.value_or(""));
        run->timing(self->timingLines_, "needs-notes check");
        const auto checked = Clock::now();
        run->emit(activity("needs_notes", needed ? "Your notes are needed" : "No notes needed",
                           AiToolActivityState::done,
                           self->deps_.pipeline->lastRoundDetail().value_or(""),
                           AiActivityLine{"model",
                                          "check",
                                          needed ? "needs notes" : "no notes",
                                          msSince(checkStart),
                                          std::nullopt,
                                          {}}));
        if (needed) {
            run->emit(activity("pre_search", "Searching your notes", AiToolActivityState::running));
        }
        std::optional<std::int64_t> openNote;
        if (tier == AiHarnessTier::compact && !openIds.empty())
            openNote = openIds.front();
        auto search =
            AiPreSearch::run(self->deps_.notes, openNote,
                             needed ? std::optional(turn.prompt) : std::nullopt, turn.now);
        const auto blocks = co_await std::move(search);
        if (needed)
            run->timing(self->timingLines_, "excerpts");
        const bool shown = needed || !blocks.empty();
        if (shown)
            evidence = evidenceBlock(blocks);
        std::string details;
        for (const auto& b : blocks)
            details += (details.empty() ? "" : "\n") + b.notePath;
        run->emit(activity(
            "pre_search",
            shown ? (blocks.empty() ? "No notes matched" : "Found " + excerpts(blocks.size()))
                  : "Answering without your notes",
            AiToolActivityState::done, details,
            shown ? std::optional(AiActivityLine{"search",
                                                 "search",
                                                 excerpts(blocks.size()),
                                                 msSince(checked),
                                                 std::nullopt,
                                                 {}})
                  : std::nullopt));
    }

    // 15: the open notes' text.
    std::string openText;
    if (tier != AiHarnessTier::compact && !resumed && !openIds.empty()) {
        auto read = self->deps_.notes->openNotesText(openIds);
        openText = co_await std::move(read);
        if (!openText.empty())
            run->timing(self->timingLines_, "open notes");
    }

    // 16-17: the prompt and the system instruction.
    if (resumed) {
        p.preparedPrompt = saved->at("preparedPrompt").get<std::string>();
        p.systemInstruction = saved->at("systemInstruction").get<std::string>();
    } else if (tier == AiHarnessTier::full) {
        p.preparedPrompt = joinBlank({context, openText, evidence, request});
        p.systemInstruction =
            AiHarnessPrompts::fullSystem(index.outline, memory.promptText, settings, skills);
    } else {
        p.preparedPrompt =
            AiHarnessPrompts::userPrompt(evidence, request, joinBlank({context, openText}));
        p.systemInstruction =
            tier == AiHarnessTier::compact
                ? AiHarnessPrompts::compactSystem(memory.compactBlock, settings)
                : AiHarnessPrompts::standardSystem(index.outline, memory.compactBlock, settings);
    }
    p.registry = self->deps_.notes->registryJson();
    p.library = self->deps_.notes->libraryJson();

    // 18: the snapshot a resumed turn starts from.
    auto prepared = self->snapshot();
    run->timing(self->timingLines_, "snapshot");
    if (run->onPrepared) {
        auto saving = run->onPrepared(std::move(prepared));
        co_await std::move(saving);
    }

    if (direct) {
        // 20: the calculator answers; the trace may already hold it when resumed.
        Json result;
        for (const auto& c : p.trace.calls) {
            if (c.name == "calculate" && c.arguments.value("expression", "") == *direct)
                result = c.result;
        }
        if (result.is_null()) {
            auto call = functionSet->registry->call({"calculate", Json{{"expression", *direct}}});
            result = co_await std::move(call);
        }
        const bool ok = result.value("ok", false);
        run->emit(activity(
            "direct_calculate", ok ? "Calculated" : "Calculation failed",
            ok ? AiToolActivityState::done : AiToolActivityState::failed, result.dump(),
            AiActivityLine{"calculate", "calculate", *direct, std::nullopt, std::nullopt, {}}));
        if (const auto it = result.find("result"); it != result.end()) {
            run->emit(LocalAiTextEvent{it->is_string() ? it->get<std::string>() : it->dump()});
        }
        if (run->onBoundary) {
            auto boundary = self->snapshot();
            Json phase = Json::object();
            phase["phase"] = "completed";
            auto reported = run->onBoundary(std::move(boundary), std::move(phase));
            co_await std::move(reported);
        }
        run->emit(LocalAiCompletionEvent{false, {}});
        co_return;
    }

    // 19: generation.
    AiTurnGenerateRequest req;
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
    if (tier != AiHarnessTier::compact) {
        req.functionSet = functionSet;
        req.decisions = decisions;
    }
    req.images = turn.images;
    req.resumeState = run->resumeState;
    // The runtime's state travels with a fresh snapshot of the turn: a resume restores both.
    const std::weak_ptr<AiHarness> owner = self;
    const std::weak_ptr<Run> weakRun = run;
    req.onCheckpoint = [owner, weakRun](std::string, Json state) -> Task<void> {
        const auto harness = owner.lock();
        const auto current = weakRun.lock();
        if (!harness || !current || !current->onBoundary) {
            return []() -> Task<void> { co_return; }();
        }
        return current->onBoundary(harness->snapshot(), std::move(state));
    };
    StreamIterator<LocalAiStreamEvent> events(self->deps_.pipeline->generate(std::move(req)));
    const auto token = run->cancelled.token();
    while (co_await events.moveNext(token))
        run->emit(events.current());
}

}  // namespace kestrova::ai
