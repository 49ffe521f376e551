// The home note list: a drawn, virtualised list of the composed entries (section headers, inline
// folders, notes). Only the rows inside the viewport are laid out and painted, so ten thousand
// notes scroll as lightly as ten; the scroll position is an adjustment of our own, because a
// GDK window as tall as the whole list would exceed what X11 allows.
//
// Rows: a click (or Enter on the row the keyboard marks) opens a note (Ctrl/Meta toggles it in the
// selection, Shift selects a range), a folder row opens in place by its disclosure triangle and is
// selected by a click elsewhere, and notes dragged from the list carry the ids of their group.
// Inline folder rows are dragged as folders, and take dropped notes and folders.
#pragma once

#include "features/home_screen/widgets/list_file_drop.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/popover.h>
#include <gtkmm/scrollbar.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/async/timer_source.h"
#include "design/motion/pressable.h"
#include "features/home_screen/logic/optimistic_done.h"
#include "features/home_screen/logic/row_exit_motion.h"
#include "features/home_screen/logic/row_swipe.h"
#include "features/home_screen/widgets/note_drag_chip.h"
#include "features/home_screen/widgets/note_list_accessible.h"
#include "features/home_screen/widgets/note_list_data.h"
#include "features/home_screen/widgets/note_row_paint.h"

namespace kestrova::home {

struct NoteClick {
    bool shift = false;
    bool toggle = false;  // Ctrl or Meta
};

struct NoteListCallbacks {
    std::function<void(std::int64_t thoughtId, NoteClick click)> thoughtClicked;
    // A character typed while the list has the keyboard (after a click on a row, say): the list
    // has no use for it, the note open beside it does. True when it went there.
    std::function<bool(GdkEventKey* event)> typedIntoList;
    std::function<void(std::int64_t riverId)> folderSelected;
    std::function<void(std::int64_t riverId)> folderToggled;
    std::function<void(std::int64_t riverId)> folderExpanded;  // opened by a note resting on it
    std::function<void(std::int64_t riverId)> folderMenu;      // right click on a folder row
    std::function<void(std::int64_t riverId)> showMoreToggled;
    // The ids a drag that starts on a note carries (the note's group).
    std::function<std::vector<std::int64_t>(std::int64_t thoughtId)> dragTargets;
    std::function<void(std::vector<std::int64_t> thoughtIds, std::int64_t riverId)> notesDropped;
    // A folder row of this list dropped onto another folder row (it goes inside).
    std::function<void(std::int64_t folderId, std::int64_t targetId)> folderDropped;
    // A note of this list dropped onto another note row (to make or grow an insight); none: note
    // rows take no drops.
    std::function<void(std::int64_t draggedId, std::int64_t targetId)> noteDroppedOnNote;
    // A note drag starts (true) or ends (false): the pin line shows meanwhile.
    std::function<void(bool dragging)> dragStateChanged;
    // Files dropped from the desktop onto the list; none: the list takes no files.
    std::function<void(ListFileDrop drop)> filesDropped;

    // The note row's own actions (quick actions, checkbox, open-link button, context menu).
    std::function<void(std::int64_t thoughtId)> processThought;
    std::function<void(std::int64_t thoughtId)> archiveThought;
    // Whether "Open beside" applies to the note; opening gives the notice to show when it could
    // not (none when it opened).
    std::function<bool(std::int64_t thoughtId)> canOpenBeside;
    std::function<std::optional<std::string>(std::int64_t thoughtId)> openBeside;
    // Writes the task's new state; `done` reports whether the write succeeded.
    std::function<void(std::int64_t thoughtId, bool nowDone, std::function<void(bool ok)> done)>
        toggleTask;
    std::function<void(std::string address)> openLink;
    // Right click on a note row, at the pointer (the list's coordinates).
    std::function<void(std::int64_t thoughtId, const GdkEventButton* event)> thoughtMenu;
    // A touchpad or touch scroll by `dy` px (`stop`: the fingers left). True when it was taken
    // (pulling past the top), so the list does not scroll.
    std::function<bool(double dy, bool stop)> touchScroll;
    // How a note row leaving (or predicted to leave) the list is drawn now; none: plainly.
    std::function<std::optional<RowMotion>(std::int64_t thoughtId)> rowMotion;
};

class NoteListView : public Gtk::Box {
  public:
    static constexpr const char* kName = "home-note-list";
    explicit NoteListView(NoteListCallbacks callbacks);
    ~NoteListView() override;

