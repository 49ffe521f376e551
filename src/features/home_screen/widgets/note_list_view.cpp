#include "features/home_screen/widgets/note_list_view.h"

#include "features/festive/widgets/festive_marks.h"
#include "features/festive/widgets/festive_spots.h"

#include <glibmm/main.h>
#include <gtkmm/settings.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "design/widgets/theme_runtime.h"
#include "features/home_screen/logic/drag_auto_scroll.h"
#include "features/home_screen/widgets/note_drag.h"
#include "features/home_screen/widgets/note_list_paint.h"
#include "features/home_screen/widgets/row_motion_paint.h"

namespace kestrova::home {

namespace {

constexpr double kScrollStep = 56;  // one notch of a wheel
constexpr double kBottomPadding = 16;

}  // namespace

NoteListView::NoteListView(NoteListCallbacks callbacks)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL),
      callbacks_(std::move(callbacks)),
      adjustment_(Gtk::Adjustment::create(0, 0, 0, kScrollStep, 1, 1)),
      canvas_({[this] { return data_ ? static_cast<int>(data_->model.entries.size()) : 0; },
               [this](int index) { return accessibleRow(index); }}),
      scrollbar_(adjustment_, Gtk::ORIENTATION_VERTICAL) {
    set_name(kName);
    canvas_.set_hexpand(true);
    canvas_.set_vexpand(true);
    canvas_.add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::BUTTON_PRESS_MASK |
                       Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK |
                       Gdk::LEAVE_NOTIFY_MASK);
    pack_start(canvas_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(scrollbar_, Gtk::PACK_SHRINK);
    canvas_.signal_draw().connect(sigc::mem_fun(*this, &NoteListView::onDraw));
    canvas_.signal_scroll_event().connect(sigc::mem_fun(*this, &NoteListView::onScroll));
    canvas_.signal_button_press_event().connect(sigc::mem_fun(*this, &NoteListView::onPress));
    canvas_.signal_button_release_event().connect(sigc::mem_fun(*this, &NoteListView::onRelease));
    canvas_.signal_motion_notify_event().connect(sigc::mem_fun(*this, &NoteListView::onMotion));
    canvas_.signal_leave_notify_event().connect(sigc::mem_fun(*this, &NoteListView::onLeave));
    canvas_.signal_size_allocate().connect([this](Gtk::Allocation& a) {
        allocating_ = true;
        if (a.get_width() != layoutWidth_) {
            relayout();  // rows of pills wrap anew
        } else {
            updateAdjustment();
        }
        allocating_ = false;
    });
    attachSwipe();
    attachKeyboard();
    // The inline folder rows in view are where the festive bat may sleep.
    festive::registerDrawnBatPerches(canvas_, festive::BatPerchKind::sleepBelow, [this] {
        std::vector<festive::BatPerchArea> out;
        const int height = canvas_.get_allocated_height();
        const int count = data_ ? static_cast<int>(data_->model.entries.size()) : 0;
        for (int i = std::max(0, entryAt(0)); i < count; ++i) {
            const Gdk::Rectangle r = rowRect(i);
            if (r.get_y() >= height) {
                break;
            }
            const NoteListEntry& e = data_->model.entries[static_cast<std::size_t>(i)];
            // A row the list has scrolled mostly out of its own view is no perch.
            const int seen = std::min(r.get_y() + r.get_height(), height) - std::max(r.get_y(), 0);
            if (e.kind == NoteListEntryKind::folder && e.riverId && r.get_height() > 0 &&
                seen >= 0.6 * r.get_height()) {
                out.push_back({*e.riverId, static_cast<double>(r.get_x()),
                               static_cast<double>(r.get_y()), static_cast<double>(r.get_width()),
                               static_cast<double>(r.get_height())});
            }
        }
        return out;
    });
    adjustment_->signal_value_changed().connect([this] { canvas_.queue_draw(); });
    canvas_.signal_drag_data_get().connect(sigc::mem_fun(*this, &NoteListView::onDragDataGet));
    canvas_.signal_drag_begin().connect([this](const Glib::RefPtr<Gdk::DragContext>& context) {
        releaseGrabHold();  // the drag took over the pointer
        pressUp();
        if (dragFolder_) {
            setFolderDragIcon(context);
            return;  // the pin line and the panes take notes only
        }
        if (dragNote_) {
            // The card says what goes: the note, or how many when its selection goes along.
            dragChip_ = std::make_unique<NoteDragChip>(
                noteDragChipContent(*dragNote_, std::max<std::size_t>(dragIds_.size(), 1)));
            gtk_drag_set_icon_widget(context->gobj(), GTK_WIDGET(dragChip_->gobj()), 0, 0);
        }
        if (dragIds_.size() > 1) {
            fadeGroup(true);  // the selected rows go along: they fade where they stay
        }
        if (callbacks_.dragStateChanged) {
            callbacks_.dragStateChanged(true);
        }
    });
    // A drag given up (Escape, or let go where nothing takes it) ends where it is: otherwise the
    // card slides back to where the drag began for half a second, and the window it slides in
    // takes the clicks on the rows beneath it, so a row clicked right after seemed deaf.
    canvas_.signal_drag_failed().connect(
        [](const Glib::RefPtr<Gdk::DragContext>&, Gtk::DragResult) { return true; }, false);
    canvas_.signal_drag_end().connect([this](const Glib::RefPtr<Gdk::DragContext>&) {
        stopDragAutoScroll();
        cancelHoverExpand();
        fadeGroup(false);
        dragging_ = false;
        pressed_ = -1;
        dragNote_.reset();
        dragNoteFolders_.clear();
        dragChip_.reset();
        setInsightHover(std::nullopt);
        if (std::exchange(dragFolder_, std::nullopt)) {
            canvas_.queue_draw();  // the row left behind is whole again
            return;
        }
        if (callbacks_.dragStateChanged) {
            callbacks_.dragStateChanged(false);
        }
    });
    auto dropTargets = noteAndFolderDragTargets();
    if (callbacks_.filesDropped) {
        for (auto& target : listFileDropTargets()) {
            dropTargets.push_back(std::move(target));
        }
    }
    canvas_.drag_dest_set(dropTargets, Gtk::DEST_DEFAULT_DROP, Gdk::ACTION_MOVE | Gdk::ACTION_COPY);
    canvas_.signal_drag_motion().connect(sigc::mem_fun(*this, &NoteListView::onDragMotion), false);
    canvas_.signal_drag_leave().connect(sigc::mem_fun(*this, &NoteListView::onDragLeave));
    canvas_.signal_drag_data_received().connect(
        sigc::mem_fun(*this, &NoteListView::onDragReceived));
    // Kept to cut on destruction: the theme outlives every list.
    themeChanged_ = design::ThemeRuntime::instance().signalChanged().connect([this] {
        texts_.clear();  // the fonts may differ
        canvas_.queue_draw();
    });
}

