/*
 * Shows a week, or a single day, of calendar entries as tiles on a scrolling time grid and lets
 * the pointer select, move, resize and create them. Data comes in through setInputs, and relayout
 * turns it into tiles_ and markers_, which drawing and hit testing then share. The click gesture
 * records where a press landed, and the drag gesture reads that record to decide between a move
 * and a resize. While either runs, the new times live in the preview fields; committing clears
 * them and hands the times to the owner through a callback. The view does not edit its entries
 * itself, so a change becomes permanent when the owner calls setInputs again.
 */
#include "features/calendar/widgets/week_calendar_view.h"

#include <glibmm/main.h>
#include <gtkmm/image.h>

#include <cmath>

#include "design/widgets/cairo_effects.h"
#include "design/widgets/text_painter.h"
#include "design/widgets/theme_runtime.h"
#include "features/calendar/logic/calendar_colors.h"
#include "features/calendar/widgets/river_drawer.h"
#include "features/calendar/widgets/text_cache.h"
#include "features/calendar/widgets/tile_cache.h"
#include "features/calendar/widgets/week_event_card.h"

namespace kestrova::calendar {
namespace {

namespace dc = design::cairo;
using design::Argb;
using design::withOpacity;

// The resize band lies around a tile's bottom edge, 18 px above it and 6 px below. A tile with top
// 100 and height 60 can be gripped from y = 142 to y = 166.
constexpr double kHandleAbove = 18;
constexpr double kHandleBelow = 6;
// Pointer travel in pixels below which a press still counts as a click: an offset of (2, 3) is
// about 3.6 and starts nothing, while (0, 4) starts a drag.
constexpr double kDragStart = 4;

// Also called again on a button already in use, as setDrawerExpanded does to swap the icon. A null
// tooltip leaves the present one untouched rather than removing it.
Gtk::Button* iconButton(Gtk::Button& b, const char* icon, const char* tooltip) {
    b.set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    b.set_relief(Gtk::RELIEF_NONE);
    if (tooltip != nullptr) {
        b.set_tooltip_text(tooltip);
    }
    return &b;
}

// A null name drops the widget's own cursor, so the parent window's shows again. A widget that is
// not realized has no window yet, and the call then does nothing.
void setCursor(Gtk::Widget& w, const char* name) {
    auto window = w.get_window();
    if (!window) {
        return;
    }
    window->set_cursor(name ? Gdk::Cursor::create(w.get_display(), name)
                            : Glib::RefPtr<Gdk::Cursor>());
}

}  // namespace

// The caches, drawer and card are built before setInputs runs at the end, because that call lays
// out the tiles and refreshes the drawer. The signal handlers capture this, so whatever can fire
// after the view is gone has to be undone in the destructor.
WeekCalendarView::WeekCalendarView(CalendarZone zone, WeekViewInputs inputs,
                                   WeekViewCallbacks callbacks)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      zone_(std::move(zone)),
      inputs_(std::move(inputs)),
      callbacks_(std::move(callbacks)) {
    set_name("week-calendar-view");
    text_ = std::make_unique<TextCache>(grid_);
    tileCache_ = std::make_unique<TileCache>();
    // Starts with the rivers of the first entries switched on; setInputs later derives the next
    // set from this one, so it must be filled before that call.
    activeRiverIds_ = riverKeysOf(inputs_.entries);
    selectedId_ = inputs_.selectedThoughtId;
    buildHeader();
    dayLabels_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        drawDayLabels(cr);
        return true;
    });
    grid_.add_events(Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK |
                     Gdk::LEAVE_NOTIFY_MASK);
    grid_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        drawGrid(cr);
        return true;
    });
    // The day width comes from the allocated width, so a new size means new tile boxes and not
    // just a redraw.
    grid_.signal_size_allocate().connect([this](Gtk::Allocation&) { relayout(); });
    grid_.signal_motion_notify_event().connect([this](GdkEventMotion* e) { return onMotion(e); });
    press_ = Gtk::GestureMultiPress::create(grid_);
    press_->set_button(GDK_BUTTON_PRIMARY);
    press_->signal_pressed().connect([this](int n, double x, double y) { onPressed(n, x, y); });
    press_->signal_released().connect([this](int n, double x, double y) { onReleased(n, x, y); });
    drag_ = Gtk::GestureDrag::create(grid_);
    drag_->set_button(GDK_BUTTON_PRIMARY);
    // The gesture reports offsets from its starting point. Adding the position stored by onPressed
    // turns them back into grid coordinates, which updateMove expects.
    drag_->signal_drag_update().connect(
        [this](double ox, double oy) { updateMove(pressX_ + ox, pressY_ + oy); });
    drag_->signal_drag_end().connect([this](double, double) {
        // Taken before the commit, which empties moving_ and resizing_. onReleased can then
        // recognise the end of a drag whichever of the two gestures handles the release first.
        pressDragged_ = moving_.has_value() || resizing_.has_value();
        if (moving_) {
            commitMove();
        } else if (resizing_) {
            commitResize();
        }
        pressedTile_.reset();
    });
    drag_->signal_cancel().connect([this](GdkEventSequence*) {
        if (moving_) {
            cancelMove();
        } else if (resizing_) {
            commitResize();
        }
    });

    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_.set_overlay_scrolling(false);
    scroller_.add(grid_);
    // Fires when the scroll range or page size changes, which is when a jump that scrollToHour had
    // to put off can be tried again.
    scroller_.get_vadjustment()->signal_changed().connect([this] {
        if (pendingScrollHour_) {
            scrollToHour(*pendingScrollHour_);
        }
    });
    // Tiles keep their labels at the top of what shows of them: a scroll moves the labels.
    scroller_.get_vadjustment()->signal_value_changed().connect([this] { grid_.queue_draw(); });
    gridColumn_.pack_start(dayLabels_, Gtk::PACK_SHRINK);
    gridColumn_.pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
    body_.pack_start(gridColumn_, Gtk::PACK_EXPAND_WIDGET);
    drawer_ = std::make_unique<RiverDrawer>(*this);
    body_.pack_start(*drawer_, Gtk::PACK_SHRINK);
    if (inputs_.showWeekHeader) {
        pack_start(header_, Gtk::PACK_SHRINK);
    }
    pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
    card_ = std::make_unique<WeekEventCard>(*this);

    // The now line moves once a minute.
    minuteTimer_ = Glib::signal_timeout().connect_seconds(
        [this] {
            grid_.queue_draw();
            return true;
        },
        60);
    themeChanged_ = design::ThemeRuntime::instance().signalChanged().connect([this] {
        // Both caches are emptied before the redraw is asked for, so the next drawing fills them
        // under the new theme.
        text_->clear();
        tileCache_->clear();
        grid_.queue_draw();
        dayLabels_.queue_draw();
    });
    // Compares the inputs with themselves, so neither the week nor the selection counts as changed
    // and no scroll is queued. That is why selectedId_ was set by hand above and why the first
    // scroll is left to the map handler below.
    setInputs(inputs_);
    show_all();
    // Hidden parts stay hidden when the page around shows everything.
    drawer_->set_no_show_all(!inputs_.showRiverDrawer);
    drawer_->set_visible(inputs_.showRiverDrawer);
    header_.set_no_show_all(!inputs_.showWeekHeader);
    header_.set_visible(inputs_.showWeekHeader);
    signal_map().connect([this] {
        // Runs for the first mapping alone, so hiding and showing the view again keeps the user's
        // scroll position. The idle call lets the layout settle first, and its token covers a view
        // destroyed in the meantime.
        if (!scrolledOnce_) {
            scrolledOnce_ = true;
            Glib::signal_idle().connect_once([this, alive = guard_.token()] {
                if (!alive) {
                    return;
                }
                // Stays empty when nothing is selected or the selected entry is not among the
                // inputs; scrollHourFor then chooses an hour without a timing.
                std::optional<CalendarEventTiming> t;
                if (selectedId_) {
                    if (const auto* e = entryById(*selectedId_)) {
                        t = e->timing(zone_);
                    }
                }
                scrollToHour(scrollHourFor(t, zone_));
            });
        }
    });
}

