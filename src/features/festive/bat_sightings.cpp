#include "features/festive/bat_sightings.h"

#include <vector>

namespace kestrova::festive {

BatSightings& BatSightings::instance() {
    // Never destroyed: layers may let go of it while the process's statics are going.
    static auto* sightings = new BatSightings;
    return *sightings;
}

int BatSightings::addListener(std::function<void()> listener) {
    listeners_.emplace(++nextId_, std::move(listener));
    return nextId_;
}

void BatSightings::removeListener(int id) {
    listeners_.erase(id);
}

void BatSightings::notifyListeners() {
    // A listener may remove itself (or another) while being told.
    std::vector<int> ids;
    for (const auto& [id, fn] : listeners_) {
        ids.push_back(id);
    }
    for (int id : ids) {
        if (auto it = listeners_.find(id); it != listeners_.end()) {
            auto fn = it->second;
            fn();
        }
    }
}

}  // namespace kestrova::festive