    void setData(std::shared_ptr<const NoteListData> data);
    // The same entries with new rows for the notes in `changed` (a save): only their rows are
    // drawn again while their heights hold.
    void patchRows(std::shared_ptr<const NoteListData> data, const std::set<std::int64_t>& changed);
    const NoteListData* data() const { return data_.get(); }
    void setSelection(std::set<std::int64_t> selected);
    void setOpenIds(std::set<std::int64_t> open);
    // The list's accent switch: off, rows draw their icons without the accent colours.
    void setAccent(bool accent);
    bool accent() const { return accent_; }
    // Off while a card over the list stands in for the empty state.
    void setEmptyStatePainted(bool painted);
    bool emptyStatePainted() const { return emptyStatePainted_; }

    // Room before the first row and after the last (the phone's header and composer lie over
    // the list there); the rows move, the scroll position is kept.
    void setPadding(double top, double bottom);

    // Scrolling, in pixels from the top.
    double scrollOffset() const;
    void scrollTo(double offset);
    double contentHeight() const { return offsets_.empty() ? 0 : offsets_.back(); }
    // Lays the rows out again for the rows' motion (their heights change as they leave).
    void refreshMotion() { relayout(); }
    // Brings the note's row into view; false when the note is not listed.
    bool revealThought(std::int64_t thoughtId);

    // The entry under a point of the list (its own coordinates); -1 when none.
    int entryAt(double y) const;
    // The row rectangle of entry `index` in the list's coordinates (for tests and drops).
    Gdk::Rectangle rowRect(int index) const;
    int thoughtIndex(std::int64_t thoughtId) const;
    // The folder of a listed note (none: Home); nothing when the list does not show it.
    std::optional<std::optional<std::int64_t>> listedFolderOf(std::int64_t thoughtId) const;
    int folderIndex(std::int64_t riverId) const;
    // The entry the keyboard marks (Up and Down move it, Enter opens it; a click moves it too),
    // followed through list changes by its note or folder; -1 while none.
    int keyboardRow() const;

    Gtk::DrawingArea& canvas() { return canvas_; }
    // Shakes a note's row (a write it started failed).
    void shakeThought(std::int64_t thoughtId);
    // The task state a row shows while its toggle is unconfirmed.
    std::optional<bool> optimisticDone(std::int64_t thoughtId) const;
    // The task checkbox's animation frame while its mark, pulse, sweep or retraction runs.
    std::optional<design::SleekCheckboxFrame> checkboxMotion(std::int64_t thoughtId) const;
    // The pressed row's feedback (scale and opacity) and the dragged group's fade (1: the
    // selected rows of a group drag are at 52 %).
    double pressScale(std::int64_t thoughtId) const;
    double pressOpacity(std::int64_t thoughtId) const;
    double groupFade() const;
    // The notice under "Open beside" (empty while none is shown).
    std::string besideNotice() const { return noticeText_; }
    // Where the last frame drew the cursed note's badge (its note and the row's coordinates).
    const std::optional<std::pair<std::int64_t, RowRect>>& cursedBadge() const {
        return cursedBadge_;
    }
    // The tooltip the list shows now (empty: none).
    std::string tooltipShown() const {
        return canvas_.get_has_tooltip() ? canvas_.get_tooltip_text().raw() : std::string();
    }
    Glib::RefPtr<Gtk::Adjustment> adjustment() { return adjustment_; }
    // The clock of the folder a dragged note rests on (tests hold it).
    void setTimers(std::shared_ptr<TimerSource> timers) { timers_ = std::move(timers); }
    // The speed the list scrolls at by itself during a drag (0: it does not).
    double dragAutoScrollSpeed() const { return autoScrollSpeed_; }
    // The card under the pointer while a drag from this list lasts.
    const NoteDragChip* dragChip() const { return dragChip_.get(); }
    // The note a running drag carries.
    std::optional<std::int64_t> dragNoteId() const {
        return dragNote_ ? std::optional(dragNote_->id) : std::nullopt;
    }
    // The folder a running drag from one of this list's folder rows carries.
    std::optional<std::int64_t> dragFolderId() const { return dragFolder_; }
    // The folder row that lights under what is carried now; -1 while none.
    int dropHoverIndex() const { return dropHover_; }
    // Insight drops (note_list_insight_drop.cpp): the note row a dragged note hovers as a possible
    // insight target glows with the backlight; the note receiving an absorb now settles its title
    // once when it becomes the target.
    std::optional<std::int64_t> insightHoverTarget() const { return insightHover_; }
    void setAbsorbTarget(std::optional<std::int64_t> thoughtId);
    std::optional<std::int64_t> absorbTarget() const { return absorbTarget_; }
    // How far (ms) the note's title settle has run while it runs; none at rest.
    std::optional<double> titleSettleMs(std::int64_t thoughtId) const;