// The tick callback, the minute timer and the theme signal call into this object, so they are
// detached first. Disposing the guard does the same for idle calls already queued with a token.
WeekCalendarView::~WeekCalendarView() {
    if (tweenTick_ != 0) {
        grid_.remove_tick_callback(tweenTick_);
    }
    minuteTimer_.disconnect();
    themeChanged_.disconnect();
    guard_.dispose();
    // The card's popover goes while the grid it points at is still whole.
    card_.reset();
}

// The navigation buttons do not change the week themselves. They report the wanted week start, and
// the view changes when the owner answers with new inputs.
void WeekCalendarView::buildHeader() {
    iconButton(drawerToggle_, "pan-end-symbolic", "Hide rivers");
    drawerToggle_.signal_clicked().connect([this] { setDrawerExpanded(!drawerExpanded_); });
    rangeLabel_.set_name("week-range-label");
    rangeLabel_.set_xalign(0);
    rangeLabel_.get_style_context()->add_class("calendar-title");
    iconButton(previous_, "go-previous-symbolic", nullptr);
    iconButton(next_, "go-next-symbolic", nullptr);
    today_.set_relief(Gtk::RELIEF_NONE);
    today_.signal_clicked().connect([this] {
        if (callbacks_.onWeekChanged) {
            callbacks_.onWeekChanged(zone_.startOfWeek(DateTime::now()));
        }
    });
    previous_.signal_clicked().connect([this] {
        if (callbacks_.onWeekChanged) {
            // The start of the shown week is read at the moment of the click, so repeated clicks
            // step on from whatever week setInputs last delivered.
            callbacks_.onWeekChanged(zone_.addCalendarDays(inputs_.weekStart, -7));
        }
    });
    next_.signal_clicked().connect([this] {
        if (callbacks_.onWeekChanged) {
            callbacks_.onWeekChanged(zone_.addCalendarDays(inputs_.weekStart, 7));
        }
    });
    header_.set_margin_bottom(8);
    header_.pack_start(drawerToggle_, Gtk::PACK_SHRINK);
    header_.pack_start(rangeLabel_, Gtk::PACK_EXPAND_WIDGET);
    header_.pack_start(today_, Gtk::PACK_SHRINK);
    header_.pack_start(previous_, Gtk::PACK_SHRINK);
    header_.pack_start(next_, Gtk::PACK_SHRINK);
}