void NoteListView::setData(std::shared_ptr<const NoteListData> data) {
    // A refresh while a row is held (a selection change, a sync) keeps the press on that note:
    // left at its old index, it would be lost and the row could not be picked up.
    std::optional<std::int64_t> pressedNote;
    if (data_ && pressed_ >= 0 && pressed_ < static_cast<int>(data_->model.entries.size())) {
        const NoteListEntry& held = data_->model.entries[pressed_];
        if (held.kind == NoteListEntryKind::thought) {
            pressedNote = held.thought->id;
        }
    }
    const auto noteAt = [](const NoteListData* d, int index) -> std::optional<std::int64_t> {
        if (d == nullptr || index < 0 || index >= static_cast<int>(d->model.entries.size()) ||
            d->model.entries[static_cast<std::size_t>(index)].kind != NoteListEntryKind::thought) {
            return std::nullopt;
        }
        return d->model.entries[static_cast<std::size_t>(index)].thought->id;
    };
    const std::optional<std::int64_t> hoveredNote = noteAt(data_.get(), hover_);
    data_ = std::move(data);
    confirmDoneHolds();
    // The same note still under the resting pointer (a refresh that moved nothing) keeps its
    // hover and its part's tooltip.
    const bool hoverStays = hoveredNote && noteAt(data_.get(), hover_) == hoveredNote;
    if (!hoverStays) {
        hover_ = -1;
    }
    dropHover_ = -1;
    pressed_ = -1;
    // The rows moved under a resting pointer (the hovered one archived, a sync): a part's
    // tooltip would stay over whatever is there now. The next motion finds the part again.
    if (!hoverStays && (hoverPart_ || hoverBadge_)) {
        hoverPart_.reset();
        hoverBadge_ = false;
        canvas_.set_tooltip_text("");
        canvas_.set_has_tooltip(false);
        canvas_.trigger_tooltip_query();
    }
    if (data_ && pressedNote) {
        for (std::size_t i = 0; i < data_->model.entries.size(); ++i) {
            const NoteListEntry& e = data_->model.entries[i];
            if (e.kind == NoteListEntryKind::thought && e.thought->id == *pressedNote) {
                pressed_ = static_cast<int>(i);
                break;
            }
        }
    }
    if (data_) {
        noticeChanges();
    }
    canvas_.rowsChanged();
    relayout();
}