  private:
    enum class RowAnimation {
        shake,
        flash,
        pulse,
        outline,
        celebrate,
        dim,
        cobwebSweep,
        check,
        checkFlourish,
        uncheck,
        titleSettle
    };
    bool onDraw(const Cairo::RefPtr<Cairo::Context>& cr);
    bool onScroll(GdkEventScroll* event);
    bool onPress(GdkEventButton* event);
    bool onRelease(GdkEventButton* event);
    bool onMotion(GdkEventMotion* event);
    bool onLeave(GdkEventCrossing* event);
    // The keyboard (note_list_keys.cpp).
    void attachKeyboard();
    bool onKey(GdkEventKey* event);
    void markKeyboardRow(int index);
    void moveKeyboardRow(int step);
    bool openKeyboardRow();
    // Whether entry `index`, drawn from `y`, reaches into the rows `top`..`bottom` of a frame.
    bool rowReaches(std::size_t index, double y, double top, double bottom) const;
    void paintKeyboardRow(const Cairo::RefPtr<Cairo::Context>& cr, double width);
    void onDragDataGet(const Glib::RefPtr<Gdk::DragContext>& context, Gtk::SelectionData& selection,
                       guint info, guint time);
    bool onDragMotion(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y, guint time);
    void onDragLeave(const Glib::RefPtr<Gdk::DragContext>& context, guint time);
    // The list's own scrolling near its edges while something is dragged over it.
    void followDragForAutoScroll(double y);
    void stopDragAutoScroll();
    bool stepDragAutoScroll();
    void onDragReceived(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y,
                        const Gtk::SelectionData& selection, guint info, guint time);
    void relayout();
    NoteRowFlags rowFlags(int index) const;
    // What assistive technology hears of entry `index`.
    AccessibleRow accessibleRow(int index) const;
    void onRowPart(std::int64_t thoughtId, NoteRowPart part);
    void toggleTask(std::int64_t thoughtId);
    void showBesideNotice(int index, std::string text);
    void hideBesideNotice();
    void fadeNotice(bool in);
    bool onAnimationTick();
    void startAnimation(std::int64_t thoughtId, RowAnimation kind);
    double animationProgress(std::int64_t thoughtId, RowAnimation kind) const;
    // The done dimming runs when what a row looks like (done or not) changes; so do the task
    // checkbox's mark, and its pulse and sweep once the change is no longer pending.
    void trackLooksDone(const db::Thought& note);
    void trackCheckbox(const db::Thought& note);
    void startGrabHold(std::int64_t thoughtId);
    void releaseGrabHold();
    double grabHoldValue(std::int64_t thoughtId) const;
    void ensureTicking();
    // Sideways swipes on a row: touchpad scrolls and touch drags.
    void attachSwipe();
    bool swipeScroll(GdkEventScroll* event);
    void beginSwipe(double y);
    void finishSwipe();
    double swipeOffsetOf(std::int64_t thoughtId) const;
    void noticeChanges();
    void confirmDoneHolds();
    void noticeCobwebs(std::int64_t thoughtId);
    void updateAdjustment();
    // Shows or hides the scrollbar beside the rows; inside the list's own allocation, after it.
    void showScrollbar(bool shown);
    // The folder row at `y` that takes what is dragged now: for notes, one that at least one
    // of them would move into; for a folder, one it may go inside (not itself nor one of its
    // sub-folders). -1 when none.
    int dropFolderAt(int y, bool folderCarried) const;
    // The dragged folder row as the card under the pointer: the row itself, at most 260 wide.
    void setFolderDragIcon(const Glib::RefPtr<Gdk::DragContext>& context);
    // A collapsed folder with sub-folders that a dragged note rests on opens after 700 ms; moving
    // on from it (or dropping) stops the wait.
    void scheduleHoverExpand(std::int64_t riverId);
    void cancelHoverExpand();
    // The note row at `y` that takes the note being dragged from this list; -1 when none.
    int insightDropAt(int y) const;
    void setInsightHover(std::optional<std::int64_t> thoughtId);
    // The backlight around entry `index` when it glows; `rowY` its top on screen.
    void paintBacklight(const Cairo::RefPtr<Cairo::Context>& cr, int index, double rowY,
                        double width);
    void syncBacklightTick();

