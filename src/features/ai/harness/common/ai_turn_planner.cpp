/*
 * Decides what a message needs by testing it against fixed phrase lists and regular expressions,
 * without keeping state between calls. The plan method trims the message and runs the intent tests
 * on it; when the message looks like a follow-up, the same tests run on earlier user messages. The
 * results merge into three flags for notes, overview and creation. The thoroughness test stands
 * apart and takes the notes flag as input, so planning has to come first.
 */
#include "features/ai/harness/common/ai_turn_planner.h"

#include <algorithm>
#include <set>
#include <span>

#include "core/text/case.h"
#include "core/text/regex.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "features/ai/harness/common/ai_turn_word_lists.h"

namespace kestrova::ai {
namespace {

using text::Regex;
using text::RegexOptions;
using text::RegexSyntax;
using Words = std::span<const std::string_view>;

// The patterns are written for ASCII \d, \w and \b.
Regex pattern(std::string_view source, bool caseInsensitive = false) {
    // Patterns are case-sensitive unless a caller asks otherwise. The lower-case patterns built
    // without the flag are therefore matched against normalised text.
    return Regex(source, RegexOptions{.caseInsensitive = caseInsensitive,
                                      .syntax = RegexSyntax::EcmaScript});
}

// Plain substring search with no word boundaries: "report" is also found in "reported". A list
// that needs a boundary has to carry it as a space in the entry.
bool containsAny(std::string_view text, Words words) {
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view w) { return text.find(w) != std::string_view::npos; });
}

bool startsWithAny(std::string_view text, Words words) {
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view w) { return text.starts_with(w); });
}

// The Norwegian branches use whitespace, punctuation or the text's ends as boundaries, because an
// ASCII \b does not treat "å" as a letter. In "må jeg", for example, \b would see an edge between
// "m" and "å".
const Regex& personalReference() {
    static const Regex r = pattern(
        R"(\b(?:my|our|ours)\b|\b(?:did|have|had|am|was) i\b|\bdo i have\b|\b(?:are|were|did|have|had) we\b)"
        R"(|\b(?:gave|give|offered|offer|owe|sent|told) us\b|(?:^|\s)(?:mitt|mine|vår|vårt|våre)(?=\s|[.,!?]|$))"
        R"(|(?:^|\s)(?:har|skal|må|hadde|var|gjorde|skrev|trener|jobber) jeg(?=\s|[.,!?]|$))"
        R"(|(?:^|\s)(?:har|skal|hadde|var) vi(?=\s|[.,!?]|$))");
    return r;
}

const Regex& namingPattern() {
    static const Regex r = pattern(
        R"(\b(?:note|thought|notat|tanke)\s+(?:called|titled|named)\b|\b(?:called|titled|named)\b|\b(?:kalt|kalles|heter)\b)",
        true);
    return r;
}

const Regex& ownershipPattern() {
    static const Regex r = pattern(
        R"(\b(?:my|mine|our|ours)\b|\b(?:min|mitt|mine|var|vart|vare)\b|\bv(?:år|årt|åre)\b)"
        R"(|\bi\s+(?:wrote|made|saved|created)\b|\bjeg\s+(?:skrev|lagde|lagret)\b)"
        R"(|\b(?:the|my)\s+(?:note|thought)\b|\b(?:notatet|tanken)\b)",
        true);
    return r;
}

const Regex& selfQuestionPattern() {
    static const Regex r =
        pattern(R"(\b(?:about|know)\s+(?:me|myself)\b|\bwho\s+am\s+i\b|\bdescribe\s+me\b)"
                R"(|\bwhat\s+kind\s+of\s+person\s+am\s+i\b|\bhvem\s+er\s+jeg\b|\bom\s+meg\b)",
                true);
    return r;
}

// Up to 120 characters, line breaks included, may stand between the verb and its target, so "add
// milk and eggs to my note" matches.
const Regex& editThoughtPattern() {
    static const Regex r = pattern(
        R"(\b(?:write|add|put|insert|append|copy)\b[\s\S]{0,120}\b(?:in|into|to|onto)\s+(?:this|that|the|my)\s+(?:thought|note)\b)"
        R"(|\b(?:edit|update|change|revise)\s+(?:this|that|the|my)\s+(?:thought|note)\b)",
        true);
    return r;
}

}  // namespace