void NoteListView::confirmDoneHolds() {
    // A task toggle the stored note now shows is confirmed: the row follows the data again.
    if (data_ && !doneHolds_.empty()) {
        for (const NoteListEntry& e : data_->model.entries) {
            if (e.kind == NoteListEntryKind::thought &&
                done_.confirm(e.thought->id, e.thought->status == "done")) {
                doneHolds_[e.thought->id].disconnect();
                doneHolds_.erase(e.thought->id);
            }
        }
    }
}

void NoteListView::patchRows(std::shared_ptr<const NoteListData> data,
                             const std::set<std::int64_t>& changed) {
    data_ = std::move(data);
    confirmDoneHolds();
    noticeChanges();
    canvas_.rowsChanged();
    // A saved note whose row keeps its height repaints that row alone: the rest of the list
    // shows what it showed. Anything that moves a row lays the list out again.
    const DateTime now = DateTime::now();
    bool inPlace = data_ && layoutWidth_ == canvas_.get_allocated_width() &&
                   layoutMinute_ == now.epochMillis() / 60'000 &&
                   offsets_.size() == data_->model.entries.size() + 1;
    std::vector<int> rows;
    if (inPlace) {
        const RowMeasure measure = rowMeasure(now);
        for (std::size_t i = 0; i < data_->model.entries.size() && inPlace; ++i) {
            const NoteListEntry& e = data_->model.entries[i];
            if (e.kind != NoteListEntryKind::thought || !changed.contains(e.thought->id)) {
                continue;
            }
            inPlace = rowHeight(e, &measure) == heights_[i] &&
                      !(callbacks_.rowMotion && callbacks_.rowMotion(e.thought->id));
            rows.push_back(static_cast<int>(i));
        }
    }
    if (!inPlace) {
        relayout();
        return;
    }
    for (const int row : rows) {
        const Gdk::Rectangle r = rowRect(row);
        canvas_.queue_draw_area(r.get_x(), r.get_y(), r.get_width(), r.get_height());
    }
}

void NoteListView::setSelection(std::set<std::int64_t> selected) {
    if (selected != selected_) {
        selected_ = std::move(selected);
        canvas_.selectionChanged();
        canvas_.queue_draw();
    }
}

void NoteListView::setAccent(bool accent) {
    if (accent != accent_) {
        accent_ = accent;
        canvas_.queue_draw();
    }
}

void NoteListView::setOpenIds(std::set<std::int64_t> open) {
    if (open != open_) {
        // Notes that start or stop being shown by a pane fade their outline in or out.
        for (const std::int64_t id : open) {
            if (!open_.contains(id)) {
                startAnimation(id, RowAnimation::outline);
            }
        }
        for (const std::int64_t id : open_) {
            if (!open.contains(id)) {
                startAnimation(id, RowAnimation::outline);
            }
        }
        open_ = std::move(open);
        canvas_.queue_draw();
    }
}

RowMeasure NoteListView::rowMeasure(const DateTime& now) {
    RowMeasure m;
    m.widget = &canvas_;
    m.texts = &texts_;
    m.width = canvas_.get_allocated_width();
    m.now = now;
    m.festiveEventId = data_ ? data_->festive.eventId : std::nullopt;
    m.accent = accent_;
    return m;
}

