// One archived note in the archive's list: a card with its text and archive time that a
// horizontal drag (mouse), a two-finger swipe (touchpad) or its right-click menu turns into a
// pending recover (towards the end) or delete (towards the start), counting 3, 2, 1 before the
// action runs, with "UNDO".
#pragma once

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

#include <functional>
#include <memory>

#include "core/async/lifetime_guard.h"
#include "db/gen/thoughts.h"

namespace kestrova::archive {

enum class PendingAction { none, recover, remove };

struct ArchivedItemPorts {
    // The item or its selection circle was tapped; `shift` from the click's modifier state.
    std::function<void(std::int64_t id, bool shift)> onSelect;
    // Runs the action once the countdown ended; the task fails on a failed write.
    std::function<void(std::int64_t id, PendingAction action, std::function<void(bool ok)> done)>
        runAction;
};

class ArchivedThoughtItem : public Gtk::EventBox {
  public:
    static constexpr double kSwipeDistance = 80;

    ArchivedThoughtItem(db::Thought thought, ArchivedItemPorts ports);
    ~ArchivedThoughtItem() override;

    // Selection mode and this item's selected state.
    void setSelection(bool selectionMode, bool selected);
    // What a finished swipe asks for; outside selection mode only.
    void swipe(PendingAction action);
    void undo();

    std::int64_t thoughtId() const { return thought_.id; }
    PendingAction pending() const { return pending_; }
    int countdown() const { return countdown_; }
    Gtk::Button& undoButton() { return undo_; }
    // The right-click menu: "Recover", "Delete permanently".
    Gtk::Menu& menu() { return menu_; }

  private:
    void rebuild();
    void tick();
    bool onScroll(GdkEventScroll* event);

    db::Thought thought_;
    ArchivedItemPorts ports_;
    bool selectionMode_ = false;
    bool selected_ = false;
    PendingAction pending_ = PendingAction::none;
    int countdown_ = 3;
    sigc::connection timer_;
    double scrollDx_ = 0;
    LifetimeGuard guard_;

    Gtk::Box card_{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::Button circle_;
    Gtk::Image icon_;
    Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
    Gtk::Label title_;
    Gtk::Label subtitle_;
    Gtk::Label count_;
    Gtk::Button undo_{"UNDO"};
    Glib::RefPtr<Gtk::GestureDrag> drag_;
    Gtk::Menu menu_;
};

}  // namespace kestrova::archive
