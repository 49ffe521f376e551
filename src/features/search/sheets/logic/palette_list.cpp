/*
 * Keeps the palette's rows and its one highlighted row, and works out the section order, headers
 * and sheet size. Keyboard moves take the highlight away from the pointer until pointerMoved gives
 * it back; hovering does nothing in between. State changes come before notify, so the listener
 * reads the new selection.
 */
#include "features/search/sheets/logic/palette_list.h"

#include <algorithm>

#include "core/text/whitespace.h"

namespace kestrova::search {

std::string paletteMarkerLabel(const PaletteMarker& marker) {
    // The source marker wins when both flags are set. A title of only whitespace counts as
    // untitled.
    if (marker.isSource) {
        const std::string title(marker.insightTitle ? text::trim(*marker.insightTitle) : "");
        return "Source of " + (title.empty() ? std::string("Untitled insight") : title);
    }
    return marker.isInsight ? "Insight" : "";
}

void PaletteListController::setEntries(std::vector<PaletteEntry> list) {
    // Ids are compared by position, so a reordered list also counts as changed. With the same ids
    // the highlight stays put while the rows' other fields are replaced.
    bool changed = list.size() != entries_.size();
    for (std::size_t i = 0; !changed && i < list.size(); ++i) {
        changed = list[i].id != entries_[i].id;
    }
    entries_ = std::move(list);
    if (changed) {
        // The first row that can run: Enter on the first highlight always does something.
        const auto usable = std::find_if(entries_.begin(), entries_.end(),
                                         [](const PaletteEntry& e) { return e.enabled; });
        selectedIndex_ =
            usable == entries_.end() ? 0 : static_cast<std::size_t>(usable - entries_.begin());
    } else if (selectedIndex_ >= entries_.size()) {
        selectedIndex_ = entries_.empty() ? 0 : entries_.size() - 1;
    }
    notify();
}

void PaletteListController::moveSelection(int delta) {
    if (entries_.empty()) {
        return;
    }
    const auto n = static_cast<long>(entries_.size());
    // In C++ the remainder of a negative number is negative, hence the added n: from row 0 of 5, a
    // delta of -1 gives -1, then 4. Disabled rows are not skipped.
    const long next = ((static_cast<long>(selectedIndex_) + delta) % n + n) % n;
    selectedIndex_ = static_cast<std::size_t>(next);
    keyboardNavigating_ = true;
    notify();
}

void PaletteListController::selectIndex(std::size_t index) {
    if (entries_.empty()) {
        return;
    }
    selectedIndex_ = std::min(index, entries_.size() - 1);
    keyboardNavigating_ = true;
    notify();
}

void PaletteListController::hoverSelect(std::size_t index) {
    if (keyboardNavigating_ || index == selectedIndex_ || index >= entries_.size()) {
        return;
    }
    selectedIndex_ = index;
    notify();
}

std::vector<PaletteEntry> groupedBySection(std::vector<PaletteEntry> entries) {
    std::vector<std::string> order;
    for (const auto& entry : entries) {
        if (std::find(order.begin(), order.end(), entry.group) == order.end()) {
            order.push_back(entry.group);
        }
    }
    std::vector<PaletteEntry> out;
    out.reserve(entries.size());
    for (const auto& group : order) {
        for (auto& entry : entries) {
            if (entry.group == group) {
                out.push_back(std::move(entry));
            }
        }
    }
    return out;
}

bool startsPaletteSection(const std::vector<PaletteEntry>& entries, std::size_t index) {
    // Testing for index 0 first keeps index - 1 from wrapping around.
    return index == 0 ||
           (index < entries.size() && entries[index].group != entries[index - 1].group);
}

PaletteSheetBox paletteSheetBox(double windowWidth, double windowHeight, bool fullScreenOnMobile) {
    if (fullScreenOnMobile && std::min(windowWidth, windowHeight) < 600) {
        return {windowWidth, 0, true};
    }
    // Below 560 the sheet leaves 24 in total at the sides: a window 400 wide gives 376. The top
    // offset is 12% of the height within 24 to 120, so 800 gives 96 and 1200 gives 120.
    return {windowWidth >= 560 ? 560 : windowWidth - 24,
            std::clamp(windowHeight * 0.12, 24.0, 120.0), false};
}

}  // namespace kestrova::search
