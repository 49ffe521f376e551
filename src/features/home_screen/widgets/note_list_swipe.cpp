// Sideways swipes on the note rows: a touchpad's horizontal scroll or a touch drag moves the row;
// released past 40 % of its width to the right it opens the processing pane, to the left it
// archives (with Undo). The row always slides back.
#include <gtkmm/settings.h>

#include <algorithm>
#include <cmath>

#include "features/home_screen/widgets/note_list_view.h"

namespace kestrova::home {

namespace {
constexpr double kSwipeScrollStep = 12;  // px per unit of a smooth horizontal scroll
constexpr unsigned kSwipeIdleMs = 220;   // a wheel gives no stop event: a pause ends the swipe
constexpr double kSettleMicros = 200'000;
constexpr double kTouchLockPx = 10;
}  // namespace

void NoteListView::attachSwipe() {
    // Touch-only: it follows the pointer events GTK emulates from a touchscreen, so a tap on a
    // row stays a click and mouse drags stay the list's own note drags.
    touchSwipe_ = Gtk::GestureDrag::create(canvas_);
    touchSwipe_->set_touch_only(true);
    touchSwipe_->signal_drag_begin().connect([this](double, double) { touchSwiping_ = false; });
    touchSwipe_->signal_drag_update().connect([this](double dx, double dy) {
        double startX = 0;
        double startY = 0;
        touchSwipe_->get_start_point(startX, startY);
        if (!touchSwiping_) {
            // A drag becomes a swipe once it is clearly sideways; upright it scrolls.
            if (std::abs(dx) < kTouchLockPx || std::abs(dx) < std::abs(dy)) {
                return;
            }
            touchSwiping_ = true;
            beginSwipe(startY);
        }
        if (swipe_.active()) {
            swipe_.moveBy(dx - swipe_.offset());
            canvas_.queue_draw();
        }
    });
    touchSwipe_->signal_drag_end().connect([this](double, double) {
        if (touchSwiping_) {
            finishSwipe();
        }
        touchSwiping_ = false;
    });
}

void NoteListView::beginSwipe(double y) {
    const int index = entryAt(y);
    if (index < 0 || data_->model.entries[index].kind != NoteListEntryKind::thought) {
        return;
    }
    settle_.reset();
    swipe_.begin(data_->model.entries[index].thought->id, canvas_.get_allocated_width());
}

bool NoteListView::swipeScroll(GdkEventScroll* event) {
    if (event->direction != GDK_SCROLL_SMOOTH) {
        return false;
    }
    const bool stop = gdk_event_is_scroll_stop_event(reinterpret_cast<GdkEvent*>(event));
    if (!swipe_.active()) {
        if (stop || std::abs(event->delta_x) <= std::abs(event->delta_y)) {
            return false;
        }
        beginSwipe(event->y);
        if (!swipe_.active()) {
            return false;
        }
    }
    swipe_.moveBy(-event->delta_x * kSwipeScrollStep);
    swipeIdle_.disconnect();
    if (stop) {
        finishSwipe();
    } else {
        swipeIdle_ = Glib::signal_timeout().connect(
            [this] {
                finishSwipe();
                return false;
            },
            kSwipeIdleMs);
    }
    canvas_.queue_draw();
    return true;
}

void NoteListView::finishSwipe() {
    swipeIdle_.disconnect();
    const auto id = swipe_.thoughtId();
    if (!id) {
        return;
    }
    const double from = swipe_.offset();
    const auto action = swipe_.end();
    if (Gtk::Settings::get_default()->property_gtk_enable_animations() && from != 0) {
        settle_ = SwipeSettle{*id, from, g_get_monotonic_time()};
        ensureTicking();
    }
    canvas_.queue_draw();
    if (action == RowSwipeAction::process && callbacks_.processThought) {
        callbacks_.processThought(*id);
    } else if (action == RowSwipeAction::archive && callbacks_.archiveThought) {
        callbacks_.archiveThought(*id);
    }
}

double NoteListView::swipeOffsetOf(std::int64_t thoughtId) const {
    if (swipe_.thoughtId() == thoughtId) {
        return swipe_.offset();
    }
    if (settle_ && settle_->thoughtId == thoughtId) {
        const double t = std::min(
            1.0, static_cast<double>(g_get_monotonic_time() - settle_->start) / kSettleMicros);
        return settle_->from * std::pow(1 - t, 3);
    }
    return 0;
}

}  // namespace kestrova::home
