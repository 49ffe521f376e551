// The folder tree of the destination picker: "Home", then the folders shown in Home (one guide
// level in the text colour), then the other top-level folders, each with its open sub-folders.
// Which folders are open follows the picker's own expanded and collapsed sets and, by default,
// the chain of folders above the current destination.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "db/gen/rivers.h"
#include "design/color.h"

namespace kestrova::home {

// Sibling order: lower-cased names by UTF-16 code units; equal names by id, smaller first.
bool compareRiversForTree(const db::River& a, const db::River& b);

struct DestinationRow {
    std::optional<std::int64_t> riverId;  // none: Home
    std::string name;
    design::Argb color = 0;  // 0 for Home: the theme's text colour
    // One entry per indentation level; none is the theme's text colour.
    std::vector<std::optional<design::Argb>> guideColors;
    bool hasChildren = false;
    bool open = false;
    bool selected = false;
};

// What the user opened and closed while the picker lives; not kept across pickers.
struct DestinationTreeState {
    std::set<std::int64_t> expanded;
    std::set<std::int64_t> collapsed;

    // A tap on a folder row never closes it: one with children opens. Gives whether this tap
    // opened it.
    bool tap(std::int64_t riverId, bool hasChildren, bool open);
    // The disclosure button flips the folder. Gives whether it opened.
    bool toggle(std::int64_t riverId, bool open);
};

// `current`: the destination shown as selected (none: Home; an id no row has marks nothing).
std::vector<DestinationRow> buildDestinationTree(const std::vector<db::River>& folders,
                                                 std::optional<std::int64_t> current,
                                                 const DestinationTreeState& state);

// The ancestors of `riverId` (not itself), nearest first; stops at a missing id or a repeat.
std::set<std::int64_t> destinationAncestors(const std::vector<db::River>& folders,
                                            std::optional<std::int64_t> riverId);

// Where to scroll so a tapped row (and, when it opened, its children) sits comfortably, or none
// when it already does. Offsets and heights in pixels; `viewport` is the visible extent.
struct RevealGeometry {
    double rowOffset = 0;  // scroll offset that puts the row's top at the viewport's top
    double scrollOffset = 0;
    double rowHeight = 0;
    double childHeight = 0;  // the opened children's column, 0 when none
    double viewport = 0;
    double minOffset = 0;
    double maxOffset = 0;
};
std::optional<double> destinationRevealTarget(const RevealGeometry& g, bool opened);

}  // namespace kestrova::home