// The comparisons with the old inputs must come before the move into inputs_. The move also
// destroys the entries that tiles_ points into, so no tile's entry may be followed until relayout
// has rebuilt the tiles.
void WeekCalendarView::setInputs(WeekViewInputs inputs) {
    const bool weekChanged = !zone_.isSameDay(inputs.weekStart, inputs_.weekStart);
    const bool selectionChanged = inputs.selectedThoughtId != inputs_.selectedThoughtId;
    // A selection the grid made itself (a press, a drop) is already in view: only one from
    // outside (a route, a notification) scrolls, or every drop would jump to the tile's hour.
    const bool selectedElsewhere = selectionChanged && inputs.selectedThoughtId != selectedId_ &&
                                   inputs.selectedThoughtId != reportedSelection_;
    std::set<std::int64_t> riverIds;
    for (const db::River& r : inputs.rivers) {
        riverIds.insert(r.id);
    }
    inputs_ = std::move(inputs);
    // Works from the previous set of active rivers together with the new entries and river ids, so
    // the user's choice in the drawer is an input here and is not simply reset.
    activeRiverIds_ = followRiverInputs(activeRiverIds_, inputs_.entries, riverIds);
    riversById_.clear();
    for (const db::River& r : inputs_.rivers) {
        riversById_.emplace(r.id, r);
    }
    geometry_ = WeekGeometry::of(inputs_.dense);
    span_ = weekSpanOf(zone_, inputs_.weekStart, inputs_.singleDay);
    // A width of -1 leaves the width to the container, while the fixed height gives the scroller
    // its range.
    grid_.set_size_request(-1, static_cast<int>(geometry_.gridHeight()));
    dayLabels_.set_size_request(-1, static_cast<int>(geometry_.dayHeaderHeight));
    rangeLabel_.set_markup("<span size='large' weight='bold'>" +
                           weekRangeLabel(zone_, inputs_.weekStart) + "</span>");
    // Applied just when the owner's selection differs from the owner's last one. A plain refresh
    // of entries therefore keeps what the user has selected in the grid.
    if (selectionChanged) {
        selectedId_ = inputs_.selectedThoughtId;
    }
    // The card may be showing an entry that the new inputs no longer contain.
    if (card_ && card_->shownEntryId() && !entryById(*card_->shownEntryId())) {
        closeEventPopover();
    }
    relayout();
    if (drawer_) {
        drawer_->refresh();
    }
    // A drag past the edge can change the week while the tile is held, and the grid must not
    // scroll away under the pointer then. Otherwise a new week opens at hour 7, which takes
    // precedence over scrolling to a new selection.
    if (weekChanged && !moving_) {
        Glib::signal_idle().connect_once([this, alive = guard_.token()] {
            if (alive) {
                scrollToHour(7);
            }
        });
    } else if (selectedElsewhere && selectedId_) {
        if (const auto* e = entryById(*selectedId_)) {
            // The timing is copied into the idle call, because the entry pointer may be gone after
            // another setInputs.
            const auto t = e->timing(zone_);
            if (t.start || t.due) {
                Glib::signal_idle().connect_once([this, t, alive = guard_.token()] {
                    if (alive) {
                        scrollToHour(scrollHourFor(t, zone_));
                    }
                });
            }
        }
    }
}

// Converts an hour to pixels and keeps it within the scroll range. With 60 px per hour, an upper
// bound of 1440 and a page of 600, hour 7 gives 420, while hour 20 gives 1200 and is cut to 840.
// One jump at most is pending; a later request replaces it.
void WeekCalendarView::scrollToHour(double hour) {
    auto adj = scroller_.get_vadjustment();
    // Before the scroller has its size the jump waits for it.
    if (adj->get_upper() <= adj->get_page_size() || adj->get_page_size() <= 1) {
        pendingScrollHour_ = hour;
        return;
    }
    pendingScrollHour_.reset();
    const double largest = std::max(0.0, adj->get_upper() - adj->get_page_size());
    adj->set_value(std::clamp(hour * geometry_.hourHeight, 0.0, largest));
}

// The pointers lead into inputs_.entries and are good until the next setInputs.
std::vector<const CalendarCommitmentEntry*> WeekCalendarView::activeEntries() const {
    std::vector<const CalendarCommitmentEntry*> out;
    for (const auto& e : inputs_.entries) {
        if (activeRiverIds_.contains(e.riverKey())) {
            out.push_back(&e);
        }
    }
    return out;
}