void NoteListView::relayout() {
    offsets_.clear();
    heights_.clear();
    double y = 6 + padTop_;
    const DateTime now = DateTime::now();
    layoutWidth_ = canvas_.get_allocated_width();
    layoutMinute_ = now.epochMillis() / 60'000;
    if (data_) {
        const RowMeasure measure = rowMeasure(now);
        offsets_.reserve(data_->model.entries.size() + 1);
        heights_.reserve(data_->model.entries.size());
        for (const NoteListEntry& e : data_->model.entries) {
            offsets_.push_back(y);
            double h = rowHeight(e, &measure);
            heights_.push_back(h);
            if (e.kind == NoteListEntryKind::thought && callbacks_.rowMotion) {
                if (const auto motion = callbacks_.rowMotion(e.thought->id)) {
                    h *= motion->heightFactor;  // a leaving row closes
                }
            }
            y += h;
        }
    }
    offsets_.push_back(y + kBottomPadding + padBottom_);
    updateAdjustment();
    canvas_.queue_draw();
}

void NoteListView::updateAdjustment() {
    const double page = std::max(1, canvas_.get_allocated_height());
    const double upper = std::max(contentHeight(), page);
    const double value = std::clamp(adjustment_->get_value(), 0.0, upper - page);
    adjustment_->configure(value, 0, upper, kScrollStep, page * 0.9, page);
    showScrollbar(upper > page + 0.5);
}

void NoteListView::showScrollbar(bool shown) {
    scrollbarShown_.disconnect();
    if (shown == scrollbar_.get_visible()) {
        return;
    }
    if (!allocating_) {
        scrollbar_.set_visible(shown);
        return;
    }
    // Shown while the box is still placing its children, the scrollbar was placed with a size
    // the box never measured for it (an unbounded width): its input window then lay over the
    // rows and took their clicks, so a note could not be pressed or dragged.
    scrollbarShown_ = Glib::signal_idle().connect([this, shown] {
        scrollbar_.set_visible(shown);
        return false;
    });
}

void NoteListView::setPadding(double top, double bottom) {
    if (top == padTop_ && bottom == padBottom_) {
        return;
    }
    padTop_ = top;
    padBottom_ = bottom;
    relayout();
}

double NoteListView::scrollOffset() const {
    return adjustment_->get_value();
}

void NoteListView::scrollTo(double offset) {
    const double max = adjustment_->get_upper() - adjustment_->get_page_size();
    adjustment_->set_value(std::clamp(offset, 0.0, std::max(0.0, max)));
}

bool NoteListView::revealThought(std::int64_t thoughtId) {
    const int index = thoughtIndex(thoughtId);
    if (index < 0) {
        return false;
    }
    const double top = offsets_[index];
    const double bottom = offsets_[index + 1];
    const double page = adjustment_->get_page_size();
    // Clear of what lies over the list's padding (the phone's header and composer).
    if (top < scrollOffset() + padTop_) {
        scrollTo(top - padTop_ - 6);
    } else if (bottom > scrollOffset() + page - padBottom_) {
        scrollTo(bottom - page + padBottom_ + 6);
    }
    return true;
}

int NoteListView::entryAt(double y) const {
    if (!data_ || offsets_.size() < 2) {
        return -1;
    }
    const double content = y + scrollOffset();
    // Below the last row (the list's foot padding and the empty room under a short list) lies
    // no entry: a click there selects nothing.
    if (content >= offsets_.back() - kBottomPadding - padBottom_) {
        return -1;
    }
    const auto it = std::upper_bound(offsets_.begin(), offsets_.end() - 1, content);
    if (it == offsets_.begin()) {
        return -1;
    }
    const int index = static_cast<int>(it - offsets_.begin()) - 1;
    return index < static_cast<int>(data_->model.entries.size()) ? index : -1;
}

Gdk::Rectangle NoteListView::rowRect(int index) const {
    if (index < 0 || index + 1 >= static_cast<int>(offsets_.size())) {
        return {};
    }
    const double top = offsets_[index] - scrollOffset();
    return Gdk::Rectangle(0, static_cast<int>(std::lround(top)), canvas_.get_allocated_width(),
                          static_cast<int>(std::lround(offsets_[index + 1] - offsets_[index])));
}

std::optional<std::optional<std::int64_t>> NoteListView::listedFolderOf(
    std::int64_t thoughtId) const {
    const int index = thoughtIndex(thoughtId);
    if (index < 0) {
        return std::nullopt;
    }
    return data_->model.entries[static_cast<std::size_t>(index)].thought->riverId;
}

