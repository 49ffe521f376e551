/*
 * Lays out the focused note with its neighbours on an inner ring and their neighbours on an outer
 * one. FocusBuilder::run() first picks members by mass, then orders them by their direction on the
 * map, sizes the rings to the area, and finally adds links and a fit scale. The picking has to
 * come before the ordering, since mass decides who gets the limited places. The finished
 * ConstellationFocus answers lookups through its index, compares shapes and supplies the counts
 * for the overflow sentence.
 */
#include "features/constellation_graph/logic/focus_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <tuple>

#include "features/constellation_graph/logic/star_rules.h"

namespace kestrova::constellation {

double massOfId(const notes::GraphSnapshot& snapshot, std::int64_t id) {
    const auto* n = snapshot.node(id);
    return n ? starMass(*n) : 0.0;
}

// Working state for one build. It holds references to the adjacency, the place lookup and the
// snapshot, so it must not outlive the arguments of build().
class FocusBuilder {
  public:
    FocusBuilder(const ConstellationSignals& adjacency, Size area, Point centre,
                 const PlaceLookup& placeOf, std::int64_t focusId,
                 const notes::GraphSnapshot& snapshot)
        : adj_(adjacency),
          area_(area),
          centre_(centre),
          placeOf_(placeOf),
          focusId_(focusId),
          snap_(snapshot) {}

    ConstellationFocus run();

  private:
    std::vector<std::int64_t> linked(std::int64_t id) const {
        const auto* list = adj_.neighboursOf(id);
        return list ? *list : std::vector<std::int64_t>{};
    }
    // Caches each mass, because the sort in byMass() asks for the same ids many times.
    double mass(std::int64_t id) {
        auto it = masses_.find(id);
        if (it == masses_.end()) {
            it = masses_.emplace(id, massOfId(snap_, id)).first;
        }
        return it->second;
    }
    // Heaviest first, with equal masses ordered by smaller id so that the choice of members does
    // not depend on link order.
    void byMass(std::vector<std::int64_t>& ids) {
        std::stable_sort(ids.begin(), ids.end(), [this](std::int64_t a, std::int64_t b) {
            const double ma = mass(a);
            const double mb = mass(b);
            return ma != mb ? ma > mb : a < b;
        });
    }
    // Direction from the centre to the note's place on the map. There is none without a place, or
    // when the place is less than 1 from the centre, where the angle would mean little.
    std::optional<double> desiredAngle(std::int64_t id) const {
        const auto p = placeOf_ ? placeOf_(id) : std::nullopt;
        if (!p || distance(*p, centre_) < 1) {
            return std::nullopt;
        }
        return std::atan2(p->y - centre_.y, p->x - centre_.x);
    }

