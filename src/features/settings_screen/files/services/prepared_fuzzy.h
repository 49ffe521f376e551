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

// Numbers user-perceived characters, so edit distances compare integers.
class GraphemeIds {
  public:
    std::vector<int> of(std::string_view text);

  private:
    std::unordered_map<std::string, int> ids_;
};

struct PreparedText {
    std::string text;  // trimmed, lower case
    std::vector<int> wholeIds;
    std::string compact;  // without white space
    std::vector<int> compactIds;
    std::vector<std::string> tokens;
    std::vector<std::vector<int>> tokenIds;
    std::vector<std::string> tokenSet;  // sorted, unique
    // Character pairs as sorted, unique (first id, second id) keys; a single character is its
    // own key.
    std::vector<std::uint64_t> bigrams;
    std::vector<std::uint64_t> compactBigrams;
};

PreparedText prepareText(std::string_view text, GraphemeIds& ids);

double preparedTokenCoverage(const PreparedText& query, const PreparedText& text);
// Edit similarities of the query against words already seen in this search: file lists repeat
// their words (types, extensions, folder names), so most are looked up, not computed.
using WordSimilarityMemo = std::unordered_map<std::string, double>;

double preparedFuzzySimilarity(const PreparedText& query, const PreparedText& text,
                               WordSimilarityMemo* memo = nullptr);

}  // namespace kestrova::settings_files
