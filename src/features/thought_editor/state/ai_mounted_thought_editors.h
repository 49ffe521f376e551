// AiMountedThoughtEditors: how many editor states are bound to each note, so AI edits treat a
// note with a count as open in an editor. Main thread only.
#pragma once

#include <cstdint>
#include <map>

namespace kestrova::thought_editor {

class AiMountedThoughtEditors {
  public:
    void add(std::int64_t id) { ++counts_[id]; }
    void remove(std::int64_t id) {
        const auto it = counts_.find(id);
        if (it == counts_.end()) {
            return;
        }
        if (it->second < 2) {
            counts_.erase(it);
        } else {
            --it->second;
        }
    }
    int count(std::int64_t id) const {
        const auto it = counts_.find(id);
        return it == counts_.end() ? 0 : it->second;
    }

  private:
    std::map<std::int64_t, int> counts_;
};

}  // namespace kestrova::thought_editor
