/*
 * Flattens the parent links of the folders into the visible rows of a tree, from top to bottom.
 * Children are grouped by parent and sorted, then a depth-first walk from the folders without a
 * parent emits a row and goes deeper only where a folder is open. The expanded and collapsed sets
 * change through taps and toggles, and the rows must be built again to show it. A separate
 * calculation finds the scroll offset that brings a tapped row into view.
 */
#include "features/home_screen/logic/river_destination_tree.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "core/text/case.h"
#include "core/text/utf.h"
#include "notes/logic/river_colors.h"

namespace kestrova::home {

// The id breaks ties, so folders with equal names keep the same order on each build.
bool compareRiversForTree(const db::River& a, const db::River& b) {
    const std::u16string la = text::toUtf16(text::toLower(a.name));
    const std::u16string lb = text::toUtf16(text::toLower(b.name));
    if (la != lb) {
        return la < lb;
    }
    return a.id < b.id;
}

bool DestinationTreeState::tap(std::int64_t riverId, bool hasChildren, bool open) {
    if (!hasChildren) {
        return false;
    }
    // The collapsed entry must go as well, because it outranks the expanded one when rows are
    // built.
    expanded.insert(riverId);
    collapsed.erase(riverId);
    return !open;
}

bool DestinationTreeState::toggle(std::int64_t riverId, bool open) {
    if (open) {
        expanded.erase(riverId);
        // Erasing from the expanded set alone would not close a folder above the current
        // destination, which is open by default.
        collapsed.insert(riverId);
        return false;
    }
    expanded.insert(riverId);
    collapsed.erase(riverId);
    return true;
}

std::set<std::int64_t> destinationAncestors(const std::vector<db::River>& folders,
                                            std::optional<std::int64_t> riverId) {
    std::map<std::int64_t, const db::River*> byId;
    for (const db::River& r : folders) {
        byId.emplace(r.id, &r);
    }
    std::set<std::int64_t> chain;
    if (!riverId) {
        return chain;
    }
    const auto self = byId.find(*riverId);
    if (self == byId.end()) {
        return chain;
    }
    std::optional<std::int64_t> next = self->second->parentRiverId;
    while (next) {
        const auto it = byId.find(*next);
        // A failed insert means this id was already visited, so a loop in the parent links cannot
        // keep the walk running.
        if (it == byId.end() || !chain.insert(*next).second) {
            break;
        }
        next = it->second->parentRiverId;
    }
    return chain;
}

std::vector<DestinationRow> buildDestinationTree(const std::vector<db::River>& folders,
                                                 std::optional<std::int64_t> current,
                                                 const DestinationTreeState& state) {
    std::map<std::int64_t, std::vector<const db::River*>> children;
    for (const db::River& r : folders) {
        if (r.parentRiverId) {
            children[*r.parentRiverId].push_back(&r);
        }
    }
    for (auto& [parent, group] : children) {
        std::stable_sort(group.begin(), group.end(), [](const db::River* a, const db::River* b) {
            return compareRiversForTree(*a, *b);
        });
    }
    const std::set<std::int64_t> openByDefault = destinationAncestors(folders, current);

    std::vector<DestinationRow> rows;
    rows.push_back(DestinationRow{.riverId = std::nullopt,
                                  .name = "Home",
                                  .color = 0,
                                  .guideColors = {},
                                  .selected = !current.has_value()});

    // Ancestry and guides are passed by value, so what one branch appends does not reach its
    // siblings.
    std::function<void(const db::River&, std::vector<std::int64_t>,
                       std::vector<std::optional<design::Argb>>)>
        node = [&](const db::River& r, std::vector<std::int64_t> ancestry,
                   std::vector<std::optional<design::Argb>> guides) {
            if (std::find(ancestry.begin(), ancestry.end(), r.id) != ancestry.end()) {
                return;  // a loop in the parent links ends here
            }
            const auto kids = children.find(r.id);
            const bool hasChildren = kids != children.end() && !kids->second.empty();
            // A collapsed entry beats both other sources. With current folder 7 under 4 under 1,
            // folders 1 and 4 start open, while 7 itself stays closed until expanded.
            const bool open = hasChildren && !state.collapsed.contains(r.id) &&
                              (state.expanded.contains(r.id) || openByDefault.contains(r.id));
            const design::Argb color = riverDisplayColor(r.id, r.colorValue);
            rows.push_back(DestinationRow{.riverId = r.id,
                                          .name = r.name,
                                          .color = color,
                                          .guideColors = guides,
                                          .hasChildren = hasChildren,
                                          .open = open,
                                          .selected = current == r.id});
            // Past this point the folder has children, so the lookup result is valid to use below.
            if (!open) {
                return;
            }
            ancestry.push_back(r.id);
            guides.emplace_back(color);
            for (const db::River* child : kids->second) {
                node(*child, ancestry, guides);
            }
        };

    std::vector<const db::River*> top;
    for (const db::River& r : folders) {
        if (!r.parentRiverId) {
            top.push_back(&r);
        }
    }
    std::stable_sort(top.begin(), top.end(), [](const db::River* a, const db::River* b) {
        return compareRiversForTree(*a, *b);
    });
    // Two passes put the Home folders first. They start with one guide, so their children have
    // two, while the other top-level folders start with none.
    for (const bool inHome : {true, false}) {
        for (const db::River* r : top) {
            if (r->showInHome == inHome) {
                node(*r, {},
                     inHome ? std::vector<std::optional<design::Argb>>{std::nullopt}
                            : std::vector<std::optional<design::Argb>>{});
            }
        }
    }
    return rows;
}

// A row already inside a comfortable band stays put. In a 600 px viewport the band starts at 36
// px; it ends at 204 px for an opened row, whose children must also fit, and at 540 px for an
// unopened row 48 px high.
std::optional<double> destinationRevealTarget(const RevealGeometry& g, bool opened) {
    const double v = g.viewport;
    if (v <= 0) {
        return std::nullopt;
    }
    const double rowTop = g.rowOffset - g.scrollOffset;
    const double bandStart = 0.06 * v;
    const double bandEnd = opened ? 0.34 * v : v - g.rowHeight - 12;
    const bool inBand = rowTop >= bandStart && rowTop <= bandEnd;
    if (inBand && (!opened || g.rowHeight + rowTop + g.childHeight <= v)) {
        return std::nullopt;
    }
    // Places the row 18% down the viewport when opened, leaving room for children, else 30%. With
    // offset 500 and viewport 600 that is 392 or 320, before clamping.
    double target = g.rowOffset - (opened ? 0.18 : 0.30) * v;
    // Opened children raise the upper limit by their height. The clamp needs a minimum offset no
    // greater than this limit.
    const double upper = std::max(g.minOffset, g.maxOffset + (opened ? g.childHeight : 0.0));
    target = std::clamp(target, g.minOffset, upper);
    if (std::abs(target - g.scrollOffset) < 1) {
        return std::nullopt;
    }
    return target;
}

}  // namespace kestrova::home