// Searches all entries, including those whose river is switched off, so a result does not mean
// that a tile exists. Returns null for an unknown id.
const CalendarCommitmentEntry* WeekCalendarView::entryById(std::int64_t id) const {
    for (const auto& e : inputs_.entries) {
        if (e.id() == id) {
            return &e;
        }
    }
    return nullptr;
}

// Rebuilds the tiles and deadline markers from the inputs, the active rivers and any resize
// preview. Tile pointers obtained earlier, for example from tileAt, are invalid afterwards.
void WeekCalendarView::relayout() {
    const int days = inputs_.singleDay ? 1 : 7;
    const double width = grid_.get_allocated_width();
    // With an illustrative gutter of 60, a grid 760 px wide gives seven days 100 px each. Before
    // the grid has a real size the difference can be negative, hence the floor of zero.
    dayWidth_ = std::max(0.0, (width - geometry_.gutterWidth) / days);
    const auto active = activeEntries();
    std::vector<const CalendarCommitmentEntry*> timed;
    std::vector<const CalendarCommitmentEntry*> due;
    for (const auto* e : active) {
        const auto t = e->timing(zone_);
        // The two tests are independent: an entry with both a time range and a due time gets tiles
        // and a marker.
        if (t.hasRange) {
            timed.push_back(e);
        }
        if (t.due) {
            due.push_back(e);
        }
    }
    std::map<std::pair<std::int64_t, int>, EventLayout> before;
    const std::int64_t nowUs = g_get_monotonic_time();
    for (const Tile& t : tiles_) {
        // Records the box as it appears at this moment, not its final place, so a glide
        // interrupted halfway goes on from there without a jump. Old tiles are read through their
        // own id and layout, since their entry pointers may already be dead.
        before[{t.id, t.slice}] = shownLayout(t, nowUs);
    }
    tiles_.clear();
    std::map<std::int64_t, int> slices;
    for (const auto& [key, day] : placeSlices(sliceTimedEntries(timed, zone_, span_))) {
        for (const PlacedSlice& p : day) {
            std::optional<SlicePreview> preview;
            // A resize reshapes the tile itself. During a move the tile keeps its former box, and
            // the preview times are left to the drawing.
            if (previewEntry_ && previewEntry_->id() == p.slice.entry->id() && !moving_) {
                preview = SlicePreview{previewStart_, previewEnd_};
            }
            const std::int64_t id = p.slice.entry->id();
            // The counter numbers an entry's slices in placement order, so one split in two gets 0
            // and 1. Id and slice together identify the same piece from one layout to the next.
            tiles_.push_back({p.slice.entry,
                              layoutSlice(p, key, zone_, geometry_, dayWidth_,
                                          inputs_.singleDay.has_value(), preview),
                              slices[id]++, id});
        }
    }
    // Boxes that changed glide from where they were shown; new and gone ones just appear.
    tweenFrom_.clear();
    for (const Tile& t : tiles_) {
        auto it = before.find({t.id, t.slice});
        if (it != before.end() &&
            (it->second.left != t.layout.left || it->second.top != t.layout.top ||
             it->second.width != t.layout.width || it->second.height != t.layout.height)) {
            tweenFrom_.emplace(it->first, it->second);
        }
    }
    if (!tweenFrom_.empty()) {
        startTween();
    }
    markers_ = deadlineMarkers(due, zone_, span_, geometry_, dayWidth_);
    grid_.queue_draw();
    dayLabels_.queue_draw();
}

namespace {
constexpr std::int64_t kTileTweenUs = 30'000;  // box changes and the ghost's fade
}  // namespace

// Starts or restarts the clock shared by gliding boxes; the ghost's fade has its own start time
// but runs on the same tick. With reduced motion or an unmapped grid, clearing both records makes
// shownLayout and ghostOpacity return their final values at once.
void WeekCalendarView::startTween() {
    if (design::ThemeRuntime::reducedMotion() || !grid_.get_mapped()) {
        tweenFrom_.clear();
        ghostStartUs_ = 0;
        return;
    }
    tweenStartUs_ = g_get_monotonic_time();
    // A running callback reads the new start time by itself, so a second one is not added.
    if (tweenTick_ != 0) {
        return;
    }
    tweenTick_ = grid_.add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
        // Asked for before the time check, so that a last frame with the final positions is still
        // drawn after the 30 ms are over.
        grid_.queue_draw();
        const std::int64_t now = g_get_monotonic_time();
        if (now - tweenStartUs_ < kTileTweenUs || now - ghostStartUs_ < kTileTweenUs) {
            return true;
        }
        tweenFrom_.clear();
        // Returning false makes GTK remove the callback. The id is zeroed first so that the
        // destructor does not remove it a second time.
        tweenTick_ = 0;
        return false;
    });
}

