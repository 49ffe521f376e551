/*
 * Indexes foods by folded words and scores them against a query. The constructor and search() both
 * go through nutritionTokens, so names, keywords and queries are compared in the same folded form.
 * Each longer word of the query must match a food somewhere, and tokenScore says how well;
 * search() then adds bonuses for the whole phrase, the first word and generic foods, and takes a
 * little off for long names. Entries and matches hold pointers into the caller's food list, not
 * copies.
 */
#include "features/nutrition/nutrition_food_search.h"

#include <algorithm>

#include "core/text/case.h"
#include "core/text/utf.h"

namespace kestrova::nutrition {
namespace {

// Handles lower case only, so the caller must lower the text first. 0 means the letter has no
// plain form and is to be kept as it is.
char plainLetter(char32_t c) {
    switch (c) {
        case U'æ':
        case U'å':
        case U'ä':
        case U'á':
        case U'à':
            return 'a';
        case U'ø':
        case U'ö':
        case U'ó':
        case U'ò':
            return 'o';
        case U'ü':
            return 'u';
        case U'é':
        case U'è':
        case U'ê':
            return 'e';
        case U'í':
            return 'i';
        case U'ñ':
            return 'n';
        case U'ç':
            return 'c';
        default:
            return 0;
    }
}

// The search goes on after each hit, so a replacement is not scanned again: "aaa" with "aa" to "a"
// gives "aa". The searched text must not be empty, or the position would never advance.
void replaceAll(std::string& s, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(s.size());
    std::size_t at = 0;
    for (std::size_t hit; (hit = s.find(from, at)) != std::string::npos; at = hit + from.size()) {
        out.append(s, at, hit - at);
        out.append(to);
    }
    out.append(s, at);
    s = std::move(out);
}

// Upper case is left out because folded text is already lowered. Bytes of multi-byte UTF-8
// characters fail the test too and so separate words.
bool isAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool allDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string joined(const std::vector<std::string>& tokens) {
    std::string out;
    for (const std::string& t : tokens) {
        out += t;
    }
    return out;
}

}  // namespace

std::string foldNutritionText(std::string_view input) {
    const std::string lower = text::toLower(input);
    std::string out;
    out.reserve(lower.size());
    for (const auto cp : text::CodePoints(lower)) {
        // Invalid sequences and letters without a plain form are copied byte for byte from the
        // lowered text.
        if (const char plain = cp.valid ? plainLetter(cp.codePoint) : 0) {
            out.push_back(plain);
        } else {
            out.append(lower, cp.offset, cp.size);
        }
    }
    // Runs after the single letters are folded, so both spellings meet: "blåbær" and "blaabaer"
    // both end as "blabar".
    replaceAll(out, "ae", "a");
    replaceAll(out, "oe", "o");
    replaceAll(out, "aa", "a");
    return out;
}

// Every character other than a letter a to z or a digit ends a word, so "Melk, 3,5 % fett" gives
// melk, 3, 5 and fett. Empty tokens are never produced.
std::vector<std::string> nutritionTokens(std::string_view input) {
    const std::string folded = foldNutritionText(input);
    std::vector<std::string> tokens;
    std::string current;
    for (const char c : folded) {
        if (isAsciiAlnum(c)) {
            current.push_back(c);
        } else if (!current.empty()) {
            tokens.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is cleared before the next word.
            current.clear();
        }
    }
    if (!current.empty()) {
        tokens.push_back(std::move(current));
    }
    return tokens;
}

// Equal words return false, as they are zero edits apart. Two swapped letters count as two edits,
// so "mlek" does not match "melk".
bool isOneEditAway(std::string_view a, std::string_view b) {
    const std::size_t la = a.size();
    const std::size_t lb = b.size();
    // The larger length is always the one subtracted from, because the unsigned difference would
    // otherwise wrap.
    if (a == b || (la > lb ? la - lb : lb - la) > 1) {
        return false;
    }
    std::size_t i = 0;
    std::size_t j = 0;
    int edits = 0;
    while (i < la && j < lb) {
        if (a[i] == b[j]) {
            ++i;
            ++j;
            continue;
        }
        if (++edits > 1) {
            return false;
        }
        // On a mismatch only the longer word skips a letter, which treats it as an insertion; with
        // equal lengths both advance, which treats it as a substitution.
        if (la > lb) {
            ++i;
        } else if (lb > la) {
            ++j;
        } else {
            ++i;
            ++j;
        }
    }
    // Letters left over at the end count as edits: "melk" and "melke" match through the loop, and
    // the remaining "e" makes one.
    return edits + (la - i) + (lb - j) <= 1;
}

NutritionFoodSearch::NutritionFoodSearch(const std::vector<NutritionFood>& foods) {
    entries_.reserve(foods.size());
    for (const NutritionFood& food : foods) {
        Entry e{&food, {}, {}, {}, {}, 0, false, text::utf16Length(food.nb)};
        const std::vector<std::string> nb = nutritionTokens(food.nb);
        const std::vector<std::string> en =
            food.en ? nutritionTokens(*food.en) : std::vector<std::string>{};
        e.nameTokens.insert(nb.begin(), nb.end());
        e.nameTokens.insert(en.begin(), en.end());
        // The bars keep a phrase from matching across two names, since a query holds only letters
        // and digits.
        std::string squashed = joined(nb) + "|" + joined(en);
        for (const std::string& keyword : food.keywords) {
            const std::vector<std::string> kw = nutritionTokens(keyword);
            e.keywordTokens.insert(kw.begin(), kw.end());
            // The joined form lets a keyword of several words, such as "lett melk", also match the
            // single token "lettmelk".
            e.keywordTokens.insert(joined(kw));
            squashed += "|" + joined(kw);
        }
        e.squashed = std::move(squashed);
        if (!nb.empty()) {
            e.heads.push_back(nb.front());
        }
        if (!en.empty()) {
            e.heads.push_back(en.front());
        }
        // Counted in words, not characters. Without an English name the Norwegian count is used,
        // because a minimum with 0 would switch off the length penalty.
        e.shortestNameLength = en.empty() ? nb.size() : std::min(nb.size(), en.size());
        // Compared with folded tokens, so "ra" stands for the Norwegian "rå".
        e.isGeneric = e.nameTokens.contains("ra") || e.nameTokens.contains("raw") ||
                      e.nameTokens.contains("uspesifisert") || e.nameTokens.contains("unspecified");
        entries_.push_back(std::move(e));
    }
}

// Rates one query word: 10 for a whole name word, 8 for a whole keyword, 6 for the start of a name
// word, 5 for the start of a keyword, 4 inside a name word, 3 for one typing error and 0 for no
// match. The best rating wins, so the unordered iteration of the sets does not affect the result.
double NutritionFoodSearch::tokenScore(const Entry& entry, const std::string& token) {
    if (entry.nameTokens.contains(token)) {
        return 10;
    }
    if (entry.keywordTokens.contains(token)) {
        return 8;
    }
    double best = 0;
    for (const std::string& name : entry.nameTokens) {
        if (name.starts_with(token)) {
            best = std::max(best, 6.0);
            break;  // nothing below can beat it
        }
        // Short words are held to stricter matching: under three letters they must begin a word,
        // and under five no typing error is forgiven.
        if (token.size() >= 3 && name.find(token) != std::string::npos) {
            best = std::max(best, 4.0);
        } else if (best < 3 && token.size() >= 5 && isOneEditAway(token, name)) {
            best = 3;
        }
    }
    if (best < 5) {
        for (const std::string& keyword : entry.keywordTokens) {
            if (keyword.starts_with(token)) {
                return 5;
            }
        }
    }
    return best;
}

std::vector<NutritionFoodMatch> NutritionFoodSearch::search(std::string_view query) const {
    const std::vector<std::string> tokens = nutritionTokens(query);
    std::vector<std::string> significant;
    std::vector<std::string> shortTokens;
    std::string squashedQuery;
    for (const std::string& t : tokens) {
        const bool digits = allDigits(t);
        // Numbers and single characters cannot exclude a food; they only add points. "melk 3,5"
        // therefore requires melk, while 3 and 5 are optional.
        if (t.size() >= 2 && !digits) {
            significant.push_back(t);
        } else {
            shortTokens.push_back(t);
        }
        if (!digits) {
            squashedQuery += t;
        }
    }
    // Past this point the first significant word exists and the squashed query is not empty; an
    // empty one would be found in every food.
    if (significant.empty()) {
        return {};
    }
    struct Scored {
        const Entry* entry;
        double score;
    };
    std::vector<Scored> matches;
    for (const Entry& e : entries_) {
        double score = 0;
        bool matched = true;
        for (const std::string& t : significant) {
            const double s = tokenScore(e, t);
            if (s == 0) {
                matched = false;
                break;
            }
            score += s;
        }
        if (!matched) {
            continue;
        }
        for (const std::string& t : shortTokens) {
            if (e.nameTokens.contains(t)) {
                score += 2;
            }
        }
        // Spaces do not matter here: "lett melk" is found in a food named "Lettmelk".
        if (e.squashed.find(squashedQuery) != std::string::npos) {
            score += 12;
        }
        const std::string& first = significant.front();
        if (std::find(e.heads.begin(), e.heads.end(), first) != e.heads.end()) {
            score += 6;
        } else if (std::any_of(e.heads.begin(), e.heads.end(),
                               [&](const std::string& h) { return h.starts_with(first); })) {
            score += 3;
        }
        if (e.isGeneric) {
            score += 1;
        }
        // For the query "melk", a food "Melk, rå" / "Milk, raw" gets 10 + 12 + 6 + 1 - 0.5 = 28.5,
        // just above a plain "Melk" / "Milk" with 28. The comparison also keeps the unsigned
        // subtraction from wrapping.
        if (e.shortestNameLength > significant.size()) {
            score -= 0.5 * static_cast<double>(e.shortestNameLength - significant.size());
        }
        matches.push_back(Scored{&e, score});
    }
    // std::sort does not keep the order of equal elements, so ties go to the shorter Norwegian
    // name and then to the id in UTF-16 order.
    std::sort(matches.begin(), matches.end(), [](const Scored& a, const Scored& b) {
        if (a.score != b.score) {
            return a.score > b.score;
        }
        if (a.entry->nameLength16 != b.entry->nameLength16) {
            return a.entry->nameLength16 < b.entry->nameLength16;
        }
        return text::toUtf16(a.entry->food->id) < text::toUtf16(b.entry->food->id);
    });
    std::vector<NutritionFoodMatch> out;
    for (std::size_t i = 0; i < matches.size() && i < kMaxMatches; ++i) {
        out.push_back(NutritionFoodMatch{matches[i].entry->food, matches[i].score});
    }
    return out;
}

}  // namespace kestrova::nutrition