int NoteListView::thoughtIndex(std::int64_t thoughtId) const {
    if (!data_) {
        return -1;
    }
    const auto& entries = data_->model.entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].kind == NoteListEntryKind::thought && entries[i].thought->id == thoughtId) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int NoteListView::folderIndex(std::int64_t riverId) const {
    if (!data_) {
        return -1;
    }
    const auto& entries = data_->model.entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].kind == NoteListEntryKind::folder && entries[i].river->id == riverId) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void NoteListView::setEmptyStatePainted(bool painted) {
    if (painted != emptyStatePainted_) {
        emptyStatePainted_ = painted;
        canvas_.queue_draw();
    }
}

bool NoteListView::onDraw(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (!data_) {
        return false;
    }
    const double width = canvas_.get_allocated_width();
    const double height = canvas_.get_allocated_height();
    const double top = scrollOffset();
    const auto& entries = data_->model.entries;
    if (entries.empty()) {
        if (emptyStatePainted_) {
            paintEmptyState(canvas_, cr, width, height);
        }
        return true;
    }
    const DateTime now = DateTime::now();
    if (width != layoutWidth_ || now.epochMillis() / 60'000 != layoutMinute_) {
        relayout();  // the pills' labels (and so their runs) follow the time
    }
    const int first = std::max(0, entryAt(0));
    cursedBadge_.reset();
    RowRect badge;
    // A frame that redraws part of the list (a saved row's patch, a hover) paints only the rows
    // across its clip: every other row would be clipped away whole, yet each costs its flags,
    // its texts and its glyph runs. A row with a running animation, or one moving from
    // elsewhere, may reach beyond its own rows, so those are painted; so is a cursed row, since
    // painting it is how the list learns where its badge is.
    double clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
    cr->get_clip_extents(clipLeft, clipTop, clipRight, clipBottom);
    const bool everyRow = !animations_.empty() || dragging_;
    for (std::size_t i = static_cast<std::size_t>(first); i < entries.size(); ++i) {
        const double y = offsets_[i] - top;
        if (y > height) {
            break;
        }
        const NoteListEntry& e = entries[i];
        if (!everyRow && !rowReaches(i, y, clipTop, clipBottom) &&
            (e.kind != NoteListEntryKind::thought ||
             (!data_->festive.cursed(e.thought->id) &&
              !(callbacks_.rowMotion && callbacks_.rowMotion(e.thought->id))))) {
            continue;
        }
        RowPaintState state;
        state.hovered = static_cast<int>(i) == hover_ && !dragging_;
        state.dropTarget = static_cast<int>(i) == dropHover_;
        // Every frame of the list paints its shown rows: a section header's text too is laid
        // out once, not in each frame (a save's row patch, a hover).
        state.texts = &texts_;
        if (e.kind == NoteListEntryKind::thought) {
            state.selected = selected_.contains(e.thought->id);
            state.dropTarget = false;  // the absorbing row settles its title instead
            state.open = open_.contains(e.thought->id);
            state.note = rowFlags(static_cast<int>(i));
            state.hovered = state.note.hovered;
            if (state.note.cursed) {
                state.cursedBadge = &badge;
                cursedBadge_ = std::make_pair(e.thought->id, RowRect{});
            }
        }
        if (e.kind == NoteListEntryKind::thought && callbacks_.rowMotion) {
            if (const auto motion = callbacks_.rowMotion(e.thought->id)) {
                const auto& theme = design::ThemeRuntime::instance().drawn();
                paintRowInMotion(cr, *motion, y, width, offsets_[i + 1] - offsets_[i], heights_[i],
                                 theme.isDark(), theme.scheme.onSurface,
                                 [&](const Cairo::RefPtr<Cairo::Context>& rowCr, double top) {
                                     paintRow(canvas_, rowCr, e, top, width, state, now);
                                 });
                continue;
            }
        }
        if (e.kind == NoteListEntryKind::thought) {
            // The press shrinks (or dims) the row; a dragged group's selected rows fade.
            const std::int64_t id = e.thought->id;
            const double scale = pressScale(id);
            double opacity = pressOpacity(id);
            if (state.selected) {
                opacity *= 1 - 0.48 * groupFade();
            }
            if (scale != 1 || opacity < 1) {
                const double h = heights_[i];
                cr->save();
                cr->translate(width / 2, y + h / 2);
                cr->scale(scale, scale);
                cr->translate(-width / 2, -(y + h / 2));
                cr->push_group();
                paintRow(canvas_, cr, e, y, width, state, now);
                cr->pop_group_to_source();
                cr->paint_with_alpha(opacity);
                cr->restore();
                paintBacklight(cr, static_cast<int>(i), y, width);
                if (state.cursedBadge != nullptr) {
                    cursedBadge_->second = badge;
                }
                continue;
            }
        }
        if (dragFolder_ && e.kind == NoteListEntryKind::folder && e.river->id == *dragFolder_) {
            // The carried folder's row stays in its place, faded.
            cr->push_group();
            paintRow(canvas_, cr, e, y, width, state, now);
            cr->pop_group_to_source();
            cr->paint_with_alpha(0.52);
            continue;
        }
        paintRow(canvas_, cr, e, y, width, state, now);
        paintBacklight(cr, static_cast<int>(i), y, width);
        if (state.cursedBadge != nullptr) {
            cursedBadge_->second = badge;
        }
    }
    paintKeyboardRow(cr, width);
    return true;
}

