/*
 * Turns the snapshot's edges into undirected neighbour lists and walks them breadth first. The
 * lists sit in order_ by first appearance, while index_ maps a note id to its position there, so
 * lookups are quick and the link order survives.
 */
#include "features/constellation_graph/logic/constellation_signals.h"

#include <algorithm>
#include <deque>
#include <set>
#include <unordered_map>

namespace kestrova::constellation {

ConstellationSignals::ConstellationSignals(const notes::GraphSnapshot& snapshot) {
    auto add = [this](std::int64_t a, std::int64_t b) {
        auto it = index_.find(a);
        if (it == index_.end()) {
            it = index_.emplace(a, order_.size()).first;
            order_.push_back({a, {}});
        }
        auto& list = order_[it->second].second;
        if (std::find(list.begin(), list.end(), b) == list.end()) {
            list.push_back(b);
        }
    };
    // Self links and links with an unknown end are dropped. Each other link is entered from both
    // ends, and add() ignores repeats, so 1 to 2 and 2 to 1 make one neighbour pair.
    for (const auto& e : snapshot.edges) {
        if (e.from == e.to || !snapshot.node(e.from) || !snapshot.node(e.to)) {
            continue;
        }
        add(e.from, e.to);
        add(e.to, e.from);
    }
}

const std::vector<std::int64_t>* ConstellationSignals::neighboursOf(std::int64_t id) const {
    auto it = index_.find(id);
    return it == index_.end() ? nullptr : &order_[it->second].second;
}

HopList ConstellationSignals::hopsFrom(std::int64_t start, int maxHops) const {
    HopList result;
    std::deque<std::int64_t> queue{start};
    std::unordered_map<std::int64_t, int> depth{{start, 0}};
    std::set<std::pair<std::int64_t, std::int64_t>> seen;
    while (!queue.empty()) {
        const std::int64_t n = queue.front();
        queue.pop_front();
        const int h = depth[n] + 1;
        if (h > maxHops) {
            continue;
        }
        const auto* list = neighboursOf(n);
        if (!list) {
            continue;
        }
        // In a triangle 1, 2, 3 started at 1, the hops are 1-2 and 1-3 at hop 1, then 2-3 at hop
        // 2; the ordered pair in seen stops 3 from reporting 3-2 again.
        for (std::int64_t m : *list) {
            if (!seen.insert({std::min(n, m), std::max(n, m)}).second) {
                continue;
            }
            result.push_back({n, m, h});
            if (depth.emplace(m, h).second) {
                queue.push_back(m);
            }
        }
    }
    return result;
}

}  // namespace kestrova::constellation