    const ConstellationSignals& adj_;
    Size area_;
    Point centre_;
    const PlaceLookup& placeOf_;
    std::int64_t focusId_;
    const notes::GraphSnapshot& snap_;
    std::unordered_map<std::int64_t, double> masses_;
};

ConstellationFocus FocusBuilder::run() {
    constexpr double kTwoPi = 2 * std::numbers::pi;
    ConstellationFocus f;
    f.focusId = focusId_;
    f.centre = centre_;

    std::vector<std::int64_t> neighbours;
    for (std::int64_t id : linked(focusId_)) {
        if (id != focusId_ && snap_.node(id)) {
            neighbours.push_back(id);
        }
    }
    // Counted before the cut to kInnerMax, so the count still includes the neighbours that get no
    // place.
    f.neighbourCount = static_cast<int>(neighbours.size());
    byMass(neighbours);
    const std::set<std::int64_t> neighbourSet(neighbours.begin(), neighbours.end());
    std::vector<std::int64_t> inner(
        neighbours.begin(),
        neighbours.begin() + static_cast<std::ptrdiff_t>(
                                 std::min(neighbours.size(), ConstellationFocus::kInnerMax)));

    std::set<std::int64_t> further;
    // Goes through all neighbours, not just the inner ones, so furtherCount also covers notes
    // reachable only through a hidden neighbour. The set counts a note reached by several paths
    // once.
    for (std::int64_t n : neighbours) {
        for (std::int64_t m : linked(n)) {
            if (m != focusId_ && snap_.node(m) && !neighbourSet.count(m)) {
                further.insert(m);
            }
        }
    }
    f.furtherCount = static_cast<int>(further.size());

    // Outer candidates, claimed by the heaviest inner member that lists them.
    std::set<std::int64_t> claimed;
    std::unordered_map<std::int64_t, std::vector<std::int64_t>> candidates;
    // inner is still in mass order here, which is what makes the heaviest member claim first.
    // Testing against neighbourSet rather than inner keeps a hidden direct neighbour from turning
    // up on the outer ring.
    for (std::int64_t m : inner) {
        auto& list = candidates[m];
        for (std::int64_t c : linked(m)) {
            if (c != focusId_ && !neighbourSet.count(c) && snap_.node(c) &&
                claimed.insert(c).second) {
                list.push_back(c);
            }
        }
        byMass(list);
    }
    std::unordered_map<std::int64_t, std::vector<std::int64_t>> kept;
    std::size_t taken = 0;
    // Hands out outer places in rounds, one per inner member, so that one well-linked member
    // cannot use them all. Lists of 3 and 1 candidates are taken as first, second, first, first. A
    // round that takes nothing means the lists are used up.
    for (std::size_t pass = 0; taken < ConstellationFocus::kOuterMax; ++pass) {
        std::size_t thisPass = 0;
        for (std::int64_t m : inner) {
            if (taken >= ConstellationFocus::kOuterMax) {
                break;
            }
            const auto& list = candidates[m];
            if (pass < list.size()) {
                kept[m].push_back(list[pass]);
                ++taken;
                ++thisPass;
            }
        }
        if (thisPass == 0) {
            break;
        }
    }

    std::unordered_map<std::int64_t, std::optional<double>> desired;
    for (std::int64_t m : inner) {
        desired[m] = desiredAngle(m);
    }
    // Puts inner members in the order of their directions on the map, so the ring keeps the map's
    // arrangement. Members without a direction come last, by id.
    std::stable_sort(inner.begin(), inner.end(), [&](std::int64_t a, std::int64_t b) {
        const auto& da = desired[a];
        const auto& db = desired[b];
        if (da && db) {
            return *da != *db ? *da < *db : a < b;
        }
        if (da || db) {
            return static_cast<bool>(da);
        }
        return a < b;
    });

    // A member with more outer notes gets a wider sector: none weighs 1, two weigh 2.1.
    auto weightOf = [&](std::int64_t m) { return 1 + 0.55 * static_cast<double>(kept[m].size()); };
    double total = 0;
    for (std::int64_t m : inner) {
        total += weightOf(m);
    }
    std::vector<double> base;
    double before = 0;
    for (std::int64_t m : inner) {
        // The middle of each member's sector. Weights 1 and 2.1 total 3.1, so the middles lie at
        // 0.5 / 3.1 and 2.05 / 3.1 of a turn, about 1.01 and 4.16 radians.
        base.push_back((weightOf(m) / 2 + before) / total * kTwoPi);
        before += weightOf(m);
    }
    double S = 0;
    double C = 0;
    // Finds the one rotation that brings the sectors closest to the wanted directions by adding
    // unit vectors. Averaging the angles themselves fails at the wrap: offsets 3.1 and -3.1 would
    // average to 0, while the vectors point to pi.
    for (std::size_t k = 0; k < inner.size(); ++k) {
        if (const auto& d = desired[inner[k]]) {
            S += std::sin(*d - base[k]);
            C += std::cos(*d - base[k]);
        }
    }
    const double rotation = (S == 0 && C == 0) ? -std::numbers::pi / 2 : std::atan2(S, C);

    const double w = area_.width;
    const double h = area_.height;
    const double s = std::clamp(std::min(w, h) / 620, 0.72, 1.35);
    // Stretches the rings to the shape of the area: at() multiplies x by F and divides y by F. An
    // area of 800 by 620 gives s = 1 and F of about 1.14.
    const double F = std::clamp(std::sqrt(w / std::max(h, 1.0)), 0.82, 1.22);
    const double n = static_cast<double>(inner.size());
    // Leaves 62 * s of circumference per member once the ring is full. At s = 1, 13 members would
    // need only 128, so 132 holds, while 14 would need 138.
    const double r1 = std::max(132 * s, n * 62 * s / kTwoPi);
    std::vector<double> spans;
    double needed = 0;
    for (std::int64_t m : inner) {
        // Uses 82 percent of the sector so that neighbouring fans keep a gap. The cap matters when
        // few members share the circle: a lone one would otherwise spread its fan over 5.15
        // radians.
        const double span = std::min(weightOf(m) / total * kTwoPi * 0.82, 2.4504422698000385);
        spans.push_back(span);
        const auto k = static_cast<double>(kept[m].size());
        if (k >= 2) {
            needed = std::max(needed, k * 44 * s / span);
        }
    }
    // Far enough out for the most crowded fan, within limits measured from r1. Five outer notes on
    // a span of 1 at s = 1 ask for 220, which the lower limit raises to at least 250.
    const double r2 = std::clamp(needed, r1 + 118 * s, r1 + 306.8 * s);
    auto at = [&](double theta, double rho) {
        return Point{centre_.x + std::cos(theta) * rho * F, centre_.y + std::sin(theta) * rho / F};
    };

    f.members.push_back({focusId_, 0, centre_, 0, std::nullopt});
    std::vector<double> angles;
    for (std::size_t k = 0; k < inner.size(); ++k) {
        const double a = base[k] + rotation;
        angles.push_back(a);
        f.members.push_back({inner[k], 1, at(a, r1), a, std::nullopt});
    }
    for (std::size_t k = 0; k < inner.size(); ++k) {
        auto outs = kept[inner[k]];
        if (outs.empty()) {
            continue;
        }
        const double parentAngle = angles[k];
        std::unordered_map<std::int64_t, double> want;
        for (std::int64_t o : outs) {
            // An outer note without a direction of its own takes its parent's, so it sorts as if
            // it lay straight behind the parent.
            want[o] = desiredAngle(o).value_or(parentAngle);
        }
        std::stable_sort(outs.begin(), outs.end(), [&](std::int64_t a, std::int64_t b) {
            return want[a] != want[b] ? want[a] < want[b] : a < b;
        });
        const auto count = static_cast<double>(outs.size());
        for (std::size_t m = 0; m < outs.size(); ++m) {
            // Each note sits in the middle of an equal share of the span: two notes on a span of 1
            // land 0.25 either side of the parent's angle.
            const double a = outs.size() == 1
                                 ? parentAngle
                                 : parentAngle - spans[k] / 2 +
                                       (static_cast<double>(m) + 0.5) * spans[k] / count;
            double rho = r2;
            // True only where the upper limit on r2 left the fan too little arc. Every second note
            // then moves outward, so neighbours in the fan are staggered.
            if (m % 2 == 1 && r2 < count * 44 * s / spans[k]) {
                rho += 59 * s;
            }
            f.members.push_back({outs[m], 2, at(a, rho), a, inner[k]});
        }
    }
    // Has to wait until members is complete, and has to come before the link code below, which
    // looks members up by id.
    for (std::size_t i = 0; i < f.members.size(); ++i) {
        f.index_[f.members[i].id] = i;
    }

    std::set<std::pair<std::int64_t, std::int64_t>> pairs;
    auto pairOf = [](std::int64_t a, std::int64_t b) {
        return std::make_pair(std::min(a, b), std::max(a, b));
    };
    // The links that form the rings are recorded in pairs first, so that the pass over the
    // snapshot's edges does not add them again as cross links.
    for (std::int64_t m : inner) {
        f.links.push_back({focusId_, m, 1});
        pairs.insert(pairOf(focusId_, m));
    }
    std::vector<FocusLink> branches;
    for (const auto& m : f.members) {
        if (m.ring == 2) {
            branches.push_back({*m.parentId, m.id, 2});
            pairs.insert(pairOf(*m.parentId, m.id));
        }
    }
    std::stable_sort(branches.begin(), branches.end(),
                     [&f](const FocusLink& a, const FocusLink& b) {
                         return f.member(a.toId)->angle < f.member(b.toId)->angle;
                     });
    f.links.insert(f.links.end(), branches.begin(), branches.end());
    std::vector<FocusLink> cross;
    for (const auto& e : snap_.edges) {
        if (e.from == e.to || !f.member(e.from) || !f.member(e.to)) {
            continue;
        }
        // Also drops repeats among the edges themselves: 4 to 9 and 9 to 4 share the pair (4, 9),
        // and the first one wins.
        if (!pairs.insert(pairOf(e.from, e.to)).second) {
            continue;
        }
        cross.push_back({e.from, e.to, 0});
    }
    std::stable_sort(cross.begin(), cross.end(), [&](const FocusLink& a, const FocusLink& b) {
        return pairOf(a.fromId, a.toId) < pairOf(b.fromId, b.toId);
    });
    f.links.insert(f.links.end(), cross.begin(), cross.end());

    double P = 0;
    double Q = 0;
    for (const auto& m : f.members) {
        P = std::max(P, std::abs(m.position.x - centre_.x));
        Q = std::max(Q, std::abs(m.position.y - centre_.y));
    }
    // Scales the farthest member to fit half the area less a margin. At 800 by 620 with P = 500
    // and Q = 200, the smaller ratio is 366 / 500, so 0.732. With the focus alone, P and Q are 0
    // and fitScale keeps its default. The floor of 0.2 also catches areas smaller than the
    // margins, where the ratio turns negative.
    if (P >= 1 || Q >= 1) {
        f.fitScale = std::clamp(
            std::min((w / 2 - 34) / std::max(P, 1.0), (h / 2 - 26) / std::max(Q, 1.0)), 0.2, 1.4);
    }
    return f;
}

ConstellationFocus ConstellationFocus::build(const ConstellationSignals& adjacency, Size area,
                                             Point centre, const PlaceLookup& placeOf,
                                             std::int64_t focusId,
                                             const notes::GraphSnapshot& snapshot) {
    return FocusBuilder(adjacency, area, centre, placeOf, focusId, snapshot).run();
}

const FocusMember* ConstellationFocus::member(std::int64_t id) const {
    auto it = index_.find(id);
    return it == index_.end() ? nullptr : &members[it->second];
}

int ConstellationFocus::innerShown() const {
    return static_cast<int>(
        std::count_if(members.begin(), members.end(), [](const auto& m) { return m.ring == 1; }));
}

int ConstellationFocus::outerShown() const {
    return static_cast<int>(
        std::count_if(members.begin(), members.end(), [](const auto& m) { return m.ring == 2; }));
}

// Collects the other end of each drawn link in either direction, then orders inner rings first and
// by angle within a ring. The fallback ring 9 puts an id without a member last.
std::vector<std::int64_t> ConstellationFocus::linkedMembers(std::int64_t id) const {
    std::vector<std::int64_t> out;
    for (const auto& l : links) {
        if (l.fromId == id) {
            out.push_back(l.toId);
        } else if (l.toId == id) {
            out.push_back(l.fromId);
        }
    }
    std::stable_sort(out.begin(), out.end(), [this](std::int64_t a, std::int64_t b) {
        const auto* ma = member(a);
        const auto* mb = member(b);
        const int ra = ma ? ma->ring : 9;
        const int rb = mb ? mb->ring : 9;
        if (ra != rb) {
            return ra < rb;
        }
        return (ma ? ma->angle : 0.0) < (mb ? mb->angle : 0.0);
    });
    return out;
}

// Compares who is shown, on which ring, under which parent and with which links. Positions,
// angles, counts and the fit scale are left out, so a layout that only moved or was resized still
// has the same shape.
bool ConstellationFocus::sameShape(const ConstellationFocus& o) const {
    if (focusId != o.focusId || members.size() != o.members.size() ||
        links.size() != o.links.size()) {
        return false;
    }
    for (const auto& m : members) {
        const auto* other = o.member(m.id);
        if (!other || other->ring != m.ring || other->parentId != m.parentId) {
            return false;
        }
    }
    std::set<std::tuple<std::int64_t, std::int64_t, int>> mine;
    for (const auto& l : links) {
        mine.insert({std::min(l.fromId, l.toId), std::max(l.fromId, l.toId), l.ring});
    }
    // Checking one direction is enough, because build() lists each pair once and the link counts
    // were found equal above.
    for (const auto& l : o.links) {
        if (!mine.count({std::min(l.fromId, l.toId), std::max(l.fromId, l.toId), l.ring})) {
            return false;
        }
    }
    return true;
}

// Names just the rings that hide something, for example "3 more links and 5 further out", and
// gives nothing when both are fully shown.
std::optional<std::string> overflowSentence(const ConstellationFocus& f) {
    if (!f.hasHidden()) {
        return std::nullopt;
    }
    std::vector<std::string> parts;
    if (f.neighbourCount > f.innerShown()) {
        parts.push_back(std::to_string(f.innerHidden()) + " more " +
                        (f.innerHidden() == 1 ? "link" : "links"));
    }
    if (f.furtherCount > f.outerShown()) {
        parts.push_back(std::to_string(f.outerHidden()) + " further out");
    }
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        out += (i ? " and " : "") + parts[i];
    }
    return out + " — more than this ring holds.";
}

}  // namespace kestrova::constellation