bool NoteListView::rowReaches(std::size_t index, double y, double top, double bottom) const {
    // A few pixels of slack either way, for an edge drawn on a row's last pixel row.
    constexpr double kSlack = 8;
    const double extent = std::max(offsets_[index + 1] - offsets_[index], heights_[index]);
    return y + extent + kSlack > top && y - kSlack < bottom;
}

bool NoteListView::onScroll(GdkEventScroll* event) {
    if (swipeScroll(event)) {
        return true;
    }
    double dy = 0;
    switch (event->direction) {
        case GDK_SCROLL_UP:
            dy = -kScrollStep;
            break;
        case GDK_SCROLL_DOWN:
            dy = kScrollStep;
            break;
        case GDK_SCROLL_SMOOTH:
            dy = event->delta_y * kScrollStep;
            break;
        default:
            return false;
    }
    if (event->direction == GDK_SCROLL_SMOOTH && callbacks_.touchScroll) {
        GdkDevice* device = gdk_event_get_source_device(reinterpret_cast<GdkEvent*>(event));
        const GdkInputSource source =
            device != nullptr ? gdk_device_get_source(device) : GDK_SOURCE_MOUSE;
        if ((source == GDK_SOURCE_TOUCHPAD || source == GDK_SOURCE_TOUCHSCREEN) &&
            callbacks_.touchScroll(
                dy, gdk_event_is_scroll_stop_event(reinterpret_cast<GdkEvent*>(event)))) {
            return true;
        }
    }
    scrollTo(scrollOffset() + dy);
    return true;
}

bool NoteListView::onPress(GdkEventButton* event) {
    if (event->type != GDK_BUTTON_PRESS) {
        return false;
    }
    const int index = entryAt(event->y);
    if (index < 0) {
        return false;
    }
    const NoteListEntry& e = data_->model.entries[index];
    if (e.kind == NoteListEntryKind::thought && callbacks_.rowMotion) {
        if (const auto motion = callbacks_.rowMotion(e.thought->id);
            motion && motion->ignoresPointer) {
            return true;  // a leaving row takes no clicks
        }
    }
    if (event->button == 3 && e.kind == NoteListEntryKind::folder && callbacks_.folderMenu) {
        callbacks_.folderMenu(e.river->id);
        return true;
    }
    if (event->button == 3 && e.kind == NoteListEntryKind::thought && callbacks_.thoughtMenu) {
        callbacks_.thoughtMenu(e.thought->id, event);
        return true;
    }
    if (event->button != 1) {
        return false;
    }
    pressedPart_.reset();
    if (e.kind == NoteListEntryKind::thought) {
        const Gdk::Rectangle r = rowRect(index);
        pressedPart_ = noteRowPartAt(e, canvas_.get_allocated_width(), rowFlags(index), event->x,
                                     event->y - r.get_y());
    }
    pressed_ = index;
    // The keyboard carries on from the row clicked.
    markKeyboardRow(index);
    canvas_.grab_focus();
    pressX_ = event->x;
    pressY_ = event->y;
    if (e.kind == NoteListEntryKind::thought) {
        startGrabHold(e.thought->id);  // the row may be picked up: a hint that fills while held
        pressDown(e.thought->id, event->x, event->y);
    }
    return true;
}

