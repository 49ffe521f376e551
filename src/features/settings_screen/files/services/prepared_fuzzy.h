// The shared fuzzy title similarity with its candidate side prepared once: normalised text,
// compact form, tokens, grapheme ids and bigrams are computed when the file list loads, not on
// every keystroke, and edit distances run over integer ids. Gives exactly what
// retrieval::fuzzyTitleSimilarity and retrieval::queryTokenCoverage give.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrova::settings_files {

// Numbers user-perceived characters, so edit distances compare integers, and the words of the
// prepared entries, so a search can keep what it learnt about a word in a flat table.
class GraphemeIds {
  public:
    std::vector<int> of(std::string_view text);
    // A word's key; the word and its character ids are kept once under it, all words in one
    // pool each, so a search that meets thousands of words reads them from a few pages.
    int wordKey(const std::string& word, const std::vector<int>& wordIds);
    std::size_t wordCount() const { return wordSlices_.size(); }
    std::string_view wordText(int key) const;
    std::span<const int> wordIds(int key) const;
    // Character pairs numbered densely, so a search marks the query's pairs in a flat table.
    std::uint32_t pairKey(std::uint64_t pair);
    // The key of a pair some entry has, without numbering a new one.
    bool findPair(std::uint64_t pair, std::uint32_t& key) const;
    std::size_t pairCount() const { return pairs_.size(); }

  private:
    struct WordSlice {
        std::uint32_t text = 0;
        std::uint32_t textSize = 0;
        std::uint32_t ids = 0;
        std::uint32_t idCount = 0;
    };
    std::unordered_map<std::string, int> ids_;
    std::unordered_map<std::string, int> words_;
    std::string wordChars_;
    std::vector<int> wordIdPool_;
    std::vector<WordSlice> wordSlices_;
    std::unordered_map<std::uint64_t, std::uint32_t> pairs_;
};

struct PreparedText {
    std::string text;  // trimmed, lower case
    std::vector<int> wholeIds;
    std::string compact;  // without white space
    std::vector<int> compactIds;
    std::vector<std::string> tokens;
    std::vector<std::vector<int>> tokenIds;
    std::vector<int> tokenKeys;         // GraphemeIds::wordKey of each token (entries only)
    std::vector<std::string> tokenSet;  // sorted, unique
    std::vector<int> tokenSetKeys;
    // Character pairs as sorted, unique (first id, second id) keys; a single character is its
    // own key.
    std::vector<std::uint64_t> bigrams;
    std::vector<std::uint64_t> compactBigrams;
    // The same pairs as GraphemeIds::pairKey (entries only).
    std::vector<std::uint32_t> pairKeys;
    std::vector<std::uint32_t> compactPairKeys;
    bool keyed = false;  // words and pairs numbered
};

// `keyWords`: number the words (the entries' side); a query's words are not kept.
PreparedText prepareText(std::string_view text, GraphemeIds& ids, bool keyWords = true);

// What a search reads of a keyed entry text: views into a PreparedText or into a pool.
struct PackedText {
    std::string_view text;
    std::string_view compact;
    std::span<const int> compactIds;
    std::span<const int> tokenKeys;
    std::span<const int> tokenSetKeys;
    std::span<const std::uint32_t> pairKeys;
    std::span<const std::uint32_t> compactPairKeys;
};

PackedText packedView(const PreparedText& keyed);

// Many entries' packed texts in three flat pools, each entry's pieces right after the one
// before: a keystroke walks thousands of entries in order, and pieces scattered over the heap
// left it waiting on memory rather than computing.
class PackedTextPool {
  public:
    struct Ref {
        std::uint32_t text = 0;
        std::uint32_t textSize = 0;
        std::uint32_t compactSize = 0;  // the compact text follows the text
        std::uint32_t ints = 0;         // compact ids, then token keys, then token-set keys
        std::uint32_t compactIdCount = 0;
        std::uint32_t tokenKeyCount = 0;
        std::uint32_t tokenSetKeyCount = 0;
        std::uint32_t pairs = 0;  // pair keys, then compact pair keys
        std::uint32_t pairKeyCount = 0;
        std::uint32_t compactPairKeyCount = 0;
    };
    struct TextRef {
        std::uint32_t at = 0;
        std::uint32_t size = 0;
    };

    Ref add(const PreparedText& keyed);
    TextRef addText(std::string_view text);
    PackedText view(const Ref& ref) const;
    std::string_view text(const TextRef& ref) const {
        return std::string_view(chars_).substr(ref.at, ref.size);
    }
    void reserve(std::size_t chars, std::size_t ints, std::size_t pairs);

  private:
    std::string chars_;
    std::vector<int> ints_;
    std::vector<std::uint32_t> pairs_;
};

// What one search learns as it scores: the query's characters as bit masks (edit distances run
// bit-parallel), each entry word's edit similarity to the query and which query words it
// contains. Entries repeat their words (types, extensions, folder names), so most are looked
// up, not computed. Made once per keystroke for the query it was made with.
class QueryScratch {
  public:
    QueryScratch(const PreparedText& query, const GraphemeIds& ids);

  private:
    friend double packedTokenCoverage(const PreparedText&, const PackedText&, QueryScratch&);
    friend double packedFuzzySimilarity(const PreparedText&, const PackedText&, QueryScratch&,
                                        double);
    friend double preparedFuzzySimilarity(const PreparedText&, const PreparedText&, QueryScratch*,
                                          double);
    std::vector<std::uint64_t> wholeBits;  // by character id
    std::vector<std::uint64_t> compactBits;
    std::vector<unsigned char> queryPairs;  // by pair key: 1 when the query has that pair
    std::vector<unsigned char> queryCompactPairs;
    std::vector<double> wordSimilarity;  // by word key; below 0: not yet known
    std::vector<signed char> holds;      // [query token * words + word key]; -1: not yet known
    std::size_t wordCount = 0;
    const GraphemeIds* words = nullptr;
};

// Without a scratch; with one, a keyed text is scored through its packed view.
double preparedTokenCoverage(const PreparedText& query, const PreparedText& text,
                             QueryScratch* scratch = nullptr);
// `coverage`: preparedTokenCoverage of the same two texts when the caller has it already.
double preparedFuzzySimilarity(const PreparedText& query, const PreparedText& text,
                               QueryScratch* scratch = nullptr, double coverage = -1);

double packedTokenCoverage(const PreparedText& query, const PackedText& text,
                           QueryScratch& scratch);
double packedFuzzySimilarity(const PreparedText& query, const PackedText& text,
                             QueryScratch& scratch, double coverage = -1);

}  // namespace kestrova::settings_files