std::string AiTextForms::trimmed(std::string_view text) {
    return std::string(text::jsTrim(text));
}

std::string AiTextForms::lowered(std::string_view text) {
    return text::toLower(text);
}

// Runs of whitespace become one space before trimming, so list entries with single spaces match
// however the message was spaced. Trimming also means that an entry ending in a space needs
// another word after it.
std::string AiTextForms::normalised(std::string_view text) {
    static const Regex space = pattern(R"(\s+)");
    return std::string(text::jsTrim(space.replaceAll(text::toLower(text), " ")));
}

namespace AiRequestIntentRouter {

// Web phrasing wins over note phrasing here: "search the web for my notes" gives false. That does
// not settle the turn, since isNotesRequest goes on to its other tests.
bool isSearchRequest(std::string_view t) {
    const auto n = AiTextForms::normalised(t);
    if (n.empty() || containsAny(n, AiWordLists::webSearch))
        return false;
    return containsAny(n, AiWordLists::toolAndNotes);
}

bool isFolderListing(std::string_view t) {
    static const Regex river = pattern(R"(\brivers?\b)");
    const auto n = AiTextForms::normalised(t);
    return river.contains(n) && containsAny(n, AiWordLists::folderListing);
}

bool isRecentOverview(std::string_view t) {
    const auto n = AiTextForms::normalised(t);
    if (n.empty())
        return false;
    return containsAny(n, AiWordLists::recentWork) || containsAny(n, AiWordLists::collection);
}

// A recent-work phrase counts here when "i", "me" or "my" stands beside it as a word. "What
// happened today" fails, while "catch me up" passes.
bool isNotesRequest(std::string_view t) {
    static const Regex aboutMe = pattern(R"(\b(?:i|me|my)\b)");
    const auto n = AiTextForms::normalised(t);
    if (n.empty())
        return false;
    return isSearchRequest(t) || (isRecentOverview(t) && aboutMe.contains(n)) ||
           startsWithAny(n, AiWordLists::personalOpenings) ||
           (n.starts_with("what are ") && n.find(" my ") != std::string::npos) ||
           containsAny(n, AiWordLists::personal) || personalReference().contains(n);
}

bool isFollowUp(std::string_view t) {
    static const Regex other = pattern(R"([^a-z0-9\s])");
    static const Regex space = pattern(R"(\s+)");
    const auto n = AiTextForms::normalised(t);
    // Normalised text has single spaces, so spaces plus one is the word count. Twelve words pass
    // and thirteen are refused.
    if (n.empty() || std::count(n.begin(), n.end(), ' ') + 1 > 12)
        return false;
    std::set<std::string, std::less<>> words;
    // Punctuation becomes a space before splitting, so "that's" yields "that" and "s" and matches
    // the entry "that". Comparing whole words keeps "it" from matching inside "with".
    for (auto& w : space.split(other.replaceAll(n, " "))) {
        if (!w.empty())
            words.insert(std::move(w));
    }
    for (const auto entry : AiWordLists::followUp) {
        const bool phrase = entry.find(' ') != std::string_view::npos;
        if (phrase ? n.find(entry) != std::string::npos : words.contains(entry))
            return true;
    }
    return false;
}

// Walks from the newest message back and stops at the first hit or after three user messages
// without one. Assistant messages and blank ones are skipped without using up that allowance.
bool historyNeedsNotes(const std::vector<AiPlannerMessage>& history) {
    int examined = 0;
    for (auto it = history.rbegin(); it != history.rend() && examined < 3; ++it) {
        if (it->role != "user" || text::jsTrim(it->text).empty())
            continue;
        const std::string_view m = it->text;
        if (isSearchRequest(m) || isFolderListing(m) || isRecentOverview(m) || isNotesRequest(m) ||
            AiTargetPhraseExtractor::namesANote(m)) {
            return true;
        }
        ++examined;
    }
    return false;
}

}  // namespace AiRequestIntentRouter

