// A small least-recently-used store of laid-out texts, so painters do not lay text out again
// every frame. Keys are strings built by the caller; values are owned (released on eviction).
#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>

namespace kestrova::constellation {

template <typename Value>
class ConstellationTextCache {
  public:
    explicit ConstellationTextCache(std::size_t capacity) : capacity_(capacity) {}

    const Value& get(const std::string& key, const std::function<Value()>& build) {
        auto it = index_.find(key);
        if (it != index_.end()) {
            entries_.splice(entries_.end(), entries_, it->second);
            return it->second->second;
        }
        entries_.emplace_back(key, build());
        index_[key] = std::prev(entries_.end());
        if (entries_.size() > capacity_) {
            index_.erase(entries_.front().first);
            entries_.pop_front();
        }
        return entries_.back().second;
    }
    bool contains(const std::string& key) const { return index_.count(key) > 0; }
    std::size_t size() const { return entries_.size(); }
    void clear() {
        index_.clear();
        entries_.clear();
    }

  private:
    std::size_t capacity_;
    std::list<std::pair<std::string, Value>> entries_;
    std::unordered_map<std::string, typename std::list<std::pair<std::string, Value>>::iterator>
        index_;
};

}  // namespace kestrova::constellation
