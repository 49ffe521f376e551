// WeekCalendarView: the day and week time grid, drawn. Timed entries are tiles (sliced at
// midnight, cascaded when they overlap), deadlines are markers at their due time, and a red
// line marks now (redrawn once a minute). A press selects a tile, a drag moves it in 5-minute
// steps (across days and, at the side edges, weeks), the handle of the selected tile changes
// its end, a double click opens its card, and a double click on empty grid opens a card that
// creates an event there. External entries are read-only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "core/async/lifetime_guard.h"
#include "core/async/task.h"
#include "features/calendar/logic/month_layout.h"
#include "features/calendar/logic/week_layout.h"

namespace kestrova::calendar {

class WeekEventCard;
class RiverDrawer;
class TextCache;
class TileCache;

struct WeekViewInputs {
    DateTime weekStart;
    std::vector<CalendarCommitmentEntry> entries;
    std::vector<db::River> rivers;
    std::optional<DateTime> singleDay;
    bool showWeekHeader = false;
    bool showRiverDrawer = false;
    bool dense = false;
    bool allowCrossDayMove = true;
    std::optional<std::int64_t> selectedThoughtId;
};

struct WeekViewCallbacks {
    std::function<void(DateTime monday)> onWeekChanged;
    std::function<void(DateTime day)> onDayChanged;
    std::function<Task<std::optional<std::int64_t>>(DateTime, DateTime, std::optional<std::int64_t>,
                                                    std::string)>
        onCreateEvent;
    std::function<void(const CalendarCommitmentEntry&)> onEntrySelected;
    std::function<Task<void>(CalendarCommitmentEntry, DateTime, DateTime)> onEventTimeChanged;
    std::function<Task<void>(std::int64_t, std::string)> onEventTitleChanged;
    std::function<Task<void>(std::int64_t, std::optional<std::int64_t>)> onEventRiverChanged;
    std::function<Task<bool>(std::int64_t)> onEventDeleted;
    std::function<void(const std::string& message, bool isError)> toast;
    std::function<void(std::int64_t id)> openNoteSheet;
};

class WeekCalendarView : public Gtk::Box {
  public:
    WeekCalendarView(CalendarZone zone, WeekViewInputs inputs, WeekViewCallbacks callbacks);
    ~WeekCalendarView() override;

    void setInputs(WeekViewInputs inputs);
    const WeekViewInputs& inputs() const { return inputs_; }

    // For tests and the card: the drawn grid, its geometry and the tile rectangles (in the
    // grid's coordinates, gutter included).
    Gtk::DrawingArea& grid() { return grid_; }
    Gtk::ScrolledWindow& scroller() { return scroller_; }
    const WeekGeometry& geometry() const { return geometry_; }
    double dayWidth() const { return dayWidth_; }
    std::optional<Gdk::Rectangle> tileRect(std::int64_t entryId) const;
    // Every tile laid out now, in the grid's coordinates.
    std::vector<Gdk::Rectangle> tileRects() const;
    // Where the tile's words are drawn now, in the grid's coordinates; none for a tile too small
    // to show them.
    std::optional<Gdk::Rectangle> tileLabelRect(std::int64_t entryId);
    std::optional<std::int64_t> selectedId() const { return selectedId_; }
    bool isMoving() const { return moving_.has_value(); }
    WeekEventCard* card() { return card_.get(); }
    const std::set<RiverKey>& activeRiverIds() const { return activeRiverIds_; }
    void toggleRiver(RiverKey key);
    void setDrawerExpanded(bool expanded);
    bool drawerExpanded() const { return drawerExpanded_; }
    void scrollToHour(double hour);

    // The card's operations.
    void openCardForEntry(const CalendarCommitmentEntry& entry);
    void openCardForNewEvent(DateTime start, DateTime end, Gdk::Rectangle anchor);
    void closeEventPopover();
    std::optional<std::int64_t>& lastRiverId() { return lastRiverId_; }
    const WeekViewCallbacks& callbacks() const { return callbacks_; }
    const CalendarZone& zone() const { return zone_; }

  private:
    struct Tile {
        const CalendarCommitmentEntry* entry;
        EventLayout layout;  // day-column coordinates
        int slice = 0;       // which of its entry's tiles (a multi-day entry has one a day)
        // Kept apart from `entry`: after new inputs the old tiles' entries are gone, and the
        // glide from the old boxes is found by id.
        std::int64_t id = 0;
    };
    struct Move {
        CalendarCommitmentEntry entry;
        DateTime baseStart, baseEnd;
        double dx = 0, dy = 0;  // since the start or the last switch
        bool switched = false;
        double lastX = 0, lastY = 0;
        EventLayout origin;
        double ghostDx = 0, ghostDy = 0;
    };
    struct Resize {
        CalendarCommitmentEntry entry;
        DateTime baseStart, baseEnd;
    };

