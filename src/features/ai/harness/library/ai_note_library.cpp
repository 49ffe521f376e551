/*
 * Serves the notes to the assistant from two shared stores, an index loaded once and a cache of
 * lines per note. Searches and the notice on open notes both wait for the index first, then fetch
 * text through the line cache, so a note already cached is not read again. Along the way two
 * separate records grow: readLog_ takes notes whose lines were fetched with recording on, search
 * hits included, while readNotes_ takes only those reported through markReadWithFunction.
 */
#include "features/ai/harness/library/ai_note_library.h"

#include <algorithm>

#include "core/text/whitespace.h"

namespace kestrova::ai {

AiNoteLibrary::AiNoteLibrary(std::shared_ptr<AiNoteSource> source,
                             std::shared_ptr<AiEvidenceRegistry> registry)
    : source_(std::move(source)), registry_(std::move(registry)) {}

Task<AiIndexPtr> AiNoteLibrary::loadIndex() {
    if (!pending_) {
        // Set before the first wait, so a call that arrives during the load finds it and does not
        // start a second one.
        pending_.emplace();
        auto completer = *pending_;
        try {
            auto load = source_->loadIndex();
            auto index = co_await std::move(load);
            loaded_ = index;
            completer.complete(std::move(index));
        } catch (...) {
            completer.completeError(std::current_exception());
        }
    }
    // The first caller takes its result from the same future as the others, so a failed load is
    // thrown here for it as well.
    auto future = pending_->future();
    co_return co_await std::move(future);
}

// Null means the note has not been read yet; a note without text has cached lines made from an
// empty string.
AiLinesPtr AiNoteLibrary::cachedLines(std::int64_t noteId) const {
    const auto it = lineCache_.find(noteId);
    return it == lineCache_.end() ? nullptr : it->second;
}

Task<AiLinesPtr> AiNoteLibrary::noteLines(std::int64_t noteId, bool record) {
    AiLinesPtr lines = cachedLines(noteId);
    if (!lines) {
        auto read = source_->noteText(noteId);
        const auto text = co_await std::move(read);
        lines = std::make_shared<const AiNoteLines>(AiNoteLines::fromText(text.value_or("")));
        // Another call may have cached the same note during the wait above. The check keeps each
        // id in lineOrder_ once, which the saved form needs, because restore rejects a note listed
        // twice.
        if (!lineCache_.contains(noteId))
            lineOrder_.push_back(noteId);
        lineCache_[noteId] = lines;
    }
    // Applies to cached lines too, so a note first read without recording still enters the log on
    // a later recorded call.
    if (record && std::find(readLog_.begin(), readLog_.end(), noteId) == readLog_.end())
        readLog_.push_back(noteId);
    co_return lines;
}

std::vector<std::int64_t> AiNoteLibrary::titleDateMatches(const AiNoteIndex& index,
                                                          std::string_view query) {
    const auto wanted = AiDayMentions::find(query);
    if (wanted.empty())
        return {};
    // Title mentions are worked out once and kept, so later calls must pass the same index;
    // restore clears them when it replaces the index.
    if (!titleMentions_) {
        titleMentions_.emplace();
        for (const auto& n : index.notes())
            titleMentions_->emplace_back(n.id, AiDayMentions::find(n.title, true));
    }
    struct Candidate {
        const AiNoteEntry* note;
        bool sameYear;
    };
    std::vector<Candidate> candidates;
    for (const auto& [id, mentions] : *titleMentions_) {
        const auto* note = index.noteEntry(id);
        if (!note)
            continue;
        bool any = false;
        bool sameYear = false;
        for (const auto& m : mentions) {
            for (const auto& q : wanted) {
                if (q.sameDay(m)) {
                    any = true;
                    // Becomes true only if both sides name a year and the years agree. A title
                    // without one can still match but sorts below those whose year fits.
                    sameYear = sameYear || (q.year && m.year && *q.year == *m.year);
                }
            }
        }
        if (any)
            candidates.push_back({note, sameYear});
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
        if (a.sameYear != b.sameYear)
            return a.sameYear;
        return a.note->updatedAt.epochMicros > b.note->updatedAt.epochMicros;
    });
    std::vector<std::int64_t> out;
    for (std::size_t i = 0; i < candidates.size() && i < 5; ++i)
        out.push_back(candidates[i].note->id);
    return out;
}