    NoteListCallbacks callbacks_;
    std::shared_ptr<const NoteListData> data_;
    double padTop_ = 0;
    double padBottom_ = 0;
    std::vector<double> offsets_;  // top of each entry, then the total height
    std::vector<double> heights_;  // each entry's own height, before any closing motion
    // The width and minute the heights were measured for: the pills wrap in the width and their
    // labels change with the time.
    double layoutWidth_ = -1;
    std::int64_t layoutMinute_ = -1;
    RowMeasure rowMeasure(const DateTime& now);
    std::set<std::int64_t> selected_;
    std::set<std::int64_t> open_;
    Glib::RefPtr<Gtk::Adjustment> adjustment_;
    NoteListCanvas canvas_;
    bool accent_ = true;
    Gtk::Scrollbar scrollbar_;
    int hover_ = -1;
    struct KeyboardMark {
        bool folder = false;
        std::int64_t id = 0;
    };
    std::optional<KeyboardMark> keyboardMark_;
    int dropHover_ = -1;
    sigc::connection autoScroll_;  // the 16 ms steps while the list scrolls by itself
    double autoScrollSpeed_ = 0;   // px/s, negative: up
    gint64 autoScrollLast_ = 0;    // monotonic µs of the last step
    int pressed_ = -1;
    // Press feedback of the note row pressed, and the dragged group's fade, on one frame tick.
    void pressDown(std::int64_t thoughtId, double x, double y);
    void pressUp();
    void fadeGroup(bool out);
    void startFeedbackTick();
    design::Pressable press_;
    std::int64_t pressThought_ = 0;
    double fadeFrom_ = 0;
    double fadeTo_ = 0;
    std::int64_t fadeStartUs_ = 0;
    std::int64_t feedbackLastUs_ = 0;
    sigc::connection feedbackTick_;
    double pressX_ = 0, pressY_ = 0;
    bool dragging_ = false;
    std::vector<std::int64_t> dragIds_;
    // The note a drag from this list started on, while that drag lasts, and the folders its
    // group's notes live in (none: Home).
    std::optional<db::Thought> dragNote_;
    std::map<std::int64_t, std::optional<std::int64_t>> dragNoteFolders_;
    // The folder a drag from one of this list's folder rows carries, while that drag lasts.
    std::optional<std::int64_t> dragFolder_;
    std::shared_ptr<TimerSource> timers_ = mainLoopTimerSource();
    TimerSlot hoverExpand_;
    std::optional<std::int64_t> hoverExpandId_;
    std::unique_ptr<NoteDragChip> dragChip_;
    std::optional<std::int64_t> insightHover_;
    std::optional<std::int64_t> absorbTarget_;
    sigc::connection backlightTick_;
    gint64 backlightStart_ = 0;
    std::optional<NoteRowPart> hoverPart_;
    bool hoverBadge_ = false;
    // The cursed note's badge where the last frame drew it (row coordinates).
    std::optional<std::pair<std::int64_t, RowRect>> cursedBadge_;
    RowTextCache texts_;
    std::optional<NoteRowPart> pressedPart_;

    // The task checkboxes' local state and the 3 s holds after a successful write.
    OptimisticDone done_;
    std::map<std::int64_t, sigc::connection> doneHolds_;
    // Running row animations: their start (monotonic µs) by note and kind; the last done and
    // checklist state seen of each note, to notice a task done or an item ticked.
    std::map<std::pair<std::int64_t, RowAnimation>, gint64> animations_;
    struct SeenState {
        bool done = false;
        std::int64_t tasksDone = 0, tasksTotal = 0;
    };
    std::map<std::int64_t, SeenState> seen_;
    // Checklists whose celebration has played: a row rebuilt for them does not play it again.
    std::set<std::int64_t> celebrated_;
    std::map<std::int64_t, bool> looksDone_;
    struct CheckShown {
        bool value = false;
        bool pending = false;  // a local change not yet confirmed holds the pulse and sweep
    };
    std::map<std::int64_t, CheckShown> checksShown_;
    // Each row's cobweb level last seen; the level a row's webs had when they were swept away
    // (drawn falling while the sweep runs).
    std::map<std::int64_t, int> cobwebsSeen_;
    std::map<std::int64_t, int> cobwebsSwept_;
    // The held row's hint: running forward from 0 (520 ms) or back from `from` (140 ms).
    struct GrabHold {
        std::int64_t thoughtId = 0;
        gint64 start = 0;
        bool forward = true;
        double from = 0;
    };
    std::optional<GrabHold> grab_;
    RowSwipe swipe_;
    // The row sliding back after a swipe: from where it was released, over 200 ms.
    struct SwipeSettle {
        std::int64_t thoughtId = 0;
        double from = 0;
        gint64 start = 0;
    };
    std::optional<SwipeSettle> settle_;
    sigc::connection swipeIdle_;  // ends a touchpad swipe whose scroll events stopped
    Glib::RefPtr<Gtk::GestureDrag> touchSwipe_;
    bool touchSwiping_ = false;
    bool emptyStatePainted_ = true;
    guint animationTick_ = 0;
    std::string noticeText_;
    std::int64_t noticeThought_ = 0;
    std::unique_ptr<Gtk::Popover> notice_;
    sigc::connection noticeTimer_;
    sigc::connection themeChanged_;
    guint noticeFade_ = 0;
    bool allocating_ = false;  // inside the rows' own size allocation
    sigc::connection scrollbarShown_;
};

}  // namespace kestrova::home
