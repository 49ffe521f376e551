// The span lists of recently highlighted code, most recent last, at most `capacity` entries:
// rebuilding an unchanged code block does not parse again.
#pragma once

#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "features/thought_editor/code/logic/code_syntax.h"

namespace kestrova::thought_editor::code {

class CodeSpanCache {
  public:
    explicit CodeSpanCache(std::size_t capacity = 64) : capacity_(capacity) {}

    // Language, NUL, the text's length in decimal, NUL, a hash of the whole text.
    static std::string keyFor(std::string_view language, std::string_view text);

    // A hit becomes the most recent entry.
    std::optional<std::vector<HighlightSpan>> find(const std::string& key);
    // Stores (or refreshes) an entry; past the capacity the least recent one goes.
    void store(const std::string& key, std::vector<HighlightSpan> spans);

    std::size_t size() const { return order_.size(); }
    bool contains(const std::string& key) const { return index_.contains(key); }

  private:
    using Entry = std::pair<std::string, std::vector<HighlightSpan>>;
    std::size_t capacity_;
    std::list<Entry> order_;  // least recent first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

}  // namespace kestrova::thought_editor::code