// Puts notes whose title names a day from the query ahead of the source's hits, and gives each a
// line to show. The query is taken by value because the coroutine uses it after waits, when a
// caller's string could be gone.
Task<std::vector<AiSearchMatch>> AiNoteLibrary::search(std::string query, int limit) {
    const std::string q(text::trim(query));
    std::vector<AiSearchMatch> result;
    if (q.empty())
        co_return result;
    auto load = loadIndex();
    const auto index = co_await std::move(load);
    // Brings 0 up to 1 and 40 down to 15. The check at the end of the loop runs after a match is
    // added and relies on a limit of at least 1.
    limit = std::clamp(limit, 1, kMaxSearchLimit);
    std::vector<AiNoteSearchHit> candidates;
    // These count towards the limit: with a limit of 5 and three of them shown, two places are
    // left for the source's hits.
    for (const auto id : titleDateMatches(*index, q))
        candidates.push_back({id, ""});
    auto searching = source_->search(q, limit);
    auto hits = co_await std::move(searching);
    candidates.insert(candidates.end(), hits.begin(), hits.end());
    for (const auto& hit : candidates) {
        const auto path = index->pathOf(hit.noteId);
        // A note found both ways keeps its first, higher place.
        if (!path || std::any_of(result.begin(), result.end(),
                                 [&](const auto& m) { return m.noteId == hit.noteId; }))
            continue;
        auto reading = noteLines(hit.noteId, true);
        const auto lines = co_await std::move(reading);
        // Looks for the query in the note, then for the source's snippet, then takes the first
        // line with text. If none gives a line, the match goes out without line and snippet.
        auto shown = lines->bestMatch(q);
        if (!shown) {
            if (const auto snippet = text::trim(hit.snippet); !snippet.empty())
                shown = lines->bestMatch(snippet);
        }
        if (!shown)
            shown = lines->firstTextLine();
        AiSearchMatch match;
        match.noteId = hit.noteId;
        match.path = *path;
        match.label = index->labelOf(hit.noteId);
        if (shown) {
            match.line = shown->number;
            match.snippet = lineSnippet(shown->text);
        }
        result.push_back(std::move(match));
        if (static_cast<int>(result.size()) >= limit)
            break;
    }
    // Logged only when the search has run to its end, and also when it found nothing; a blank
    // query returned earlier and leaves no entry.
    AiLibrarySearch logged{q, {}};
    for (const auto& m : result)
        logged.noteIds.push_back(m.noteId);
    searchLog_.push_back(std::move(logged));
    co_return result;
}

void AiNoteLibrary::markReadWithFunction(std::int64_t noteId) {
    if (std::find(readNotes_.begin(), readNotes_.end(), noteId) == readNotes_.end())
        readNotes_.push_back(noteId);
}

// Changes the registry as well as building text: it turns on explicit markers and marks the note
// as read. A returned number 3 gives "[source:3] ", a prefix that resolveWithLine can strip again.
std::string AiNoteLibrary::sourcePrefix(std::int64_t noteId) {
    if (!registry_)
        return {};
    registry_->useExplicitMarkers();
    return "[source:" + std::to_string(registry_->markRead(noteId)) + "] ";
}

Task<std::string> AiNoteLibrary::describeOpenNotes(std::vector<std::int64_t> noteIds) {
    auto load = loadIndex();
    const auto index = co_await std::move(load);
    std::vector<std::pair<std::string, int>> items;
    for (const auto id : noteIds) {
        const auto path = index->pathOf(id);
        if (!path)
            continue;
        // Read without recording, so listing the open notes does not put them in readLog_.
        auto reading = noteLines(id, false);
        const auto lines = co_await std::move(reading);
        std::string label = *path;
        if (const auto kind = index->labelOf(id))
            label += " [" + *kind + "]";
        items.emplace_back(std::move(label), lines->count());
    }
    co_return openNotesNotice(items);
}

}  // namespace kestrova::ai