bool NoteListView::onRelease(GdkEventButton* event) {
    releaseGrabHold();
    pressUp();
    const int index = entryAt(event->y);
    const int pressed = std::exchange(pressed_, -1);
    if (event->button != 1 || index < 0 || index != pressed || dragging_) {
        dragging_ = false;
        return false;
    }
    // A copy: the callbacks may replace the data.
    const NoteListEntry e = data_->model.entries[index];
    const std::optional<NoteRowPart> part = std::exchange(pressedPart_, std::nullopt);
    if (e.kind == NoteListEntryKind::thought && part && *part != NoteRowPart::body) {
        const Gdk::Rectangle r = rowRect(index);
        if (noteRowPartAt(e, canvas_.get_allocated_width(), rowFlags(index), event->x,
                          event->y - r.get_y()) == *part) {
            onRowPart(e.thought->id, *part);
        }
        return true;
    }
    switch (e.kind) {
        case NoteListEntryKind::thought: {
            NoteClick click;
            click.shift = (event->state & GDK_SHIFT_MASK) != 0;
            click.toggle =
                (event->state & (GDK_CONTROL_MASK | GDK_META_MASK | GDK_SUPER_MASK)) != 0;
            if (callbacks_.thoughtClicked) {
                callbacks_.thoughtClicked(e.thought->id, click);
            }
            break;
        }
        case NoteListEntryKind::folder:
            if (inDisclosure(e, event->x) && callbacks_.folderToggled) {
                callbacks_.folderToggled(e.river->id);
            } else if (!inDisclosure(e, event->x) && callbacks_.folderSelected) {
                callbacks_.folderSelected(e.river->id);
            }
            break;
        case NoteListEntryKind::folderMore:
            if (callbacks_.showMoreToggled) {
                callbacks_.showMoreToggled(*e.riverId);
            }
            break;
        default:
            break;
    }
    return true;
}

bool NoteListView::onMotion(GdkEventMotion* event) {
    if (press_.pressed()) {
        press_.move(event->x, event->y);  // more than 10 px away lets the press go
        startFeedbackTick();
    }
    const int index = entryAt(event->y);
    if (index != hover_) {
        hover_ = index;
        canvas_.queue_draw();
    }
    std::optional<NoteRowPart> part;
    if (index >= 0 && data_->model.entries[index].kind == NoteListEntryKind::thought) {
        const Gdk::Rectangle r = rowRect(index);
        part = noteRowPartAt(data_->model.entries[index], canvas_.get_allocated_width(),
                             rowFlags(index), event->x, event->y - r.get_y());
    }
    // The cursed badge (where it was last drawn) explains itself.
    bool onBadge = false;
    if (part && cursedBadge_ && data_->model.entries[index].thought->id == cursedBadge_->first) {
        const Gdk::Rectangle r = rowRect(index);
        onBadge = cursedBadge_->second.contains(event->x, event->y - r.get_y());
    }
    if (part != hoverPart_ || onBadge != hoverBadge_) {
        hoverPart_ = part;
        hoverBadge_ = onBadge;
        const std::string tip = onBadge ? std::string(festive::kCursedBadgeTooltip)
                                : part  ? noteRowTooltip(data_->model.entries[index], *part)
                                        : std::string();
        canvas_.set_tooltip_text(tip);
        canvas_.set_has_tooltip(!tip.empty());
        canvas_.queue_draw();
    }
    if (pressed_ < 0 || dragging_ || (event->state & GDK_BUTTON1_MASK) == 0) {
        return false;
    }
    const NoteListEntry& e = data_->model.entries[pressed_];
    const bool folder = e.kind == NoteListEntryKind::folder && e.river != nullptr;
    if ((e.kind != NoteListEntryKind::thought && !folder) ||
        !canvas_.drag_check_threshold(static_cast<int>(pressX_), static_cast<int>(pressY_),
                                      static_cast<int>(event->x), static_cast<int>(event->y))) {
        return false;
    }
    dragging_ = true;
    if (folder) {
        dragFolder_ = e.river->id;
        gtk_drag_begin_with_coordinates(GTK_WIDGET(canvas_.gobj()),
                                        Gtk::TargetList::create(folderDragTargets())->gobj(),
                                        GDK_ACTION_MOVE, 1, reinterpret_cast<GdkEvent*>(event),
                                        static_cast<int>(pressX_), static_cast<int>(pressY_));
        canvas_.queue_draw();
        return true;
    }
    dragIds_ = callbacks_.dragTargets ? callbacks_.dragTargets(e.thought->id)
                                      : std::vector<std::int64_t>{e.thought->id};
    dragNote_ = *e.thought;
    // Where the carried notes live, read once: each motion over a folder row asks.
    dragNoteFolders_.clear();
    const std::set<std::int64_t> carried(dragIds_.begin(), dragIds_.end());
    for (const NoteListEntry& entry : data_->model.entries) {
        if (entry.kind == NoteListEntryKind::thought && carried.contains(entry.thought->id)) {
            dragNoteFolders_.emplace(entry.thought->id, entry.thought->riverId);
        }
    }
    const auto targets = Gtk::TargetList::create(noteDragTargets());
    gtk_drag_begin_with_coordinates(GTK_WIDGET(canvas_.gobj()), targets->gobj(), GDK_ACTION_MOVE, 1,
                                    reinterpret_cast<GdkEvent*>(event), static_cast<int>(pressX_),
                                    static_cast<int>(pressY_));
    canvas_.queue_draw();
    return true;
}

