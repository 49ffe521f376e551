/*
 * Computes token coverage and fuzzy similarity between a query and many prepared texts, replacing
 * string comparison with integer ids wherever it can. `GraphemeIds` numbers characters, words and
 * character pairs in order of first appearance; `prepareText` turns a string into those numbers,
 * and `PackedTextPool` stores the results end to end. `QueryScratch` then remembers per word what
 * one query has already worked out, so a word shared by many entries is compared once per search.
 * Ids compare only within one `GraphemeIds`, and a scratch must be made after all entries are
 * keyed, since its tables are sized at that moment. Texts without keys, or calls without a
 * scratch, take a slower path with the same formula.
 */
#include "features/settings_screen/files/services/prepared_fuzzy.h"

#include <algorithm>
#include <limits>
#include <span>
#include <stdexcept>

#include "core/text/case.h"
#include "core/text/graphemes.h"
#include "core/text/search_text.h"
#include "core/text/whitespace.h"

namespace kestrova::settings_files {
namespace {

// Edit distance with insertions, deletions and substitutions costing 1 each. After round i,
// `row[j]` is the distance between the first i ids of `a` and the first j of `b`; [1, 2, 3]
// against [1, 3] ends at 1.
std::size_t distance(std::span<const int> a, std::span<const int> b) {
    // One row reused across calls on this thread: a search runs thousands of these.
    thread_local std::vector<std::size_t> row;
    row.assign(b.size() + 1, 0);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // Holds the previous round's value at j - 1, which the single row has already overwritten
        // by the time it is needed.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] =
                std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The pattern's characters as bit masks by character id, for patterns of up to 64 characters.
std::vector<std::uint64_t> patternBits(const std::vector<int>& pattern) {
    std::vector<std::uint64_t> bits;
    // An empty result tells `similarity` to use the row-based `distance` instead, as a longer
    // pattern does not fit in one word.
    if (pattern.empty() || pattern.size() > 64) {
        return bits;
    }
    const int top = *std::max_element(pattern.begin(), pattern.end());
    bits.assign(static_cast<std::size_t>(top) + 1, 0);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // Bit i stands for position i, so a repeated character sets several bits: pattern [5, 7,
        // 5] gives mask 101 for id 5 and 010 for id 7.
        bits[static_cast<std::size_t>(pattern[i])] |= std::uint64_t{1} << i;
    }
    return bits;
}

// The same distance bit-parallel (Myers, in Hyyrö's form for whole strings): one column of the
// table per text character in a few word operations.
std::size_t bitDistance(const std::vector<std::uint64_t>& bits, std::size_t m,
                        std::span<const int> text) {
    // `pv` and `mv` mark where the column rises or falls by one from cell to cell. The first
    // column counts 0 to m, so it rises everywhere and `score` starts at m.
    std::uint64_t pv = ~std::uint64_t{0};
    std::uint64_t mv = 0;
    // The bit of the pattern's last character. It needs m from 1 to 64, which holds when `bits` is
    // non-empty and was made from that pattern.
    const std::uint64_t last = std::uint64_t{1} << (m - 1);
    std::size_t score = m;
    for (const int c : text) {
        const auto id = static_cast<std::size_t>(c);
        // A character numbered above the table's end does not occur in the pattern and matches
        // nothing.
        const std::uint64_t eq = id < bits.size() ? bits[id] : 0;
        const std::uint64_t xv = eq | mv;
        // The sum may wrap around; for unsigned values that is defined, and the carry is what runs
        // along a stretch of matches.
        const std::uint64_t xh = (((eq & pv) + pv) ^ pv) | eq;
        std::uint64_t ph = mv | ~(xh | pv);
        std::uint64_t mh = pv & xh;
        // Follows the bottom cell of the column alone. Pattern [1] against text [1] goes from 1 to
        // 0, against text [2] it stays at 1.
        if ((ph & last) != 0) {
            ++score;
        } else if ((mh & last) != 0) {
            --score;
        }
        // The set low bit makes the top row grow by one per text character, so leading text is
        // paid for. Without it this would measure the best match inside the text, not the whole
        // strings.
        ph = (ph << 1) | 1;
        mh <<= 1;
        pv = mh | ~(xv | ph);
        mv = ph & xv;
    }
    return score;
}

// search::editSimilarity over prepared ids (equal ids mean equal texts); `bits` are a's masks
// when a search made them.
double similarity(std::span<const int> a, std::span<const int> b,
                  const std::vector<std::uint64_t>* bits = nullptr) {
    // Two empty texts also give 0, not 1; this also keeps `bitDistance` from being called with an
    // empty pattern.
    if (a.empty() || b.empty()) {
        return 0.0;
    }
    if (std::equal(a.begin(), a.end(), b.begin(), b.end())) {
        return 1.0;
    }
    const double longest = static_cast<double>(std::max(a.size(), b.size()));
    // The masks must have been built from `a`. A distance of 1 with a longer side of 4 gives 1 -
    // 1/4 = 0.75.
    const std::size_t d =
        bits != nullptr && !bits->empty() ? bitDistance(*bits, a.size(), b) : distance(a, b);
    return std::clamp(1.0 - static_cast<double>(d) / longest, 0.0, 1.0);
}

// Shared keys over all distinct keys. Both lists must be sorted and free of duplicates for the
// merge to count correctly; sizes 3 and 4 with 2 in common give 2 / 5 = 0.4.
double overlap(const std::vector<std::uint64_t>& x, const std::vector<std::uint64_t>& y) {
    if (x.empty() || y.empty()) {
        return 0.0;
    }
    std::size_t common = 0;
    for (std::size_t i = 0, j = 0; i < x.size() && j < y.size();) {
        if (x[i] == y[j]) {
            ++common;
            ++i;
            ++j;
        } else if (x[i] < y[j]) {
            ++i;
        } else {
            ++j;
        }
    }
    return static_cast<double>(common) / static_cast<double>(x.size() + y.size() - common);
}

// overlap() with the query's pairs marked by key: the entry's pairs are looked up, not merged.
double markedOverlap(std::size_t querySize, const std::vector<unsigned char>& marks,
                     std::span<const std::uint32_t> keys) {
    if (querySize == 0 || keys.empty()) {
        return 0.0;
    }
    std::size_t common = 0;
    for (const std::uint32_t key : keys) {
        // A mark is 0 or 1, so adding it counts the shared pairs. `keys` must hold no duplicates,
        // and a key past the table was not known when the marks were made.
        common += key < marks.size() ? marks[key] : 0;
    }
    // `querySize` counts all of the query's pairs, also those without a mark, so pairs that no
    // entry has still lower the share.
    return static_cast<double>(common) / static_cast<double>(querySize + keys.size() - common);
}

// Room for rounding when a bound decides that a figure cannot change the result.
constexpr double kMargin = 1e-9;

// min/max of two sizes: the most an edit similarity or a shared-pair share of texts of these
// sizes can reach (0 when either is empty, as both figures are).
double sizeBound(std::size_t x, std::size_t y) {
    // Sizes 3 and 12 give 0.25: at least 9 edits are needed out of 12, and at most 3 pairs can be
    // shared out of at least 12.
    if (x == 0 || y == 0) {
        return 0.0;
    }
    return static_cast<double>(std::min(x, y)) / static_cast<double>(std::max(x, y));
}

std::vector<unsigned char> pairMarks(const std::vector<std::uint64_t>& pairs,
                                     const GraphemeIds& ids) {
    // One flag per pair known so far, so pairs must be keyed before this runs.
    std::vector<unsigned char> marks(ids.pairCount(), 0);
    for (const std::uint64_t pair : pairs) {
        // A pair no entry has cannot be common: it needs no mark.
        std::uint32_t key = 0;
        if (ids.findPair(pair, key)) {
            marks[key] = 1;
        }
    }
    return marks;
}

// search::characterBigrams as keys: pairs of the white-space-collapsed text's characters.
std::vector<std::uint64_t> bigramKeys(std::string_view text, GraphemeIds& ids) {
    const std::vector<int> chars = ids.of(search::collapseWhitespace(text));
    std::vector<std::uint64_t> out;
    if (chars.size() == 1) {
        // A lone character has no pair, so it gets a key of its own. Ids are non-negative, hence
        // bit 63 is never set in a real pair and the two kinds cannot collide.
        out.push_back((std::uint64_t{1} << 63) | static_cast<std::uint32_t>(chars[0]));
    }
    for (std::size_t i = 0; i + 1 < chars.size(); ++i) {
        // First character in the upper half, second in the lower: ids 3 and 5 become (3 << 32) |
        // 5, so "ab" and "ba" differ.
        out.push_back((static_cast<std::uint64_t>(static_cast<std::uint32_t>(chars[i])) << 32) |
                      static_cast<std::uint32_t>(chars[i + 1]));
    }
    // `overlap` merges these lists and `markedOverlap` counts each key once, so both rely on
    // sorted, unique keys.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace

// A new word gets the next number and its text and ids are appended to the pools; a known word
// returns its old number and `wordIds` is ignored. Keys are thus dense, from 0 up, and can index
// the scratch arrays.
int GraphemeIds::wordKey(const std::string& word, const std::vector<int>& wordIds) {
    const auto [it, fresh] = words_.try_emplace(word, static_cast<int>(wordSlices_.size()));
    if (fresh) {
        wordSlices_.push_back({static_cast<std::uint32_t>(wordChars_.size()),
                               static_cast<std::uint32_t>(word.size()),
                               static_cast<std::uint32_t>(wordIdPool_.size()),
                               static_cast<std::uint32_t>(wordIds.size())});
        wordChars_ += word;
        wordIdPool_.insert(wordIdPool_.end(), wordIds.begin(), wordIds.end());
    }
    return it->second;
}

// The view points into the shared pool, so a later `wordKey` that grows the pool may leave it
// dangling. The same goes for `wordIds`.
std::string_view GraphemeIds::wordText(int key) const {
    const WordSlice& w = wordSlices_[static_cast<std::size_t>(key)];
    return std::string_view(wordChars_).substr(w.text, w.textSize);
}

std::span<const int> GraphemeIds::wordIds(int key) const {
    const WordSlice& w = wordSlices_[static_cast<std::size_t>(key)];
    return std::span<const int>(wordIdPool_).subspan(w.ids, w.idCount);
}

// The size is taken before insertion, so a new pair gets the next free number and a known one
// keeps its own.
std::uint32_t GraphemeIds::pairKey(std::uint64_t pair) {
    return pairs_.try_emplace(pair, static_cast<std::uint32_t>(pairs_.size())).first->second;
}

// Looks up without adding, so a query cannot enlarge the pair table; `key` is left untouched when
// the pair is unknown.
bool GraphemeIds::findPair(std::uint64_t pair, std::uint32_t& key) const {
    const auto found = pairs_.find(pair);
    if (found == pairs_.end()) {
        return false;
    }
    key = found->second;
    return true;
}

// In both memo tables -1 means not worked out yet. `holds` is a grid of one row per query token
// and one column per word: with 2 tokens and 1000 words, token 1 and word 7 sit at 1007. The ids
// are kept by pointer and must outlive the scratch.
QueryScratch::QueryScratch(const PreparedText& query, const GraphemeIds& ids)
    : wholeBits(patternBits(query.wholeIds)),
      compactBits(patternBits(query.compactIds)),
      queryPairs(pairMarks(query.bigrams, ids)),
      queryCompactPairs(pairMarks(query.compactBigrams, ids)),
      wordSimilarity(ids.wordCount(), -1.0),
      holds(query.tokens.size() * ids.wordCount(), -1),
      wordCount(ids.wordCount()),
      words(&ids) {}

// Numbers characters in order of first appearance, adding unknown ones: on an empty table "abca"
// gives 0, 1, 2, 0.
std::vector<int> GraphemeIds::of(std::string_view text) {
    std::vector<int> out;
    for (const auto& g : search::graphemes(text)) {
        out.push_back(ids_.try_emplace(g, static_cast<int>(ids_.size())).first->second);
    }
    return out;
}

// With `keyWords` the text's words and pairs are entered in `ids` and the result is marked
// `keyed`, as stored entries need. Without it, as for a query, new characters are still numbered
// but words and pairs are not registered.
PreparedText prepareText(std::string_view raw, GraphemeIds& ids, bool keyWords) {
    PreparedText p;
    p.text = std::string(text::trim(text::toLower(raw)));
    p.wholeIds = ids.of(p.text);
    // The compact form lets "note book" and "notebook" compare as equal.
    p.compact = search::removeWhitespace(p.text);
    p.compactIds = ids.of(p.compact);
    p.tokens = search::hybridSearchTokens(p.text);
    for (const auto& token : p.tokens) {
        p.tokenIds.push_back(ids.of(token));
    }
    // `tokens` keeps order and repeats, while `tokenSet` is sorted with each word once, so
    // coverage does not test a repeated word again.
    p.tokenSet = p.tokens;
    std::sort(p.tokenSet.begin(), p.tokenSet.end());
    p.tokenSet.erase(std::unique(p.tokenSet.begin(), p.tokenSet.end()), p.tokenSet.end());
    if (keyWords) {
        for (std::size_t i = 0; i < p.tokens.size(); ++i) {
            p.tokenKeys.push_back(ids.wordKey(p.tokens[i], p.tokenIds[i]));
        }
        for (const auto& token : p.tokenSet) {
            // The search always succeeds, since the set was made from `tokens`; equal words share
            // a key, so the first occurrence will do.
            const auto at = std::find(p.tokens.begin(), p.tokens.end(), token) - p.tokens.begin();
            p.tokenSetKeys.push_back(p.tokenKeys[static_cast<std::size_t>(at)]);
        }
    }
    p.bigrams = bigramKeys(p.text, ids);
    p.compactBigrams = bigramKeys(p.compact, ids);
    if (keyWords) {
        p.keyed = true;
        // The 64-bit pairs are replaced by dense 32-bit keys, which take half the room and index
        // the query's marks directly.
        for (const std::uint64_t pair : p.bigrams) {
            p.pairKeys.push_back(ids.pairKey(pair));
        }
        for (const std::uint64_t pair : p.compactBigrams) {
            p.compactPairKeys.push_back(ids.pairKey(pair));
        }
    }
    return p;
}

// Borrows from `keyed`, which must outlive the view. The key lists are filled only if the text was
// prepared with `keyWords`.
PackedText packedView(const PreparedText& keyed) {
    return {keyed.text,         keyed.compact,  keyed.compactIds,     keyed.tokenKeys,
            keyed.tokenSetKeys, keyed.pairKeys, keyed.compactPairKeys};
}

namespace {

// The pools are addressed by 32-bit offsets: plenty for any file list, and checked.
void checkRoom(std::size_t used, std::size_t more) {
    if (used + more > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("Too many files to search");
    }
}

}  // namespace

// The order of appending is the format that `view` reads: text then compact; compact ids, token
// keys, token set keys; pair keys, compact pair keys. All three room checks come before the first
// append, so running out of room leaves the pools unchanged.
PackedTextPool::Ref PackedTextPool::add(const PreparedText& keyed) {
    checkRoom(chars_.size(), keyed.text.size() + keyed.compact.size());
    checkRoom(ints_.size(),
              keyed.compactIds.size() + keyed.tokenKeys.size() + keyed.tokenSetKeys.size());
    checkRoom(pairs_.size(), keyed.pairKeys.size() + keyed.compactPairKeys.size());
    Ref ref;
    ref.text = static_cast<std::uint32_t>(chars_.size());
    ref.textSize = static_cast<std::uint32_t>(keyed.text.size());
    ref.compactSize = static_cast<std::uint32_t>(keyed.compact.size());
    chars_ += keyed.text;
    chars_ += keyed.compact;
    ref.ints = static_cast<std::uint32_t>(ints_.size());
    ref.compactIdCount = static_cast<std::uint32_t>(keyed.compactIds.size());
    ref.tokenKeyCount = static_cast<std::uint32_t>(keyed.tokenKeys.size());
    ref.tokenSetKeyCount = static_cast<std::uint32_t>(keyed.tokenSetKeys.size());
    ints_.insert(ints_.end(), keyed.compactIds.begin(), keyed.compactIds.end());
    ints_.insert(ints_.end(), keyed.tokenKeys.begin(), keyed.tokenKeys.end());
    ints_.insert(ints_.end(), keyed.tokenSetKeys.begin(), keyed.tokenSetKeys.end());
    ref.pairs = static_cast<std::uint32_t>(pairs_.size());
    ref.pairKeyCount = static_cast<std::uint32_t>(keyed.pairKeys.size());
    ref.compactPairKeyCount = static_cast<std::uint32_t>(keyed.compactPairKeys.size());
    pairs_.insert(pairs_.end(), keyed.pairKeys.begin(), keyed.pairKeys.end());
    pairs_.insert(pairs_.end(), keyed.compactPairKeys.begin(), keyed.compactPairKeys.end());
    return ref;
}

PackedTextPool::TextRef PackedTextPool::addText(std::string_view text) {
    checkRoom(chars_.size(), text.size());
    const TextRef ref{static_cast<std::uint32_t>(chars_.size()),
                      static_cast<std::uint32_t>(text.size())};
    chars_ += text;
    return ref;
}

// Only the start of each run is stored; later pieces are found by adding the sizes before them.
// Refs are offsets and survive growth of the pool, but a view points into it and may dangle after
// the next `add` or `addText`.
PackedText PackedTextPool::view(const Ref& ref) const {
    const std::string_view chars(chars_);
    const std::span<const int> ints(ints_);
    const std::span<const std::uint32_t> pairs(pairs_);
    PackedText out;
    out.text = chars.substr(ref.text, ref.textSize);
    out.compact = chars.substr(ref.text + ref.textSize, ref.compactSize);
    out.compactIds = ints.subspan(ref.ints, ref.compactIdCount);
    out.tokenKeys = ints.subspan(ref.ints + ref.compactIdCount, ref.tokenKeyCount);
    out.tokenSetKeys =
        ints.subspan(ref.ints + ref.compactIdCount + ref.tokenKeyCount, ref.tokenSetKeyCount);
    out.pairKeys = pairs.subspan(ref.pairs, ref.pairKeyCount);
    out.compactPairKeys = pairs.subspan(ref.pairs + ref.pairKeyCount, ref.compactPairKeyCount);
    return out;
}

void PackedTextPool::reserve(std::size_t chars, std::size_t ints, std::size_t pairs) {
    chars_.reserve(chars);
    ints_.reserve(ints);
    pairs_.reserve(pairs);
}

// The share of the query's tokens that occur inside some word of the text. For the tokens "trip"
// and "map" and the words "trips" and "2024", one of two is covered, giving 0.5.
double packedTokenCoverage(const PreparedText& query, const PackedText& text,
                           QueryScratch& scratch) {
    const std::size_t words = text.tokenSetKeys.size();
    if (query.tokens.empty() || words == 0) {
        return 0.0;
    }
    // A word equal to the token also contains it, so containment alone decides.
    std::size_t covered = 0;
    for (std::size_t q = 0; q < query.tokens.size(); ++q) {
        const std::string& token = query.tokens[q];
        // The row of this token in the grid. The answer for a word is kept there, so later entries
        // containing the same word skip the string search.
        signed char* holds = scratch.holds.data() + q * scratch.wordCount;
        for (std::size_t j = 0; j < words; ++j) {
            const int key = text.tokenSetKeys[j];
            signed char& known = holds[static_cast<std::size_t>(key)];
            if (known < 0) {
                known = scratch.words->wordText(key).find(token) != std::string_view::npos ? 1 : 0;
            }
            if (known == 1) {
                ++covered;
                // One containing word is enough; going on would count the token twice.
                break;
            }
        }
    }
    return static_cast<double>(covered) / static_cast<double>(query.tokens.size());
}

// Uses the packed path when the text has keys and a scratch is given; otherwise it searches the
// words directly, with the same result but no memory between calls.
double preparedTokenCoverage(const PreparedText& query, const PreparedText& text,
                             QueryScratch* scratch) {
    if (scratch != nullptr && text.keyed) {
        return packedTokenCoverage(query, packedView(text), *scratch);
    }
    if (query.tokens.empty() || text.tokenSet.empty()) {
        return 0.0;
    }
    std::size_t covered = 0;
    for (const std::string& token : query.tokens) {
        if (std::any_of(text.tokenSet.begin(), text.tokenSet.end(), [&token](const std::string& w) {
                return w.find(token) != std::string::npos;
            })) {
            ++covered;
        }
    }
    return static_cast<double>(covered) / static_cast<double>(query.tokens.size());
}

namespace {

// The blend of the shared similarity, and its bounds: the compact texts' distance is at least
// their length difference, so their similarity is at most the shorter length over the longer;
// a shared-pair share is likewise at most the smaller set over the larger. When a bound shows a
// figure cannot pass what is known already, it is not computed: most entries need no distance
// and no pair counting at all.
struct FuzzyParts {
    double words = 0;  // best similarity of the whole query to one word
    double coverage = 0;
};

template <typename CompactSimilarity, typename PairShare, typename CompactPairShare>
double blendFuzzy(const PreparedText& q, FuzzyParts parts, std::size_t compactIds,
                  std::size_t pairs, std::size_t compactPairs, CompactSimilarity compact,
                  PairShare g, CompactPairShare h) {
    // `a` is the larger of the best word similarity and the compact similarity. With 4 compact
    // characters against 20 the latter cannot pass 0.2, so a word similarity of 0.5 already
    // settles it without a distance.
    double a = parts.words;
    if (sizeBound(q.compactIds.size(), compactIds) + kMargin > a) {
        a = std::max(a, compact());
    }
    const double b = parts.coverage;
    // Puts the largest possible pair shares into the blend. With `a` = 0.8 and `b` = 0.5 it
    // reaches at most 0.28 + 0.15 + 0.35 = 0.78, below `a`, so the pairs need not be counted.
    const double blendBound = 0.35 * a + 0.3 * b + 0.2 * sizeBound(q.bigrams.size(), pairs) +
                              0.15 * sizeBound(q.compactBigrams.size(), compactPairs);
    if (blendBound + kMargin < a) {
        return std::clamp(a, 0.0, 1.0);
    }
    return std::clamp(std::max(a, 0.35 * a + 0.3 * b + 0.2 * g() + 0.15 * h()), 0.0, 1.0);
}

}  // namespace

// Goes from cheap tests to costly ones: containment gives 1, containment without spaces 0.97, and
// only then are words and pairs compared. Query and scratch must belong together, as the scratch
// holds that query's masks and marks. A negative `coverage` asks for it to be computed here.
double packedFuzzySimilarity(const PreparedText& q, const PackedText& c, QueryScratch& scratch,
                             double coverage) {
    if (q.text.empty() || c.text.empty()) {
        return 0.0;
    }
    if (c.text.find(q.text) != std::string_view::npos) {
        return 1.0;
    }
    // The query "note book" against "my notebook" fails the test above but matches here as
    // "notebook" within "mynotebook".
    if (!q.compact.empty() && c.compact.find(q.compact) != std::string_view::npos) {
        return 0.97;
    }
    // The whole query, spaces kept, against each word of the candidate.
    FuzzyParts parts;
    for (const int key : c.tokenKeys) {
        double& known = scratch.wordSimilarity[static_cast<std::size_t>(key)];
        // Computed on the first meeting with this word in the search and reused for later entries;
        // a real similarity is never negative, so -1 cannot be mistaken for one.
        if (known < 0) {
            known = similarity(q.wholeIds, scratch.words->wordIds(key), &scratch.wholeBits);
        }
        parts.words = std::max(parts.words, known);
    }
    parts.coverage = coverage >= 0 ? coverage : packedTokenCoverage(q, c, scratch);
    // The three figures are passed as functions so that the blend can skip those its bounds rule
    // out.
    return blendFuzzy(
        q, parts, c.compactIds.size(), c.pairKeys.size(), c.compactPairKeys.size(),
        [&] { return similarity(q.compactIds, c.compactIds, &scratch.compactBits); },
        [&] { return markedOverlap(q.bigrams.size(), scratch.queryPairs, c.pairKeys); },
        [&] {
            return markedOverlap(q.compactBigrams.size(), scratch.queryCompactPairs,
                                 c.compactPairKeys);
        });
}

// Same steps as the packed version, for texts without keys or calls without a scratch: words are
// compared anew each time and pairs are merged from their sorted lists.
double preparedFuzzySimilarity(const PreparedText& q, const PreparedText& c, QueryScratch* scratch,
                               double coverage) {
    if (scratch != nullptr && c.keyed) {
        return packedFuzzySimilarity(q, packedView(c), *scratch, coverage);
    }
    if (q.text.empty() || c.text.empty()) {
        return 0.0;
    }
    if (c.text.find(q.text) != std::string::npos) {
        return 1.0;
    }
    if (!q.compact.empty() && c.compact.find(q.compact) != std::string::npos) {
        return 0.97;
    }
    FuzzyParts parts;
    for (const auto& ids : c.tokenIds) {
        parts.words = std::max(parts.words, similarity(q.wholeIds, ids));
    }
    parts.coverage = coverage >= 0 ? coverage : preparedTokenCoverage(q, c, scratch);
    return blendFuzzy(
        q, parts, c.compactIds.size(), c.bigrams.size(), c.compactBigrams.size(),
        [&] {
            // The masks depend on the query alone, so a scratch helps here even when the candidate
            // has no keys.
            return similarity(q.compactIds, c.compactIds,
                              scratch != nullptr ? &scratch->compactBits : nullptr);
        },
        [&] { return overlap(q.bigrams, c.bigrams); },
        [&] { return overlap(q.compactBigrams, c.compactBigrams); });
}

}  // namespace kestrova::settings_files