// Moves the four box values in a straight line from old to new; the rest of the layout is already
// the new one. A left edge going from 100 to 200 is shown at 150 after 15 ms.
EventLayout WeekCalendarView::shownLayout(const Tile& tile, std::int64_t nowUs) const {
    auto it = tweenFrom_.find({tile.id, tile.slice});
    if (it == tweenFrom_.end()) {
        return tile.layout;
    }
    const double t =
        std::clamp(static_cast<double>(nowUs - tweenStartUs_) / kTileTweenUs, 0.0, 1.0);
    EventLayout shown = tile.layout;
    const EventLayout& from = it->second;
    shown.left = from.left + (tile.layout.left - from.left) * t;
    shown.top = from.top + (tile.layout.top - from.top) * t;
    shown.width = from.width + (tile.layout.width - from.width) * t;
    shown.height = from.height + (tile.layout.height - from.height) * t;
    return shown;
}

// Fades from 1.0 to 0.35 over the tween time, passing 0.675 at 15 ms. A start time of zero means
// there is no fade, and the settled value applies.
double WeekCalendarView::ghostOpacity(std::int64_t nowUs) const {
    if (ghostStartUs_ == 0) {
        return 0.35;
    }
    const double t =
        std::clamp(static_cast<double>(nowUs - ghostStartUs_) / kTileTweenUs, 0.0, 1.0);
    return 1.0 - 0.65 * t;
}

// Tile layouts count from the right edge of the hour gutter, so the gutter is added to get grid
// coordinates. These are the final boxes, not those of a glide in progress, and each side is at
// least 1 px.
std::vector<Gdk::Rectangle> WeekCalendarView::tileRects() const {
    std::vector<Gdk::Rectangle> out;
    out.reserve(tiles_.size());
    for (const Tile& t : tiles_) {
        out.emplace_back(static_cast<int>(t.layout.left + geometry_.gutterWidth),
                         static_cast<int>(t.layout.top),
                         std::max(1, static_cast<int>(t.layout.width)),
                         std::max(1, static_cast<int>(t.layout.height)));
    }
    return out;
}

// Gives the entry's first slice, or nothing when it has no tile, as when its river is switched
// off.
std::optional<Gdk::Rectangle> WeekCalendarView::tileRect(std::int64_t entryId) const {
    for (const Tile& t : tiles_) {
        if (t.entry->id() == entryId) {
            return Gdk::Rectangle(static_cast<int>(t.layout.left + geometry_.gutterWidth),
                                  static_cast<int>(t.layout.top),
                                  std::max(1, static_cast<int>(t.layout.width)),
                                  std::max(1, static_cast<int>(t.layout.height)));
        }
    }
    return std::nullopt;
}

// Passes over slices whose label box is empty, so an entry in several pieces is represented by the
// first piece with a label.
std::optional<Gdk::Rectangle> WeekCalendarView::tileLabelRect(std::int64_t entryId) {
    for (const Tile& t : tiles_) {
        if (t.entry->id() == entryId) {
            const Gdk::Rectangle box = labelBox(*t.entry, t.layout);
            if (box.get_width() > 0 && box.get_height() > 0) {
                return box;
            }
        }
    }
    return std::nullopt;
}

const WeekCalendarView::Tile* WeekCalendarView::tileAt(double x, double y) const {
    const double cx = x - geometry_.gutterWidth;
    // The selected tile lies on top, so it wins; then the later (more cascaded) ones.
    for (const Tile& t : tiles_) {
        // The selected tile also reacts a few pixels below its edge, where the lower part of the
        // resize band lies. Without this, a press there would hit nothing or a neighbour.
        if (selectedId_ && t.entry->id() == *selectedId_ &&
            (t.layout.contains(cx, y) ||
             (cx >= t.layout.left && cx <= t.layout.left + t.layout.width && y >= t.layout.top &&
              y <= t.layout.top + t.layout.height + kHandleBelow))) {
            return &t;
        }
    }
    for (auto it = tiles_.rbegin(); it != tiles_.rend(); ++it) {
        if (it->layout.contains(cx, y)) {
            return &*it;
        }
    }
    return nullptr;
}

// Just the selected entry has a handle. On a selected tile no taller than 18 px the band covers
// the whole height, so a drag there resizes.
bool WeekCalendarView::onHandle(const Tile& tile, double y) const {
    return selectedId_ && tile.entry->id() == *selectedId_ &&
           y >= tile.layout.top + tile.layout.height - kHandleAbove &&
           y <= tile.layout.top + tile.layout.height + kHandleBelow;
}

// Callers that hold an entry from a tile pass a copy, because the callback may lead straight to
// setInputs, which replaces the entries. For the same reason selectedId_ and reportedSelection_
// are set before the callback is made.
void WeekCalendarView::selectEntry(const CalendarCommitmentEntry& entry) {
    selectedId_ = entry.id();
    lastRiverId_ = entry.riverKey();
    if (card_->shownEntryId() && *card_->shownEntryId() != entry.id()) {
        closeEventPopover();
    }
    grid_.queue_draw();
    if (callbacks_.onEntrySelected) {
        reportedSelection_ = entry.id();
        callbacks_.onEntrySelected(entry);
    }
}

