// The shared fuzzy title similarity with its candidate side prepared once: normalised text,
// compact form, tokens, grapheme ids and bigrams are computed when the file list loads, not on
// every keystroke, and edit distances run over integer ids. Gives exactly what
// retrieval::fuzzyTitleSimilarity and retrieval::queryTokenCoverage give.
#pragma once

#include <cstdint>
#include <set>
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
    // A word's key; the word and its character ids are kept once under it.
    int wordKey(const std::string& word, const std::vector<int>& wordIds);
    std::size_t wordCount() const { return words_.size(); }
    const std::string& wordText(int key) const { return wordTexts_[static_cast<std::size_t>(key)]; }
    const std::vector<int>& wordIds(int key) const {
        return wordIdLists_[static_cast<std::size_t>(key)];
    }
    // Character pairs numbered densely, so a search marks the query's pairs in a flat table.
    std::uint32_t pairKey(std::uint64_t pair);
    // The key of a pair some entry has, without numbering a new one.
    bool findPair(std::uint64_t pair, std::uint32_t& key) const;
    std::size_t pairCount() const { return pairs_.size(); }

  private:
    std::unordered_map<std::string, int> ids_;
    std::unordered_map<std::string, int> words_;
    std::vector<std::string> wordTexts_;
    std::vector<std::vector<int>> wordIdLists_;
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

// Only what a search with a QueryScratch reads of a keyed entry, each piece copied right after
// the one before: a keystroke walks thousands of entries, and pieces scattered over the heap
// left it waiting on memory rather than computing. Words are read from the GraphemeIds by key.
// Without a scratch the result is not usable.
PreparedText searchCopy(const PreparedText& entry);

// What one search learns as it scores: the query's characters as bit masks (edit distances run
// bit-parallel), each entry word's edit similarity to the query and which query words it
// contains. Entries repeat their words (types, extensions, folder names), so most are looked
// up, not computed. Made once per keystroke for the query it was made with.
class QueryScratch {
  public:
    QueryScratch(const PreparedText& query, const GraphemeIds& ids);

  private:
    friend double preparedTokenCoverage(const PreparedText&, const PreparedText&, QueryScratch*);
    friend double preparedFuzzySimilarity(const PreparedText&, const PreparedText&, QueryScratch*,
                                          double);
    std::vector<std::uint64_t> wholeBits;  // by character id
    std::vector<std::uint64_t> compactBits;
    std::vector<unsigned char> queryPairs;  // by pair key: 1 when the query has that pair
    std::vector<unsigned char> queryCompactPairs;
    std::vector<double> wordSimilarity;           // by word key; below 0: not yet known
    std::vector<std::vector<signed char>> holds;  // [query token][word key]; -1: not yet known
    const GraphemeIds* words = nullptr;
};

double preparedTokenCoverage(const PreparedText& query, const PreparedText& text,
                             QueryScratch* scratch = nullptr);
// `coverage`: preparedTokenCoverage of the same two texts when the caller has it already.
double preparedFuzzySimilarity(const PreparedText& query, const PreparedText& text,
                               QueryScratch* scratch = nullptr, double coverage = -1);

}  // namespace kestrova::settings_files
