/*
 * Works out which words or passage made a note match, finds the block of the note to light for it,
 * and holds such targets by note id until they are taken or expire. A target goes from building to
 * recordJump, is fetched by note id, and is then matched against the block texts. Matching is done
 * on lower-cased text throughout.
 */
#include "features/search/sheets/logic/search_jumps.h"

#include <algorithm>

#include "core/text/case.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"

namespace kestrova::search {

bool SearchMatchTarget::isEmpty() const {
    return terms.empty() && (!passage || text::trim(*passage).empty());
}

std::optional<SearchMatchTarget> buildSearchMatchTarget(std::string_view plainText,
                                                        const std::optional<std::string>& passage,
                                                        bool hasScores,
                                                        const std::vector<std::string>& keywords) {
    // Only the note's text is lowered here; the keywords must arrive in lower case or they are not
    // found.
    const std::string lower = text::toLower(plainText);
    SearchMatchTarget target;
    for (const std::string& keyword : keywords) {
        // Two characters as the user sees them: a single letter matches nearly every note.
        if (text::utf16Length(keyword) < 2 ||
            std::find(target.terms.begin(), target.terms.end(), keyword) != target.terms.end()) {
            continue;
        }
        if (lower.find(keyword) != std::string::npos) {
            target.terms.push_back(keyword);
        }
    }
    if (!target.terms.empty()) {
        return target;
    }
    // A scored hit with none of its words in the text gets no target, even if it has a passage.
    if (!hasScores && passage && !text::trim(*passage).empty()) {
        return SearchMatchTarget{{}, std::string(text::trim(*passage))};
    }
    return std::nullopt;
}

std::optional<std::size_t> jumpBlockIndex(const std::vector<std::string>& blockTexts,
                                          const SearchMatchTarget& target) {
    std::optional<std::size_t> best;
    std::size_t bestCount = 0;
    for (std::size_t i = 0; i < blockTexts.size() && !target.terms.empty(); ++i) {
        const std::string lower = text::toLower(blockTexts[i]);
        const auto count = static_cast<std::size_t>(std::count_if(
            target.terms.begin(), target.terms.end(),
            [&](const std::string& term) { return lower.find(term) != std::string::npos; }));
        // Each term counts once per block however often it occurs. The strict comparison keeps the
        // earliest: counts of 1, 2 and 2 give index 1.
        if (count > bestCount) {
            bestCount = count;
            best = i;
        }
    }
    if (best || !target.passage) {
        return best;
    }
    const std::string passage = text::toLower(text::trim(*target.passage));
    for (std::size_t i = 0; i < blockTexts.size(); ++i) {
        const std::string lower = text::toLower(blockTexts[i]);
        // Looks both ways, as a passage may lie inside one block or span several. Empty blocks are
        // skipped because an empty string is found in any passage.
        if (!lower.empty() && (lower.find(passage) != std::string::npos ||
                               passage.find(lower) != std::string::npos)) {
            return i;
        }
    }
    return std::nullopt;
}

SearchJumps::SearchJumps(Clock clock) : clock_(std::move(clock)) {}

void SearchJumps::recordJump(std::int64_t thoughtId,
                             const std::optional<SearchMatchTarget>& target) {
    if (!target || target->isEmpty()) {
        entries_.erase(thoughtId);
        return;
    }
    // Replaces an earlier target for the note and restarts its time. It is stored before the
    // listener runs, so the listener can already fetch it.
    entries_[thoughtId] = Entry{clock_(), *target};
    if (listener_) {
        listener_();
    }
}

std::optional<SearchMatchTarget> SearchJumps::pendingJumpFor(std::int64_t thoughtId) {
    const auto it = entries_.find(thoughtId);
    if (it == entries_.end()) {
        return std::nullopt;
    }
    // An entry exactly 15 seconds old still counts. Expired ones are removed only when their note
    // is asked for; no timer does it.
    if (clock_() - it->second.at <= kLifetime) {
        return it->second.target;
    }
    entries_.erase(it);
    return std::nullopt;
}

// The target is copied out before the entry goes, so a second call finds nothing.
std::optional<SearchMatchTarget> SearchJumps::takePendingJump(std::int64_t thoughtId) {
    auto target = pendingJumpFor(thoughtId);
    entries_.erase(thoughtId);
    return target;
}

}  // namespace kestrova::search