// The owner is not told. The selection stays empty across later setInputs calls until the owner's
// own selectedThoughtId changes.
void WeekCalendarView::clearSelection() {
    closeEventPopover();
    if (selectedId_) {
        selectedId_.reset();
        previewEntry_.reset();
        previewStart_.reset();
        previewEnd_.reset();
        relayout();
    }
}

// n is the click count. The first press selects, a second one on a tile waits for its release, and
// a second one on empty space opens a card for a new event.
void WeekCalendarView::onPressed(int n, double x, double y) {
    pressX_ = x;
    pressY_ = y;
    pressHandled_ = false;
    pressDragged_ = false;
    const Tile* tile = tileAt(x, y);
    if (n == 1) {
        // Keeps the id rather than the tile, since selecting can trigger a new layout before the
        // drag begins.
        pressedTile_ = tile ? std::optional(tile->entry->id()) : std::nullopt;
        // Tested before the selection changes, so the press that selects a tile does not grip its
        // handle; a later press is needed to resize.
        pressOnHandle_ = tile && onHandle(*tile, y);
        if (tile && !pressOnHandle_) {
            const CalendarCommitmentEntry entry = *tile->entry;
            selectEntry(entry);
        }
        return;
    }
    if (n == 2) {
        pressedTile_ = tile ? std::optional(tile->entry->id()) : std::nullopt;
        pressOnHandle_ = false;
        if (tile) {
            return;  // the card opens on release unless this press becomes a drag
        }
        pressHandled_ = true;
        const auto slot = gridSlotAt(x - geometry_.gutterWidth, y, dayWidth_, geometry_.hourHeight);
        // No slot means that the point lies outside the bookable area, and no card opens.
        if (!slot) {
            return;
        }
        // The single-day view has one column, so the column number matters in the week view alone.
        // There, column 2 at 14:30 becomes the third day of the week, 14:30 to 15:30.
        const DateTime day = inputs_.singleDay
                                 ? zone_.dateOnly(*inputs_.singleDay)
                                 : zone_.addCalendarDays(inputs_.weekStart, slot->column);
        const DateTime start = zone_.atTimeOfDay(day, {slot->hour, slot->minute});
        openCardForNewEvent(start, start + std::chrono::hours(1),
                            Gdk::Rectangle(static_cast<int>(x), static_cast<int>(y), 1, 1));
    }
}

// A single click clears the selection when both its press and its release were on empty space. A
// double click on a tile opens its card, unless a drag made use of the press.
void WeekCalendarView::onReleased(int n, double x, double y) {
    if (moving_ || resizing_ || pressDragged_) {
        return;
    }
    const Tile* tile = tileAt(x, y);
    if (n == 1 && !tile && !pressedTile_) {
        clearSelection();
    } else if (n == 2 && tile && !pressHandled_) {
        const CalendarCommitmentEntry entry = *tile->entry;
        openCardForEntry(entry);
    }
}

// Returning false lets the event travel on to other handlers. During a resize the cursor is left
// alone, even when the pointer leaves the band.
bool WeekCalendarView::onMotion(GdkEventMotion* event) {
    if (moving_) {
        setCursor(grid_, "grabbing");
        return false;
    }
    if (resizing_) {
        return false;
    }
    const Tile* tile = tileAt(event->x, event->y);
    if (tile == nullptr) {
        setCursor(grid_, nullptr);
    } else {
        setCursor(grid_, onHandle(*tile, event->y) ? "ns-resize" : "pointer");
    }
    return false;
}

// Leaves moving_ empty when it declines, and updateMove takes that as the refusal. Entries without
// both a start and an end cannot be moved.
void WeekCalendarView::beginMove(const CalendarCommitmentEntry& entry, const EventLayout& origin) {
    if (entry.isExternal()) {
        if (callbacks_.toast) {
            callbacks_.toast(std::string(kReadOnlyMessage), false);
        }
        return;
    }
    if (resizing_) {
        return;
    }
    const auto t = entry.timing(zone_);
    if (!t.start || !t.end) {
        return;
    }
    closeEventPopover();
    // Holds its own copy of the entry, because a change of week during the drag replaces the
    // inputs. Starting from the press point makes the first update include the travel used up by
    // the drag threshold.
    moving_ = Move{entry, *t.start, *t.end, 0, 0, false, pressX_, pressY_, origin, 0, 0};
    ghostStartUs_ = g_get_monotonic_time();
    startTween();
    previewEntry_ = entry;
    previewStart_ = *t.start;
    previewEnd_ = *t.end;
    selectedId_ = entry.id();
    setCursor(grid_, "grabbing");
    grid_.queue_draw();
}

