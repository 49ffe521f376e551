// The destination picker of the processing panes: "Home" and the folders as an indented tree
// with guide lines, so one destination can be picked. It only reports the choice; the pane moves
// the notes. Folders the user opens or closes stay so while the picker lives.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/revealer.h>
#include <gtkmm/scrolledwindow.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "db/gen/rivers.h"
#include "features/home_screen/logic/river_destination_tree.h"

namespace kestrova::home {

class RiverDestinationPicker : public Gtk::Box {
  public:
    static constexpr const char* kName = "river-destination-picker";
    // Picked: the folder id, or none for Home.
    explicit RiverDestinationPicker(std::function<void(std::optional<std::int64_t>)> picked);
    ~RiverDestinationPicker() override;

    void setFolders(std::vector<db::River> folders);
    // The destination shown as selected: none is Home; an id no row has (-1) marks nothing.
    void setCurrent(std::optional<std::int64_t> current);
    // The pane's scroll view that holds the picker; a tapped row is kept in view within it.
    void setScroller(Gtk::ScrolledWindow* scroller) { scroller_ = scroller; }
    // The app's tree-motion switch: off, opened folders' rows and the scroll to a tapped row
    // arrive at once, as under reduced motion.
    void setMotionEnabled(bool enabled) { motionEnabled_ = enabled; }
    // Rows slide and the scroll eases only while the switch is on and motion is not reduced.
    bool animates() const;

    // A tap on a row (what a click does); false when the row is not shown.
    bool tap(std::optional<std::int64_t> riverId);
    // The disclosure button of a folder; false when it has none.
    bool toggle(std::int64_t riverId);
    const std::vector<DestinationRow>& rows() const { return rows_; }
    // "destination-home" / "destination-folder-<id>"; null when not shown.
    Gtk::Widget* rowFor(std::optional<std::int64_t> riverId);

  private:
    class RowView;
    void rebuild();
    void revealLater(std::optional<std::int64_t> riverId, bool opened);
    void reveal(std::int64_t riverId, bool opened);

    std::function<void(std::optional<std::int64_t>)> picked_;
    std::vector<db::River> folders_;
    std::optional<std::int64_t> current_;
    DestinationTreeState state_;
    std::vector<DestinationRow> rows_;
    std::vector<std::unique_ptr<RowView>> views_;
    // Each row sits in a revealer, so the rows of a folder just opened slide in (220 ms).
    std::vector<std::unique_ptr<Gtk::Revealer>> shells_;
    // Rows replaced while one of them was handling its own click; freed on the next idle.
    std::vector<std::unique_ptr<RowView>> retired_;
    std::vector<std::unique_ptr<Gtk::Revealer>> retiredShells_;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    bool motionEnabled_ = true;
    sigc::connection revealTick_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrova::home
