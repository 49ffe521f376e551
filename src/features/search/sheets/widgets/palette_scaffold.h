// The frame the command palette and quick open share: a search field with the palette's keys
// (arrows, page keys, Home and End move the selection; Enter activates; Escape closes), an
// optional filter row, the grouped list of rows and a footer line.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/search/sheets/logic/palette_list.h"

namespace kestrova {
class ProviderContainer;
}  // namespace kestrova

namespace kestrova::search {

// Keeps the rows of `list` up to the first whose look differs from what it shows, removes the
// rest and returns how many stayed; `shown` becomes `looks`. Only the rows that changed are then
// made and drawn again.
std::size_t keepRowsThatLookTheSame(Gtk::ListBox& list, std::vector<std::string>& shown,
                                    std::vector<std::string> looks);

struct PaletteScaffoldOptions {
    std::string hintText;
    std::string emptyText;
    std::vector<std::string> footer;
    bool fullScreen = false;
    std::function<void(const std::string&)> onQueryChanged{};
    std::function<void(const PaletteEntry&, bool alternate)> onActivate{};
    // Enter in the field, asked first: true when the owner took it (its list is not yet that of
    // the typed text). None, or false: Enter activates the selected row.
    std::function<bool(bool alternate)> onEnter{};
    std::function<void()> onClose{};
    // Rows of notes (with a peek id) get the note's peek card from this container; none, none.
    ProviderContainer* peek = nullptr;
};

class PaletteScaffold : public Gtk::Box {
  public:
    PaletteScaffold(PaletteListController& controller, PaletteScaffoldOptions options);
    ~PaletteScaffold() override;

    Gtk::Entry& field() { return field_; }
    void setFilters(Gtk::Widget& filters);
    void setEmptyText(const std::string& text);
    // Activates the selected entry, as Enter does.
    void activateSelected(bool alternate);
    // The rows' titles as shown (for tests and accessibility checks).
    std::vector<std::string> shownTitles() const;
    // What the window shows: the empty text, and the section headers in order.
    bool emptyTextShown() const { return empty_.is_visible(); }
    std::vector<std::string> shownHeaders() const;
    Gtk::ScrolledWindow& scroller() { return scroller_; }
    // The full-screen frame's title line ("Search" and "Close search"); none in a floating one.
    Gtk::Box* titleLine() { return options_.fullScreen ? &titleLine_ : nullptr; }
    Gtk::ListBox& list() { return list_; }

  private:
    enum class Scroll { none, toTop, toSelection };
    bool onKey(GdkEventKey* event);
    // A pointer event over the list, at its screen position.
    void onPointer(double rootX, double rootY);
    void rebuild();
    // Once the rebuilt rows have their places: the list's top, or the selected row in view.
    void applyScroll();

    PaletteListController& controller_;
    PaletteScaffoldOptions options_;
    // Full screen only: the "Search" title line with its close button.
    Gtk::Box titleLine_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Entry field_;
    Gtk::Box filters_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::ScrolledWindow scroller_;
    Gtk::ListBox list_;
    Gtk::Label empty_;
    Gtk::Label footer_;
    std::vector<std::string> shownIds_;
    std::vector<std::string> shownLooks_;
    Scroll scroll_ = Scroll::none;
    std::optional<std::pair<double, double>> lastPointer_;
};

}  // namespace kestrova::search
