// User-perceived characters (extended grapheme clusters, ICU) of UTF-8 text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrova::search {

// The clusters of the text in order, each as its own UTF-8 string.
std::vector<std::string> graphemes(std::string_view text);

// Byte length of the first cluster (0 for the empty text).
std::size_t firstGraphemeSize(std::string_view text);

}  // namespace kestrova::search