bool NoteListView::onLeave(GdkEventCrossing*) {
    // The hovered part's tooltip goes with the pointer: kept, GTK would show it again wherever
    // the pointer comes back (an overlay that covered the list closes), on any part or none.
    hoverPart_.reset();
    hoverBadge_ = false;
    canvas_.set_tooltip_text("");
    canvas_.set_has_tooltip(false);
    if (hover_ >= 0) {
        hover_ = -1;
        canvas_.queue_draw();
    }
    return false;
}

void NoteListView::pressDown(std::int64_t thoughtId, double x, double y) {
    press_.setReducedMotion(design::ThemeRuntime::reducedMotion());
    pressThought_ = thoughtId;
    press_.down(x, y);
    startFeedbackTick();
}

void NoteListView::pressUp() {
    if (press_.pressed()) {
        press_.up();
        startFeedbackTick();
    }
}

double NoteListView::pressScale(std::int64_t thoughtId) const {
    return thoughtId == pressThought_ ? press_.scale() : 1.0;
}

double NoteListView::pressOpacity(std::int64_t thoughtId) const {
    return thoughtId == pressThought_ ? press_.opacity() : 1.0;
}

double NoteListView::groupFade() const {
    constexpr double kFadeUs = 140'000;
    const double t = std::clamp((g_get_monotonic_time() - fadeStartUs_) / kFadeUs, 0.0, 1.0);
    const double eased = 1 - std::pow(1 - t, 3);  // ease-out cubic
    return fadeFrom_ + (fadeTo_ - fadeFrom_) * eased;
}

void NoteListView::fadeGroup(bool out) {
    const double target = out ? 1.0 : 0.0;
    if (target == fadeTo_) {
        return;
    }
    fadeFrom_ = design::ThemeRuntime::reducedMotion() ? target : groupFade();
    fadeTo_ = target;
    fadeStartUs_ = g_get_monotonic_time();
    startFeedbackTick();
}

void NoteListView::startFeedbackTick() {
    canvas_.queue_draw();
    if (feedbackTick_.connected()) {
        return;
    }
    feedbackLastUs_ = g_get_monotonic_time();
    feedbackTick_ = Glib::signal_timeout().connect(
        [this] {
            const std::int64_t now = g_get_monotonic_time();
            const double dt = (now - feedbackLastUs_) / 1e6;
            feedbackLastUs_ = now;
            const bool pressing = press_.tick(dt) || press_.pressed();
            const bool fading = now - fadeStartUs_ < 160'000;
            canvas_.queue_draw();
            return pressing || fading;
        },
        16);
}

}  // namespace kestrova::home