    void buildHeader();
    void relayout();
    std::vector<const CalendarCommitmentEntry*> activeEntries() const;
    const CalendarCommitmentEntry* entryById(std::int64_t id) const;
    const Tile* tileAt(double x, double y) const;  // grid coordinates
    bool onHandle(const Tile& tile, double y) const;
    void selectEntry(const CalendarCommitmentEntry& entry);
    void clearSelection();
    void beginMove(const CalendarCommitmentEntry& entry, const EventLayout& origin);
    void updateMove(double x, double y);
    void commitMove();
    void cancelMove();
    void beginResize(const CalendarCommitmentEntry& entry);
    void updateResize(double dy);
    void commitResize();
    void sendTimes(CalendarCommitmentEntry entry, DateTime start, DateTime end);
    void onPressed(int n, double x, double y);
    void onReleased(int n, double x, double y);
    bool onMotion(GdkEventMotion* event);
    void drawGrid(const Cairo::RefPtr<Cairo::Context>& cr);
    void drawDayLabels(const Cairo::RefPtr<Cairo::Context>& cr);
    void drawDeadlines(const Cairo::RefPtr<Cairo::Context>& cr, double clipLeft, double clipTop,
                       double clipRight, double clipBottom, std::int64_t nowUs);
    void drawTile(const Cairo::RefPtr<Cairo::Context>& cr, const CalendarCommitmentEntry& entry,
                  const EventLayout& l, bool selected, double opacity, bool ghost = false);
    void drawTileLabel(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& title,
                       const std::string& times, double width, double height, std::uint32_t color);
    // How far down its tile the label sits (a tile starting above the shown hours keeps it in
    // view), and the box its words take, in the grid's coordinates (empty when none show).
    double labelOffset(const EventLayout& l) const;
    Gdk::Rectangle labelBox(const CalendarCommitmentEntry& entry, const EventLayout& l);

    CalendarZone zone_;
    WeekViewInputs inputs_;
    WeekViewCallbacks callbacks_;
    LifetimeGuard guard_;
    WeekGeometry geometry_;
    WeekSpan span_;
    std::map<std::int64_t, db::River> riversById_;
    std::set<RiverKey> activeRiverIds_;
    std::vector<Tile> tiles_;
    // Where each tile stood before the last layout: boxes move to their new place over 30 ms.
    std::map<std::pair<std::int64_t, int>, EventLayout> tweenFrom_;
    std::int64_t tweenStartUs_ = 0;
    std::int64_t ghostStartUs_ = 0;
    guint tweenTick_ = 0;
    EventLayout shownLayout(const Tile& tile, std::int64_t nowUs) const;
    double ghostOpacity(std::int64_t nowUs) const;
    void startTween();
    std::vector<DeadlineMarker> markers_;
    double dayWidth_ = 0;
    bool drawerExpanded_ = true;

    std::optional<std::int64_t> selectedId_;
    std::optional<std::int64_t> lastRiverId_;
    std::optional<Move> moving_;
    std::optional<Resize> resizing_;
    std::optional<CalendarCommitmentEntry> previewEntry_;
    std::optional<DateTime> previewStart_, previewEnd_;
    // A press on a tile that may become a move once the pointer travels.
    std::optional<std::int64_t> pressedTile_;
    double pressX_ = 0, pressY_ = 0;
    bool pressOnHandle_ = false;
    bool pressHandled_ = false;
    // The press became a move or a resize: its release is the drop, not a tap on the grid.
    bool pressDragged_ = false;
    // The last selection this grid reported to the screen, which comes back in its inputs.
    std::optional<std::int64_t> reportedSelection_;

    Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Button drawerToggle_;
    Gtk::Label rangeLabel_;
    Gtk::Button today_{"Today"};
    Gtk::Button previous_;
    Gtk::Button next_;
    Gtk::Box body_{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Box gridColumn_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::DrawingArea dayLabels_;
    Gtk::ScrolledWindow scroller_;
    Gtk::DrawingArea grid_;
    Glib::RefPtr<Gtk::GestureMultiPress> press_;
    Glib::RefPtr<Gtk::GestureDrag> drag_;
    std::unique_ptr<RiverDrawer> drawer_;
    std::unique_ptr<WeekEventCard> card_;
    std::unique_ptr<TextCache> text_;
    std::unique_ptr<TileCache> tileCache_;
    sigc::connection minuteTimer_;
    sigc::connection themeChanged_;
    bool scrolledOnce_ = false;
    std::optional<double> pendingScrollHour_;
};

}  // namespace kestrova::calendar