// Serves both kinds of drag: the first call past the threshold picks one, and later calls feed it.
void WeekCalendarView::updateMove(double x, double y) {
    if (!moving_ && !resizing_) {
        if (!pressedTile_ || std::hypot(x - pressX_, y - pressY_) < kDragStart) {
            return;
        }
        const CalendarCommitmentEntry* entry = entryById(*pressedTile_);
        const Tile* tile = tileAt(pressX_, pressY_);
        if (entry == nullptr || tile == nullptr) {
            return;
        }
        pressHandled_ = true;
        if (pressOnHandle_) {
            beginResize(*entry);
        } else {
            beginMove(*entry, tile->layout);
        }
        if (!moving_ && !resizing_) {
            // Forgetting the tile ends this drag attempt, so a read-only entry shows its message
            // once rather than on each further motion.
            pressedTile_.reset();
            return;
        }
    }
    if (resizing_) {
        updateResize(y - pressY_);
        return;
    }
    Move& m = *moving_;
    // Travel is summed step by step instead of being measured from the press, which allows it to
    // restart at zero after a switch of week. From a press at 100, positions 130 and 150 add 30
    // and 20, making 50.
    m.dx += x - m.lastX;
    m.dy += y - m.lastY;
    m.lastX = x;
    m.lastY = y;
    const double w = dayWidth_;
    const bool single = inputs_.singleDay.has_value();
    const bool cross = inputs_.allowCrossDayMove && !single;
    int dayIndex =
        static_cast<int>(zone_.daysBetween(zone_.startOfWeek(inputs_.weekStart), m.baseStart));
    // One drag changes the day or week at most once, because switched stays set for the rest of
    // it. A zero day width gives no basis for counting columns.
    if (!m.switched && w > 0) {
        const int steps = fiveMinuteSteps(m.dy, geometry_.hourHeight);
        const int shift = dayShiftOf(dayIndex, m.dx, w, cross, single);
        const double snappedX = shift * w;
        // Pixel height of the snapped steps: 3 steps are 15 minutes, or 15 px at 60 px per hour.
        const double snappedY = steps * 5 / 60.0 * geometry_.hourHeight;
        WeekSwitch sw = WeekSwitch::none;
        if (single && callbacks_.onDayChanged) {
            sw = daySwitchOf(m.dx, w);
            if (sw != WeekSwitch::none) {
                const int by = sw == WeekSwitch::next ? 1 : -1;
                // The flag and the shifted base times are written before the callback, which may
                // deliver new inputs and cause a layout while still inside this call.
                m.switched = true;
                m.baseStart = zone_.addCalendarDays(m.baseStart, by);
                m.baseEnd = zone_.addCalendarDays(m.baseEnd, by);
                callbacks_.onDayChanged(
                    zone_.dateOnly(zone_.addCalendarDays(*inputs_.singleDay, by)));
            }
        } else if (cross) {
            sw = weekSwitchOf(dayIndex, m.dx, w);
            if (sw != WeekSwitch::none) {
                const int by = sw == WeekSwitch::next ? 7 : -7;
                m.switched = true;
                m.baseStart = zone_.addCalendarDays(m.baseStart, by);
                m.baseEnd = zone_.addCalendarDays(m.baseEnd, by);
                if (callbacks_.onWeekChanged) {
                    callbacks_.onWeekChanged(zone_.addCalendarDays(inputs_.weekStart, by));
                }
            }
        }
        // The callback may have ended the move, so moving_ is tested again and m is not used after
        // this point. Travel up to the switch goes into the ghost's offset, and counting starts
        // afresh.
        if (sw != WeekSwitch::none && moving_) {
            moving_->ghostDx += snappedX;
            moving_->ghostDy += snappedY;
            moving_->dx = 0;
            moving_->dy = 0;
            // Both the shown week and the base start may have changed, so the earlier index no
            // longer holds.
            dayIndex = static_cast<int>(
                zone_.daysBetween(zone_.startOfWeek(inputs_.weekStart), moving_->baseStart));
        }
    }
    if (!moving_) {
        return;
    }
    Move& mv = *moving_;
    const int shift = dayShiftOf(dayIndex, mv.dx, w, cross, single);
    const int steps = fiveMinuteSteps(mv.dy, geometry_.hourHeight);
    // Both ends shift by the same days and minutes, which preserves the length: 10:00 to 11:00 on
    // Tuesday with shift 1 and -3 steps becomes 9:45 to 10:45 on Wednesday.
    const DateTime newStart =
        zone_.addCalendarDays(mv.baseStart, shift) + std::chrono::minutes(5 * steps);
    const DateTime newEnd =
        zone_.addCalendarDays(mv.baseEnd, shift) + std::chrono::minutes(5 * steps);
    // Pointer motion within the same five-minute step and day changes nothing, so no redraw is
    // requested.
    if (previewStart_ == newStart && previewEnd_ == newEnd) {
        return;
    }
    previewEntry_ = mv.entry;
    previewStart_ = newStart;
    previewEnd_ = newEnd;
    grid_.queue_draw();
}

