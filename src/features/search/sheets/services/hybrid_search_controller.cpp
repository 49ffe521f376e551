/*
 * Runs a search that delivers its results in successive lists and publishes a new state for each
 * one. Every search raises a generation number and cancels the one before; a run compares its own
 * number with the current one after each wait, so a superseded run publishes nothing more. In
 * between, raw hits are joined with their notes and insights, given a match target and words to
 * mark, and cut down to the visible ones. Changing a filter repeats the current query under the
 * new setting.
 */
#include "features/search/sheets/services/hybrid_search_controller.h"

#include <charconv>

#include "core/text/case.h"
#include "core/text/search_text.h"
#include "core/text/whitespace.h"

namespace kestrova::search {
namespace {

// The whole text must be a number that fits 64 bits: "12" parses, while "", "12a" and an
// overflowing value give nullopt.
std::optional<std::int64_t> parseId(const std::string& text) {
    std::int64_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return id;
}

bool containsAny(const std::string& lowerText, const std::vector<std::string>& keywords) {
    for (const std::string& keyword : keywords) {
        if (lowerText.find(keyword) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Rethrowing is the way to get at the exception's type. The pointer must not be null.
std::string errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

}  // namespace

// search() calls shared_from_this(), which throws unless a shared_ptr already owns the object, so
// the controller is handed out in one from the start.
std::shared_ptr<HybridSearchController> HybridSearchController::create(
    std::shared_ptr<retrieval::AiTextSearchServiceBase> retrieval, ThoughtsByIds thoughts,
    bool includeSensitive) {
    return std::shared_ptr<HybridSearchController>(
        new HybridSearchController(std::move(retrieval), std::move(thoughts), includeSensitive));
}

HybridSearchController::HybridSearchController(
    std::shared_ptr<retrieval::AiTextSearchServiceBase> retrieval, ThoughtsByIds thoughts,
    bool includeSensitive)
    : retrieval_(std::move(retrieval)), thoughts_(std::move(thoughts)) {
    state_.includeSensitive = includeSensitive;
}

// The state is replaced before the listener is called, so a listener that reads it sees the new
// one.
void HybridSearchController::setState(HybridSearchState next) {
    state_ = std::move(next);
    if (listener_) {
        listener_();
    }
}

// The query is taken by value so that the coroutine owns its text; a rerun passes state_.query,
// which this method replaces.
Task<void> HybridSearchController::search(std::string query, std::optional<bool> includeArchived) {
    const bool archived = includeArchived.value_or(state_.includeArchived);
    // Raised before the blank check, so emptying the query also stops a running search from
    // publishing.
    const std::uint64_t generation = ++generation_;
    CancellationToken token = supersede();
    std::string trimmed(text::trim(query));
    // Starting from a fresh state drops the old hits, counts and error; only the three filters
    // carry over.
    HybridSearchState next;
    next.includeArchived = archived;
    next.includeSensitive = state_.includeSensitive;
    next.includeSources = state_.includeSources;
    if (trimmed.empty()) {
        setState(std::move(next));
        co_return;
    }
    next.query = trimmed;
    next.isLoading = true;
    setState(std::move(next));
    co_await run(shared_from_this(), generation, std::move(trimmed), archived, std::move(token));
}

// Holding `self` as a shared_ptr keeps the controller alive while the run waits, even if its owner
// lets go of it.
Task<void> HybridSearchController::run(std::shared_ptr<HybridSearchController> self,
                                       std::uint64_t generation, std::string query,
                                       bool includeArchived, CancellationToken token) {
    // Read once, so all lists of this run are fetched and resolved under the same filters.
    const bool sensitive = self->state_.includeSensitive;
    const bool sources = self->state_.includeSources;
    std::exception_ptr failure;
    try {
        const int limit = includeArchived ? 100 : 25;
        auto it =
            self->retrieval_->searchProgressive(query, includeArchived, sensitive, sources, limit)
                .iterator();
        while (auto list = co_await it.next(token)) {
            // A newer search, clear() or dispose() may have come during the wait. The same check
            // follows the second wait below, and must, as setState would otherwise overwrite the
            // newer state.
            if (self->generation_ != generation) {
                co_return;
            }
            // A list that reached the limit stopped there: more notes match than it holds.
            const bool atLimit = list->size() >= static_cast<std::size_t>(limit);
            auto hits = co_await self->resolveHits(std::move(*list), includeArchived, sensitive,
                                                   sources, query);
            // Counted before the hits are moved away. If 10 were resolved and 8 stay visible,
            // moreHits is set even though the limit was not reached.
            const std::size_t resolved = hits.size();
            if (self->generation_ != generation) {
                co_return;
            }
            // A copy of the current state, so the query and filters stay; each list replaces the
            // hits of the one before instead of adding to them.
            HybridSearchState next = self->state_;
            next.isLoading = false;
            next.errorMessage.reset();
            next.hits = selectVisibleHits(std::move(hits), includeArchived);
            next.moreHits = atLimit || resolved > next.hits.size();
            next.keywordMatchCount = 0;
            next.fuzzyMatchCount = 0;
            for (const HybridSearchHit& hit : next.hits) {
                next.keywordMatchCount += hit.isKeywordMatch() ? 1 : 0;
                next.fuzzyMatchCount += hit.isFuzzyMatch() ? 1 : 0;
            }
            next.primaryMatchCount = next.keywordMatchCount;
            next.usedFuzzyFallback = next.fuzzyMatchCount > 0;
            next.lastUpdated = DateTime::now();
            self->setState(std::move(next));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Whatever a superseded run throws is dropped here without a trace in the state.
    if (!failure || self->generation_ != generation) {
        co_return;
    }
    HybridSearchState next = self->state_;
    next.isLoading = false;
    // Hits already delivered by this run stay on show and the failure goes unmentioned; the
    // message appears only when there is nothing else to show.
    next.errorMessage = next.hits.empty() ? std::optional(errorText(failure)) : std::nullopt;
    self->setState(std::move(next));
}

// Turns raw hits into full ones in two batch lookups, notes first and then the insights they
// belong to. The output follows the order of `hits`, not of the maps. A hit is dropped when its id
// does not parse or its note was not returned.
Task<std::vector<HybridSearchHit>> HybridSearchController::resolveHits(retrieval::HitList hits,
                                                                       bool includeArchived,
                                                                       bool includeSensitive,
                                                                       bool includeSources,
                                                                       std::string query) {
    // A set, so a note hit several times is looked up once.
    std::set<std::int64_t> ids;
    for (const auto& hit : hits) {
        if (const auto id = parseId(hit.sourceEntityId)) {
            ids.insert(*id);
        }
    }
    auto notes = co_await thoughts_(ids, includeSensitive, includeArchived, includeSources);
    std::set<std::int64_t> insightIds;
    for (const auto& [id, note] : notes) {
        if (note.insightId) {
            insightIds.insert(*note.insightId);
        }
    }
    std::map<std::int64_t, db::Thought> insights;
    if (!insightIds.empty()) {
        // Sources are always included in this lookup, whatever the filter says, while the
        // sensitive and archived filters still apply.
        insights = co_await thoughts_(insightIds, includeSensitive, includeArchived, true);
    }
    const auto keywords = searchKeywords(query);
    std::vector<HybridSearchHit> out;
    for (const auto& hit : hits) {
        const auto id = parseId(hit.sourceEntityId);
        const auto note = id ? notes.find(*id) : notes.end();
        if (note == notes.end()) {
            continue;
        }
        HybridSearchHit result{.thought = note->second};
        if (note->second.insightId) {
            const auto insight = insights.find(*note->second.insightId);
            // A source of a hidden or deleted insight is never shown.
            if (insight == insights.end()) {
                continue;
            }
            result.insight = insight->second;
        }
        if (hit.keywordScore) {
            // The space keeps a keyword from matching across the join: a preview ending in "car"
            // and a body starting with "pet" do not make "carpet".
            const std::string text =
                text::toLower(note->second.preview.value_or("") + " " + note->second.bodyPlaintext);
            result.keyword = KeywordSearchHit{
                .titleMatch = containsAny(text::toLower(note->second.title.value_or("")), keywords),
                .textMatch = containsAny(text, keywords),
                .snippet = hit.snippet,
            };
        }
        result.semanticScore = hit.semanticScore;
        result.fuzzyTitleScore = hit.fuzzyScore;
        // A typo-tolerant hit holds the words its typos were read as, not the typed ones.
        std::vector<std::string> words = keywords;
        words.insert(words.end(), hit.matchedWords.begin(), hit.matchedWords.end());
        // A fuzzy score is not counted among the scores here, so a hit with only that one can
        // still fall back on its passage.
        result.matchTarget =
            buildSearchMatchTarget(note->second.bodyPlaintext,
                                   hit.passage ? std::optional(hit.passage->text) : std::nullopt,
                                   hit.keywordScore || hit.semanticScore, words);
        result.snippet = hit.snippet;
        result.markedWords = std::move(words);
        out.push_back(std::move(result));
    }
    co_return out;
}

// Cancels the previous search and starts a new source. The old one must be cancelled before
// emplace replaces it, as afterwards it can no longer be reached from here.
CancellationToken HybridSearchController::supersede() {
    if (running_) {
        running_->cancel();
    }
    running_.emplace();
    return running_->token();
}

// Raising the number as well as cancelling covers a run that is past the point where it looks at
// its token: it still stops before setState. The state is left as it is and the listener is not
// told.
void HybridSearchController::dispose() {
    ++generation_;
    if (running_) {
        running_->cancel();
    }
}

void HybridSearchController::clear() {
    ++generation_;
    // Called for the cancelling alone; the new token is not used, and the next search makes its
    // own.
    supersede();
    HybridSearchState next;
    next.includeArchived = state_.includeArchived;
    next.includeSensitive = state_.includeSensitive;
    next.includeSources = state_.includeSources;
    setState(std::move(next));
}

void HybridSearchController::setIncludeArchived(bool flag) {
    // Setting the same value again neither notifies nor repeats the search; the other two setters
    // do the same.
    if (flag == state_.includeArchived) {
        return;
    }
    state_.includeArchived = flag;
    rerun();
}

void HybridSearchController::setIncludeSources(bool flag) {
    if (flag == state_.includeSources) {
        return;
    }
    state_.includeSources = flag;
    rerun();
}

void HybridSearchController::setIncludeSensitive(bool flag) {
    if (flag == state_.includeSensitive) {
        return;
    }
    // Stored before rerun(), because the search takes its filters from the state.
    state_.includeSensitive = flag;
    rerun();
}

// The listener is told first, so a changed filter shows even when there is no query to repeat.
// With one, the spawned search publishes its own states from there on.
void HybridSearchController::rerun() {
    if (listener_) {
        listener_();
    }
    if (!state_.query.empty()) {
        spawn(search(state_.query, state_.includeArchived), "search rerun");
    }
}

}  // namespace kestrova::search
