// Focus mode's arrangement: one note at the centre, its linked notes on an inner ring, theirs on
// an outer ring, and every real link between shown notes. An immutable value.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "features/constellation_graph/logic/constellation_signals.h"
#include "features/constellation_graph/logic/geometry.h"
#include "notes/logic/notes_graph.h"

namespace kestrova::constellation {

struct FocusMember {
    std::int64_t id = 0;
    int ring = 0;
    Point position;
    double angle = 0;
    std::optional<std::int64_t> parentId;
};

struct FocusLink {
    std::int64_t fromId = 0;
    std::int64_t toId = 0;
    int ring = 0;  // 1 spoke, 2 branch, 0 cross link
};

using PlaceLookup = std::function<std::optional<Point>(std::int64_t)>;

class ConstellationFocus {
  public:
    static constexpr std::size_t kInnerMax = 20;
    static constexpr std::size_t kOuterMax = 40;

    static ConstellationFocus build(const ConstellationSignals& adjacency, Size area, Point centre,
                                    const PlaceLookup& placeOf, std::int64_t focusId,
                                    const notes::GraphSnapshot& snapshot);

    std::int64_t focusId = 0;
    Point centre;
    std::vector<FocusMember> members;  // centre, inner ring by angle, outer ring parent by parent
    std::vector<FocusLink> links;      // spokes, branches, cross links
    int neighbourCount = 0;
    int furtherCount = 0;
    double fitScale = 1;

    const FocusMember* member(std::int64_t id) const;
    int innerShown() const;
    int outerShown() const;
    int innerHidden() const { return std::max(0, neighbourCount - innerShown()); }
    int outerHidden() const { return std::max(0, furtherCount - outerShown()); }
    bool hasHidden() const { return innerHidden() >= 1 || outerHidden() > 0; }
    std::vector<std::int64_t> linkedMembers(std::int64_t id) const;
    bool sameShape(const ConstellationFocus& other) const;

  private:
    std::unordered_map<std::int64_t, std::size_t> index_;
    friend class FocusBuilder;
};

// "3 more links and 2 further out — more than this ring holds.", or none when nothing is hidden.
std::optional<std::string> overflowSentence(const ConstellationFocus& focus);

// The mass by which notes are chosen and ordered (0 for a note the snapshot lacks).
double massOfId(const notes::GraphSnapshot& snapshot, std::int64_t id);

}  // namespace kestrova::constellation
