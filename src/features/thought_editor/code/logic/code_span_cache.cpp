/*
 * Keeps a list in order of use and an index of iterators into it, which find and store update
 * together.
 */
#include "features/thought_editor/code/logic/code_span_cache.h"

#include <fmt/format.h>

#include <functional>

namespace kestrova::thought_editor::code {

// For "go" and the 6-byte text "x := 1" the key is "go", NUL, "6", NUL and 16 hex digits.
std::string CodeSpanCache::keyFor(std::string_view language, std::string_view text) {
    std::string key(language);
    key.push_back('\0');
    key += std::to_string(text.size());
    key.push_back('\0');
    key += fmt::format("{:016x}", std::hash<std::string_view>{}(text));
    return key;
}

std::optional<std::vector<HighlightSpan>> CodeSpanCache::find(const std::string& key) {
    auto it = index_.find(key);
    if (it == index_.end())
        return std::nullopt;
    // Splicing moves the node without invalidating the iterator held in the index.
    order_.splice(order_.end(), order_, it->second);
    return it->second->second;
}

void CodeSpanCache::store(const std::string& key, std::vector<HighlightSpan> spans) {
    if (auto it = index_.find(key); it != index_.end()) {
        it->second->second = std::move(spans);
        order_.splice(order_.end(), order_, it->second);
        return;
    }
    order_.emplace_back(key, std::move(spans));
    index_.emplace(key, std::prev(order_.end()));
    while (order_.size() > capacity_) {
        // The index entry goes first, because its key is read from the list node.
        index_.erase(order_.front().first);
        order_.pop_front();
    }
}

}  // namespace kestrova::thought_editor::code
