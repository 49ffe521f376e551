/*
 * Joins one note library to a turn: it runs the model's function calls and gives the harness its
 * view of the same notes. A call goes by name to the note tools, proposals, summarizer, session
 * search or plan, then to the other handlers, and last to an error. Both sides share the library's
 * state: the loaded index, the evidence registry and the search log. Several methods only look at
 * an index already loaded and give an empty or reduced answer without one, so loadIndex should
 * come first.
 */
#include "features/ai/harness/tools/ai_note_tool_handlers.h"

#include <algorithm>

#include "features/ai/harness/library/ai_day_mentions.h"
#include "features/ai/harness/steps/ai_summarize_function.h"

namespace kestrova::ai {

// The later members are built from options_, not from the moved parameter. Members are initialized
// in the order of their declaration, so options_ must stay declared before tools_ and proposals_.
AiNoteToolHandlers::AiNoteToolHandlers(AiNoteToolOptions options)
    : options_(std::move(options)),
      tools_(std::make_shared<AiNoteTools>(options_.library, options_.now)),
      proposals_(
          std::make_shared<AiNoteProposals>(options_.library, options_.onDraft, options_.onEdit)) {}

// Passes a shared_ptr to itself into the call. On an object that no shared_ptr owns,
// shared_from_this throws std::bad_weak_ptr.
Task<Json> AiNoteToolHandlers::run(std::string name, Json values, AiCallContext context) {
    return runCall(shared_from_this(), std::move(name), std::move(values), std::move(context));
}

Task<Json> AiNoteToolHandlers::runCall(std::shared_ptr<AiNoteToolHandlers> self, std::string name,
                                       Json values, AiCallContext context) {
    // This reference stays valid across every wait below because the coroutine holds self as its
    // own parameter.
    const auto& options = self->options_;
    const auto tools = self->tools_;
    // Must stand before the plain search, which takes the name without a condition. The result
    // limit is the smaller of the allowance and 6000: 4000 stays 4000, 20000 becomes 6000.
    if (name == "search" && options.focusedSearch) {
        auto call = tools->focusedSearch(std::move(values),
                                         std::min(options.maxFunctionResultCharacters, 6000));
        co_return co_await std::move(call);
    }
    if (name == "search") {
        auto call = tools->search(std::move(values));
        co_return co_await std::move(call);
    }
    if (name == "list") {
        auto call = tools->list(std::move(values));
        co_return co_await std::move(call);
    }
    if (name == "outline") {
        auto call = tools->outline(std::move(values));
        co_return co_await std::move(call);
    }
    if (name == "read") {
        auto call = tools->read(std::move(values));
        co_return co_await std::move(call);
    }
    if (name == "propose_note") {
        const auto proposals = self->proposals_;
        auto call = proposals->proposeNote(std::move(values));
        co_return co_await std::move(call);
    }
    if (name == "propose_edit") {
        const auto proposals = self->proposals_;
        auto call = proposals->proposeEdit(std::move(values));
        co_return co_await std::move(call);
    }
    if (name == "summarize") {
        auto call = summarizeFunction(options.library, options.summaryLimits, std::move(values),
                                      context.runtime);
        co_return co_await std::move(call);
    }
    // Without a session source the name falls through, so the other handlers still get a chance to
    // serve it.
    if (name == "session_search" && options.sessions) {
        auto call = sessionSearch(options.sessions, std::move(values));
        co_return co_await std::move(call);
    }
    if (name == "update_plan")
        co_return updatePlan(values, options.onPlan);
    // Name is moved away only inside this block, which always returns, so the error message below
    // can still use it.
    if (const auto others = options.others) {
        auto call = others->run(std::move(name), std::move(values), std::move(context));
        co_return co_await std::move(call);
    }
    co_return recoverableToolError("function_unavailable",
                                   "The function " + name + " is not available in this chat.");
}

Task<AiHarnessIndex> AiNoteToolHandlers::loadIndex() {
    auto load = options_.library->loadIndex();
    const auto index = co_await std::move(load);
    if (const auto& registry = options_.library->registry())
        registry->useExplicitMarkers();
    AiHarnessIndex out;
    for (const auto& n : index->notes()) {
        // A note without a path is left out, so an id absent from notePaths does not prove that
        // the note is gone. Folders with an empty path are skipped in the same way below.
        if (auto path = index->pathOf(n.id))
            out.notePaths.emplace(n.id, std::move(*path));
    }
    for (const auto& f : index->folders()) {
        if (auto path = index->folderPathOf(f.id); !path.empty())
            out.folderNames.emplace(f.id, std::move(path));
    }
    const auto outline = index->outline();
    for (const auto& e : outline.folders)
        out.outline.entries.push_back({e.folderId, e.path, e.hiddenSubfolders});
    out.outline.hiddenFolders = outline.notShown;
    co_return out;
}

Task<std::string> AiNoteToolHandlers::openNotesText(std::vector<std::int64_t> noteIds) {
    const auto library = options_.library;
    auto describe = library->describeOpenNotes(std::move(noteIds));
    co_return co_await std::move(describe);
}

Json AiNoteToolHandlers::registryJson() const {
    const auto& registry = options_.library->registry();
    // Without a registry the form of an empty one is returned, so the caller gets a registry form
    // in either case.
    return registry ? registry->toJson() : AiEvidenceRegistry().toJson();
}

Json AiNoteToolHandlers::libraryJson() const {
    return options_.library->loadedForm();
}

std::vector<AiNextStep> AiNoteToolHandlers::nextSteps() const {
    const auto index = options_.library->loadedIndex();
    return index ? options_.library->nextSteps(*index) : std::vector<AiNextStep>{};
}

std::set<std::string> AiNoteToolHandlers::newestSearchPaths() const {
    std::set<std::string> paths;
    const auto index = options_.library->loadedIndex();
    const auto& log = options_.library->searchLog();
    // The log must be known to hold an entry before back() is called, which is undefined on an
    // empty container.
    if (!index || log.empty())
        return paths;
    // Only the latest search counts. The set drops repeated paths and orders them by name, so the
    // ranking of the matches is lost.
    for (const auto id : log.back().noteIds) {
        if (auto path = index->pathOf(id))
            paths.insert(std::move(*path));
    }
    return paths;
}

// Works with what is there: the registry alone resolves, the index alone stabilizes, both do one
// after the other, and with neither the text comes back unchanged.
std::string AiNoteToolHandlers::resolveCitations(std::string text) const {
    const auto& registry = options_.library->registry();
    const auto index = options_.library->loadedIndex();
    if (!registry)
        return index ? AiNoteIndex::stabilizeCitations(text, *index) : text;
    if (!index)
        return registry->resolveCitations(text);
    const auto keyOf = [index](std::int64_t id) { return index->citationKey(id); };
    const auto pathOf = [index](std::int64_t id) { return index->pathOf(id); };
    // Resolving comes first, because stabilizeCitations has to work on the citations that the
    // registry has put into the text.
    return AiNoteIndex::stabilizeCitations(registry->resolveCitations(text, keyOf, pathOf), *index);
}

void AiNoteToolHandlers::restoreSaved(const Json& registry, const Json& library) {
    // Both are checked before either changes, so a bad form leaves the turn as it was.
    AiEvidenceRegistry checked;
    // A trial run on an object that is then dropped: a bad registry form throws here, before the
    // library is touched.
    checked.restore(registry);
    options_.library->restore(library);
    // Fetched only after the library was restored, so the saved entries go into the registry the
    // library holds from then on.
    if (const auto& own = options_.library->registry())
        own->restore(registry);
}

bool AiNoteToolHandlers::restoreEarlierCitations(std::string_view providerState) {
    const auto& registry = options_.library->registry();
    const auto index = options_.library->loadedIndex();
    if (!registry || !index)
        return false;
    // Earlier citations are matched against the notes of today: the first callback tells whether
    // an id is still in the index, the second finds the note for a citation key.
    const bool found = registry->restoreFromProviderState(
        providerState, [index](std::int64_t id) { return index->noteEntry(id) != nullptr; },
        [index](std::string_view key) { return index->noteForCitationKey(key); });
    // Runs whether or not anything was found; only a missing registry or index skips it.
    registry->useExplicitMarkers();
    return found;
}

std::optional<std::string> AiNoteToolHandlers::pathOf(std::int64_t noteId) const {
    const auto index = options_.library->loadedIndex();
    return index ? index->pathOf(noteId) : std::nullopt;
}

Task<std::vector<std::string>> AiNoteToolHandlers::lines(std::int64_t noteId) {
    const auto library = options_.library;
    auto reading = library->noteLines(noteId, true);
    const auto lines = co_await std::move(reading);
    co_return lines->lines();
}

Task<std::vector<std::string>> AiNoteToolHandlers::window(std::int64_t noteId, int startLine,
                                                          int count, int maxCharacters) {
    const auto library = options_.library;
    auto reading = library->noteLines(noteId, true);
    const auto lines = co_await std::move(reading);
    std::vector<std::string> out;
    // The character limit goes before the line count here, the reverse of this method's own order.
    // Both are ints, so a swap would compile unnoticed. When there is no window the result is
    // empty.
    if (const auto w = lines->window(startLine, maxCharacters, count)) {
        // Both ends are included: a window from 3 to 5 gives three lines.
        for (int i = w->start; i <= w->end; ++i)
            out.push_back(lines->line(i));
    }
    co_return out;
}

Task<std::vector<AiSearchMatch>> AiNoteToolHandlers::search(std::string query, DateTime now) {
    const auto library = options_.library;
    const auto order = AiInitialEvidenceOrder::forMessage(query, now);
    // When the order made from the message has a start, 15 matches are fetched instead of 5, which
    // gives the ordering below more to choose from.
    auto searching = library->search(query, order.start() ? 15 : 5);
    auto matches = co_await std::move(searching);
    // Asked for after the search has finished, so an index that was loaded in the meantime is
    // used. Without one the matches keep the order of the search.
    const auto index = library->loadedIndex();
    co_return index ? order.order(matches, *index) : matches;
}

// Not a plain lookup: asking for the number marks the note as read in the registry. Without a
// registry the answer is 0.
int AiNoteToolHandlers::sourceNumber(std::int64_t noteId) {
    const auto& registry = options_.library->registry();
    return registry ? registry->markRead(noteId) : 0;
}

}  // namespace kestrova::ai