// Ends the move before the layout, so the tile stands at its former time until the owner sends the
// new one.
void WeekCalendarView::commitMove() {
    if (!moving_) {
        return;
    }
    const Move m = *moving_;
    moving_.reset();
    setCursor(grid_, "pointer");
    const auto former = m.entry.timing(zone_);
    // The fallback is evaluated even when the preview has a value, so this relies on beginMove
    // having turned away entries without a start or an end.
    const DateTime newStart = previewStart_.value_or(*former.start);
    const DateTime newEnd = previewEnd_.value_or(*former.end);
    previewEntry_.reset();
    previewStart_.reset();
    previewEnd_.reset();
    relayout();
    // Compared with the entry's own times, not the base times, which a switch of week has shifted.
    // A tile dropped where it began sends nothing.
    if (newStart == *former.start && newEnd == *former.end) {
        return;
    }
    sendTimes(m.entry, newStart, newEnd);
}

// Drops the preview and sends nothing to the owner.
void WeekCalendarView::cancelMove() {
    if (!moving_) {
        return;
    }
    moving_.reset();
    previewEntry_.reset();
    previewStart_.reset();
    previewEnd_.reset();
    relayout();
}

void WeekCalendarView::beginResize(const CalendarCommitmentEntry& entry) {
    if (entry.isExternal()) {
        if (callbacks_.toast) {
            callbacks_.toast(std::string(kReadOnlyMessage), false);
        }
        return;
    }
    // Resizing requires a selected entry. If the selection has changed since the press, the entry
    // is selected instead, and updateMove sees that no resize began.
    if (!selectedId_ || entry.id() != *selectedId_) {
        selectEntry(entry);
        return;
    }
    const auto t = entry.timing(zone_);
    if (!t.start || !t.end) {
        return;
    }
    closeEventPopover();
    resizing_ = Resize{entry, *t.start, *t.end};
    previewEntry_ = entry;
    previewStart_ = *t.start;
    previewEnd_ = *t.end;
}

// dy is the whole distance from the press and is applied to the original end each time, so
// rounding does not build up. The start stays fixed.
void WeekCalendarView::updateResize(double dy) {
    if (!resizing_) {
        return;
    }
    const DateTime newEnd =
        resizedEnd(resizing_->baseStart, resizing_->baseEnd, dy, geometry_.hourHeight);
    if (previewEnd_ == newEnd) {
        return;
    }
    previewStart_ = resizing_->baseStart;
    previewEnd_ = newEnd;
    // Unlike a move, a resize changes the tile's own box, so a redraw alone would not show it.
    relayout();
}

void WeekCalendarView::commitResize() {
    if (!resizing_) {
        return;
    }
    // Copied out and cleared first, so that the layout below shows the entry's stored times. The
    // base times stand in if the preview was cleared meanwhile, as clearSelection does.
    const Resize r = *resizing_;
    resizing_.reset();
    const DateTime newStart = previewStart_.value_or(r.baseStart);
    const DateTime newEnd = previewEnd_.value_or(r.baseEnd);
    previewEntry_.reset();
    previewStart_.reset();
    previewEnd_.reset();
    relayout();
    if (newStart != r.baseStart || newEnd != r.baseEnd) {
        sendTimes(r.entry, newStart, newEnd);
    }
}

// Takes the entry by value, and the idle call captures the callback rather than this view. A drop
// made just before the view is destroyed is therefore still sent.
void WeekCalendarView::sendTimes(CalendarCommitmentEntry entry, DateTime start, DateTime end) {
    // Sent after the input event has been handled, never inside its dispatch.
    Glib::signal_idle().connect_once(
        [cb = callbacks_.onEventTimeChanged, entry = std::move(entry), start, end]() {
            if (cb) {
                spawn(cb(entry, start, end), "calendar time change");
            }
        });
}

// The layout must follow the new set at once, because tiles of a river switched off would
// otherwise still be drawn and hit.
void WeekCalendarView::toggleRiver(RiverKey key) {
    activeRiverIds_ = toggleRiverKey(activeRiverIds_, key, inputs_.entries);
    relayout();
    drawer_->refresh();
}

// The icon and tooltip describe what the next click will do. The flag is stored first, since
// refresh is given no argument.
void WeekCalendarView::setDrawerExpanded(bool expanded) {
    drawerExpanded_ = expanded;
    iconButton(drawerToggle_, expanded ? "pan-end-symbolic" : "pan-start-symbolic",
               expanded ? "Hide rivers" : "Show rivers");
    drawer_->refresh();
}

// Selects without calling onEntrySelected; in a double click the first press has already reported
// the entry.
void WeekCalendarView::openCardForEntry(const CalendarCommitmentEntry& entry) {
    lastRiverId_ = entry.riverKey();
    selectedId_ = entry.id();
    grid_.queue_draw();
    card_->openForEntry(entry);
}

void WeekCalendarView::openCardForNewEvent(DateTime start, DateTime end, Gdk::Rectangle anchor) {
    card_->openForNewEvent(start, end, anchor);
}

void WeekCalendarView::closeEventPopover() {
    // The pointer is already null while the card's own destructor runs, so a call arriving from
    // there does nothing.
    if (card_) {
        card_->close();
    }
}

}  // namespace kestrova::calendar