std::vector<std::string> AiTargetPhraseExtractor::quotedPhrases(std::string_view t) {
    static const Regex straight = pattern(R"re("([^"]+)")re");
    static const Regex curly = pattern(R"re(“([^”]+)”)re");
    static const Regex single = pattern(R"re('([^']{3,})')re");
    static const Regex lead = pattern(R"(^[\s"'`“”]+)");
    static const Regex trail = pattern(R"([\s"'`“”?!.:,;]+$)");
    static const Regex space = pattern(R"(\s+)");
    std::vector<std::string> phrases;
    // Phrases come out grouped by quote style, not by their position in the message. When two
    // differ only in case, the first one found is kept.
    for (const Regex* r : {&straight, &curly, &single}) {
        for (const auto& m : r->findAll(t)) {
            // Strips stray quotes at both ends and closing punctuation, so "Plan?" in quotes gives
            // Plan. A phrase made up of such characters becomes empty and is dropped.
            std::string p = trail.replaceAll(lead.replaceAll(m.group(1), ""), "");
            p = std::string(text::jsTrim(space.replaceAll(p, " ")));
            if (p.empty())
                continue;
            const bool seen = std::any_of(phrases.begin(), phrases.end(), [&](const auto& q) {
                return text::equalsIgnoreCase(q, p);
            });
            if (!seen)
                phrases.push_back(std::move(p));
        }
    }
    return phrases;
}

bool AiTargetPhraseExtractor::namesANote(std::string_view t) {
    if (!quotedPhrases(t).empty()) {
        const auto l = AiTextForms::lowered(t);
        std::size_t q = std::string::npos;
        // npos is the largest value, so a quote mark that is not found leaves the minimum alone.
        // The ownership test then reads the text before the earliest mark: open my "Garden"
        // passes, while "Garden" at the very start does not.
        for (const std::string_view quote : {"\"", "“", "'"})
            q = std::min(q, l.find(quote));
        if (q != std::string::npos && q > 0 && ownershipPattern().contains(l.substr(0, q))) {
            return true;
        }
    }
    return namingPattern().contains(t);
}

AiTurnRequest AiTurnPlanner::plan(std::string_view message,
                                  const std::vector<AiPlannerMessage>& history) const {
    using namespace AiRequestIntentRouter;
    const auto t = AiTextForms::trimmed(message);
    const auto l = AiTextForms::lowered(t);
    const bool named = AiTargetPhraseExtractor::namesANote(t);
    const bool quoted = !AiTargetPhraseExtractor::quotedPhrases(t).empty();
    // A message that names or quotes something carries its own target, so it is not read through
    // the history. Otherwise "and that?" after "what are my goals" inherits both the notes and the
    // overview flag.
    const bool followUp = !named && !quoted && isFollowUp(t);
    const bool earlier = followUp && historyNeedsNotes(history);
    const bool notesAsked = named || isNotesRequest(t) || earlier;
    const bool overviewAsked = isFolderListing(t) || isRecentOverview(t) || earlier;
    const bool editAsked = editThoughtPattern().contains(t);
    const bool selfAsked = selfQuestionPattern().contains(t);
    const bool createAsked = containsAny(l, AiWordLists::createNote);
    // The three values are positional and all bool, so swapping two would still compile. Creating
    // a note does not imply reading notes: "create a thought" sets the last flag alone.
    return {notesAsked || selfAsked || editAsked, overviewAsked || selfAsked, createAsked};
}

bool prefersThoroughTurn(std::string_view message, bool hasAttachments, bool needsNotes) {
    static const Regex space = pattern(R"(\s+)");
    // Exactly 500 UTF-16 units is not yet long. These checks come first so that lowering and
    // splitting are skipped when they already decide.
    if (hasAttachments || needsNotes || text::utf16Length(message) > 500)
        return true;
    const auto l = AiTextForms::lowered(message);
    return containsAny(l, AiWordLists::thoroughWork) || space.split(l).size() > 12;
}

}  // namespace kestrova::ai
