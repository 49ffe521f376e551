// The shared list of the command palette and quick open: its rows (PaletteEntry) and the
// selection state that the keyboard and the pointer move. It knows nothing of what a row stands
// for: the owner gets the activated entry back.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::search {

// The insight or source marker drawn at the start of a note row.
struct PaletteMarker {
    bool isInsight = false;
    bool isSource = false;
    std::optional<std::string> insightTitle{};
};

struct PaletteEntry {
    std::string id{};
    std::string title{};
    std::optional<std::string> subtitle{};
    std::optional<std::string> trailingLabel{};
    std::optional<std::string> icon{};  // symbolic icon name
    std::optional<PaletteMarker> leading{};
    bool sensitiveMark = false;             // the sensitive dot after the title
    std::optional<std::uint32_t> swatch{};  // ARGB
    std::string group{};
    bool enabled = true;
    std::any payload{};
    std::optional<std::string> peekId{};
};

// The entries with each group's rows together, the groups in the order of their first row and the
// rows of a group in their given order, so a list never shows a section's header twice.
std::vector<PaletteEntry> groupedBySection(std::vector<PaletteEntry> entries);

// "Source of <title>" / "Source of Untitled insight" / "Insight"; empty when neither.
std::string paletteMarkerLabel(const PaletteMarker& marker);

class PaletteListController {
  public:
    const std::vector<PaletteEntry>& entries() const { return entries_; }
    std::size_t selectedIndex() const { return selectedIndex_; }
    bool keyboardNavigating() const { return keyboardNavigating_; }
    const PaletteEntry* selected() const {
        return selectedIndex_ < entries_.size() ? &entries_[selectedIndex_] : nullptr;
    }

    // A list with other ids (or another length) resets the selection to its first enabled row.
    void setEntries(std::vector<PaletteEntry> list);
    // Wraps around at both ends.
    void moveSelection(int delta);
    void selectIndex(std::size_t index);
    // Only when the pointer, not the keyboard, has the selection.
    void hoverSelect(std::size_t index);
    // The pointer really moved (two pixels or more).
    void pointerMoved() { keyboardNavigating_ = false; }

    void setListener(std::function<void()> listener) { listener_ = std::move(listener); }

  private:
    void notify() const {
        if (listener_) {
            listener_();
        }
    }
    std::vector<PaletteEntry> entries_{};
    std::size_t selectedIndex_ = 0;
    bool keyboardNavigating_ = false;
    std::function<void()> listener_{};
};

// Section headers: an entry starts a section when it is first or its group differs from the
// previous entry's.
bool startsPaletteSection(const std::vector<PaletteEntry>& entries, std::size_t index);

// The floating sheet's box for a window: width, left and top offsets.
struct PaletteSheetBox {
    double width = 0;
    double top = 0;
    bool fullScreen = false;
};
PaletteSheetBox paletteSheetBox(double windowWidth, double windowHeight, bool fullScreenOnMobile);

}  // namespace kestrova::search
