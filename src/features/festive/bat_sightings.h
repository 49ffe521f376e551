// Where a bat is on screen right now, for the other companions (the cat looks up at it). The bat
// layers write the position on every frame of a flight without telling anyone, and notify once
// when a flight or visit begins; a listener reads the position when it needs it. One object for
// the whole process, as the companions on every layer share it.
#pragma once

#include <functional>
#include <map>
#include <optional>

namespace kestrova::festive {

struct SightedPoint {
    double x = 0, y = 0;
    friend bool operator==(const SightedPoint&, const SightedPoint&) = default;
};

class BatSightings {
  public:
    // The process-wide object (main thread only).
    static BatSightings& instance();

    std::optional<SightedPoint> position;

    int addListener(std::function<void()> listener);
    void removeListener(int id);
    void notifyListeners();

  private:
    std::map<int, std::function<void()>> listeners_;
    int nextId_ = 0;
};

}  // namespace kestrova::festive
