// The list as a drag source and a drop target: the dragged notes' or folder's data, a drop on a
// folder row or onto a note (an insight), files from the desktop, and the scrolling at the list's
// edges while a drag hovers there.
#include <glibmm/main.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "design/widgets/cairo_effects.h"
#include "design/widgets/theme_runtime.h"
#include "features/home_screen/logic/drag_auto_scroll.h"
#include "features/home_screen/services/home_moves.h"
#include "features/home_screen/widgets/note_drag.h"
#include "features/home_screen/widgets/note_list_paint.h"
#include "features/home_screen/widgets/note_list_view.h"

namespace kestrova::home {

void NoteListView::onDragDataGet(const Glib::RefPtr<Gdk::DragContext>&,
                                 Gtk::SelectionData& selection, guint, guint) {
    if (dragFolder_) {
        setFolderDragData(selection, *dragFolder_);
    } else {
        setNoteDragData(selection, dragIds_);
    }
    dragging_ = false;
    pressed_ = -1;
}

int NoteListView::dropFolderAt(int y, bool folderCarried) const {
    const int index = entryAt(y);
    if (index < 0 || data_->model.entries[index].kind != NoteListEntryKind::folder) {
        return -1;
    }
    const db::River* folder = data_->model.entries[index].river;
    if (folder == nullptr) {
        return -1;
    }
    if (folderCarried) {
        // Only a folder of this list is known while it hovers; never into itself or below.
        return dragFolder_ && data_->folders &&
                       canMoveRiverInto(*dragFolder_, *data_->folders, folder->id)
                   ? index
                   : -1;
    }
    if (dragNote_) {
        // Taken when one of the carried notes would move: all of them there already, nothing.
        const auto folderOf =
            [this](std::int64_t id) -> std::optional<std::optional<std::int64_t>> {
            const auto it = dragNoteFolders_.find(id);
            if (it == dragNoteFolders_.end()) {
                return std::nullopt;
            }
            return it->second;
        };
        if (!dropMovesAnyNote(dragIds_, folderOf, folder->id)) {
            return -1;
        }
    }
    return index;
}

void NoteListView::setFolderDragIcon(const Glib::RefPtr<Gdk::DragContext>& context) {
    constexpr int kMaxWidth = 260;
    const int index = folderIndex(*dragFolder_);
    if (index < 0) {
        return;
    }
    NoteListEntry row = data_->model.entries[static_cast<std::size_t>(index)];
    row.guideColors.clear();  // the row alone, out of its tree
    const Gdk::Rectangle r = rowRect(index);
    const int width = std::min(kMaxWidth, r.get_width());
    const int height = r.get_height();
    if (width <= 0 || height <= 0) {
        return;
    }
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
    auto cr = Cairo::Context::create(surface);
    const design::AppThemeData& theme = design::ThemeRuntime::instance().drawn();
    design::cairo::roundedRect(cr, 0.5, 0.5, width - 1, height - 1, 8);
    design::cairo::setColor(cr, theme.scheme.surface);
    cr->fill_preserve();
    design::cairo::setColor(cr, theme.inkTokens().hairline);
    cr->set_line_width(1);
    cr->stroke();
    RowPaintState state;
    state.texts = &texts_;
    paintRow(canvas_, cr, row, 0, width, state, DateTime::now());
    // Its top-left corner at the pointer.
    gtk_drag_set_icon_surface(context->gobj(), surface->cobj());
}

void NoteListView::scheduleHoverExpand(std::int64_t riverId) {
    constexpr auto kHoverExpand = std::chrono::milliseconds(700);
    if (hoverExpand_.isActive() && hoverExpandId_ == riverId) {
        return;  // the wait is not restarted by every move
    }
    hoverExpand_.cancel();
    hoverExpandId_ = riverId;
    hoverExpand_.start(timers_->oneShot(kHoverExpand, [this] {
        hoverExpand_.clear();
        const auto folder = std::exchange(hoverExpandId_, std::nullopt);
        if (!folder || !data_ || !callbacks_.folderExpanded) {
            return;
        }
        // Opened meanwhile (a click on its disclosure): nothing to do.
        const int index = folderIndex(*folder);
        if (index >= 0 && !data_->model.entries[index].isExpanded) {
            callbacks_.folderExpanded(*folder);
        }
    }));
}

void NoteListView::cancelHoverExpand() {
    hoverExpand_.cancel();
    hoverExpandId_.reset();
}

bool NoteListView::onDragMotion(const Glib::RefPtr<Gdk::DragContext>& context, int, int y,
                                guint time) {
    // Files from the desktop land on the list as a whole, never on a folder row.
    const GdkAtom found =
        gtk_drag_dest_find_target(GTK_WIDGET(canvas_.gobj()), context->gobj(), nullptr);
    const bool folderCarried = found == gdk_atom_intern_static_string(kFolderDragTarget);
    if (found != GDK_NONE && found != gdk_atom_intern_static_string(kNoteDragTarget) &&
        !folderCarried) {
        context->drag_status(Gdk::ACTION_COPY, time);
        return true;
    }
    followDragForAutoScroll(y);
    const int target = dropFolderAt(y, folderCarried);
    if (target >= 0 && data_->model.entries[target].hasChildren &&
        !data_->model.entries[target].isExpanded) {
        scheduleHoverExpand(data_->model.entries[target].river->id);
    } else {
        cancelHoverExpand();
    }
    if (target != dropHover_) {
        dropHover_ = target;
        canvas_.queue_draw();
    }
    const int insight = target < 0 && !folderCarried ? insightDropAt(y) : -1;
    setInsightHover(insight < 0 ? std::nullopt
                                : std::optional(data_->model.entries[insight].thought->id));
    if (target < 0 && insight < 0) {
        // Nothing here takes the note, yet the motion stays ours: a declined motion after an
        // accepted one makes GTK send drag-leave, which would stop the edge scrolling under a
        // pointer that never left the list. The action 0 still refuses a drop here.
        context->drag_refuse(time);
        return true;
    }
    context->drag_status(Gdk::ACTION_MOVE, time);
    return true;
}

void NoteListView::followDragForAutoScroll(double y) {
    const double speed = ::kestrova::home::dragAutoScrollSpeed(y, canvas_.get_allocated_height());
    if (std::abs(speed - autoScrollSpeed_) < 0.5) {
        return;
    }
    autoScrollSpeed_ = speed;
    if (std::abs(speed) < 0.5) {
        stopDragAutoScroll();
        return;
    }
    // A new speed while the steps run keeps their clock: the time since the last step is
    // scrolled at the next one, not lost.
    if (!autoScroll_.connected()) {
        autoScrollLast_ = g_get_monotonic_time();
        autoScroll_ = Glib::signal_timeout().connect(
            sigc::mem_fun(*this, &NoteListView::stepDragAutoScroll), 16);
    }
}

bool NoteListView::stepDragAutoScroll() {
    const double offset = scrollOffset();
    const double max = adjustment_->get_upper() - adjustment_->get_page_size();
    if (std::abs(autoScrollSpeed_) < 0.5 ||
        ::kestrova::home::dragAutoScrollAtEnd(offset, autoScrollSpeed_, max)) {
        // At the end of the list: a later move in a zone starts again. A step that moved by next
        // to nothing is no end: a timer run late is due again at once, a fraction of a
        // millisecond on.
        stopDragAutoScroll();
        return false;
    }
    const gint64 now = g_get_monotonic_time();
    const double elapsed = static_cast<double>(std::max<gint64>(0, now - autoScrollLast_)) / 1e6;
    autoScrollLast_ = now;
    scrollTo(::kestrova::home::dragAutoScrollStep(offset, autoScrollSpeed_, elapsed, max));
    return true;
}

void NoteListView::stopDragAutoScroll() {
    autoScroll_.disconnect();
    autoScrollSpeed_ = 0;
    autoScrollLast_ = 0;
}

void NoteListView::onDragLeave(const Glib::RefPtr<Gdk::DragContext>&, guint) {
    stopDragAutoScroll();
    cancelHoverExpand();
    dragging_ = false;
    setInsightHover(std::nullopt);
    if (dropHover_ >= 0) {
        dropHover_ = -1;
        canvas_.queue_draw();
    }
}

void NoteListView::onDragReceived(const Glib::RefPtr<Gdk::DragContext>& context, int, int y,
                                  const Gtk::SelectionData& selection, guint, guint time) {
    if (auto files = listFileDropOf(selection)) {
        context->drag_finish(true, false, time);
        if (callbacks_.filesDropped) {
            callbacks_.filesDropped(std::move(*files));
        }
        return;
    }
    stopDragAutoScroll();
    cancelHoverExpand();
    if (const std::int64_t folder = folderDragId(selection); folder > 0) {
        const int target = dropFolderAt(y, true);
        context->drag_finish(target >= 0, false, time);
        dropHover_ = -1;
        canvas_.queue_draw();
        if (target >= 0 && callbacks_.folderDropped) {
            callbacks_.folderDropped(folder, data_->model.entries[target].river->id);
        }
        return;
    }
    const int target = dropFolderAt(y, false);
    const auto ids = noteDragIds(selection);
    if (const int insight = target < 0 ? insightDropAt(y) : -1; insight >= 0 && !ids.empty()) {
        const std::int64_t dragged = dragNote_->id;
        const std::int64_t onto = data_->model.entries[insight].thought->id;
        context->drag_finish(true, false, time);
        setInsightHover(std::nullopt);
        callbacks_.noteDroppedOnNote(dragged, onto);
        return;
    }
    const bool accepted = target >= 0 && !ids.empty();
    context->drag_finish(accepted, false, time);
    dropHover_ = -1;
    canvas_.queue_draw();
    if (accepted && callbacks_.notesDropped) {
        callbacks_.notesDropped(ids, data_->model.entries[target].river->id);
    }
}

}  // namespace kestrova::home
