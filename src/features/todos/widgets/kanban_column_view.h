// One column of the task board and its cards. A card is a drag source carrying its payload; the
// column is the drop target, lights up while a card from another folder hovers it and shows the
// pin zone over its list area while one of its own cards is dragged.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "core/async/timer.h"
#include "design/widgets/max_width_box.h"
#include "features/todos/logic/todo_board.h"
#include "features/todos/logic/todo_board_rules.h"

namespace kestrova::todos {

class TodoOverviewScreen;

class KanbanCardView : public Gtk::EventBox {
  public:
    KanbanCardView(TodoOverviewScreen& screen, KanbanCardItem item, bool wasDone);
    const KanbanCardItem& item() const { return item_; }
    bool sweepRunning() const { return sweepStart_ >= 0; }
    Gtk::Widget* checkbox() { return checkbox_.get(); }
    Gtk::Button& pinButton() { return pin_; }
    // A drag of this card is under way (it starts after a 500 ms press).
    bool dragging() const { return dragging_; }

    static constexpr std::chrono::milliseconds kDragPressDelay{500};

  private:
    bool drawSweep(const Cairo::RefPtr<Cairo::Context>& cr);
    bool onPress(GdkEventButton* event);
    bool onMotion(GdkEventMotion* event);
    bool onRelease(GdkEventButton* event);
    void beginDrag();

    TodoOverviewScreen& screen_;
    KanbanCardItem item_;
    bool dragging_ = false;
    bool pressed_ = false;
    bool movedEarly_ = false;  // moved before the long press: neither a tap nor a drag
    double pressX_ = 0, pressY_ = 0;
    Timer pressTimer_;
    std::unique_ptr<Gtk::Box> feedback_;
    std::int64_t sweepStart_ = -1;  // frame time of the sweep's start, -1 when none
    double sweepProgress_ = 0;
    Gtk::Overlay overlay_;
    Gtk::Box box_{Gtk::ORIENTATION_VERTICAL, 6};
    Gtk::Box top_{Gtk::ORIENTATION_HORIZONTAL, 8};
    std::unique_ptr<Gtk::Widget> checkbox_;
    Gtk::Label title_;
    Gtk::Button pin_;
    Gtk::DrawingArea sweep_;
};

// Exactly 280 px wide: its natural width is the column width, whatever its cards hold.
class KanbanColumnView : public design::MaxWidthBox {
  public:
    KanbanColumnView(TodoOverviewScreen& screen, const KanbanColumn& column,
                     const std::set<std::int64_t>& justCompleted,
                     const std::map<std::int64_t, bool>& previousDone);

    std::optional<std::int64_t> riverId() const { return column_.riverId; }
    KanbanCardView* card(std::int64_t thoughtId);
    std::vector<std::int64_t> activeIds() const;
    std::vector<std::int64_t> finishedIds() const;
    bool dropHighlighted() const { return dropHot_; }
    PinZoneFlags pinFlags() const { return flags_; }
    // The pin flags from a pointer position in the list area's coordinates.
    void updatePinFlags(double yInListArea);
    void setDraggingOwnCard(bool dragging, bool pinned);
    Gtk::Button& newNoteButton() { return newNote_; }
    Gtk::Button& header() { return header_; }

  private:
    void setDropHot(bool hot);

    TodoOverviewScreen& screen_;
    KanbanColumn column_;
    std::vector<std::unique_ptr<KanbanCardView>> cards_;
    std::vector<std::int64_t> active_, finished_;
    bool showFinished_ = false;
    bool dropHot_ = false;
    bool draggingOwn_ = false;
    bool draggedPinned_ = false;
    PinZoneFlags flags_;

    Gtk::Overlay frame_;
    Gtk::Box panel_{Gtk::ORIENTATION_VERTICAL, 8};
    Gtk::Button header_;
    Gtk::Box listArea_{Gtk::ORIENTATION_VERTICAL, 10};
    Gtk::Button newNote_;
    Gtk::Button toggleFinished_;
    Gtk::Box finishedBox_{Gtk::ORIENTATION_VERTICAL, 12};
    Gtk::Label dropPill_{"Drop to move here"};
    Gtk::Label pinZone_;
};

}  // namespace kestrova::todos
