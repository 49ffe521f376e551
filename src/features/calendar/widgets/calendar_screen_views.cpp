// The arrangements of the calendar screen: which views it builds for the window, what each
// receives, how the pagers keep the shown dates, and the notice, sheets and recovery.
#include <gtkmm/eventbox.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/separator.h>
#include <gtkmm/window.h>

#include "design/widgets/surfaces.h"
#include "features/calendar/logic/week_layout.h"
#include "features/calendar/widgets/calendar_pager.h"
#include "features/calendar/widgets/calendar_screen.h"
#include "features/calendar/widgets/entry_sheet.h"
#include "features/calendar/widgets/landscape_month_grid.h"
#include "features/calendar/widgets/month_calendar_view.h"
#include "features/calendar/widgets/week_calendar_view.h"

namespace kestrova::calendar {

namespace {

// Connects a week view to the screen and its operations. The callbacks hold references to both,
// which works because the screen owns the view and destroys it in teardownArrangement before its
// own members go.
WeekViewCallbacks weekCallbacks(CalendarScreen& screen, CalendarLayout layout,
                                std::function<void(DateTime)> onWeek,
                                std::function<void(DateTime)> onDay) {
    WeekViewCallbacks c;
    auto& ops = screen.operations();
    // Only one of the two navigation callbacks is set: the day pager moves by days, the other week
    // arrangements by weeks.
    if (layout != CalendarLayout::compactDay) {
        c.onWeekChanged = std::move(onWeek);
    } else {
        c.onDayChanged = std::move(onDay);
    }
    c.onCreateEvent = [&ops](DateTime s, DateTime e, std::optional<std::int64_t> river,
                             std::string title) {
        return ops.createEventDetailed(s, e, river, std::move(title));
    };
    c.onEventTimeChanged = [&ops](CalendarCommitmentEntry entry, DateTime s, DateTime e) {
        return ops.resizeEvent(std::move(entry), s, e);
    };
    c.onEventTitleChanged = [&ops](std::int64_t id, std::string title) {
        return ops.updateTitle(id, std::move(title));
    };
    c.onEventRiverChanged = [&ops](std::int64_t id, std::optional<std::int64_t> river) {
        return ops.updateRiver(id, river);
    };
    c.onEventDeleted = [&ops](std::int64_t id) { return ops.deleteEvent(id); };
    c.toast = [&screen](const std::string& m, bool isError) { screen.toast(m, isError); };
    c.openNoteSheet = [&screen](std::int64_t id) { screen.showNoteSheet(id); };
    c.onEntrySelected = [&screen](const CalendarCommitmentEntry& e) { screen.selectEntry(e); };
    return c;
}

}  // namespace

// Replaces the whole arrangement: picks the layout, takes the old views down, builds the new ones
// with their pager and fills them through updateViews. It does nothing until notes and rivers have
// both arrived. layout_ is set first because the callbacks and updateViews read it.
void CalendarScreen::rebuildArrangement() {
    if (!notes_ || !rivers_) {
        return;
    }
    const auto a = get_allocation();
    layout_ = chooseCalendarLayout(std::max(a.get_width(), 1), std::max(a.get_height(), 1),
                                   viewMode_, mobileMode_);
    // A widget without an allocation reports a width of 1. The build then uses a provisional
    // layout, and the false value makes the next allocation build again.
    haveLayout_ = a.get_width() > 1;
    // Comes before any new view is made, since assigning to the members would destroy old views
    // that still sit in their frames.
    teardownArrangement();

    const CalendarPages pages(zone_);
    const bool wide = layout_ == CalendarLayout::wideWeek || layout_ == CalendarLayout::wideMonth;
    switch_.set_visible(wide);
    bar_.set_size_request(-1, wide ? -1 : 48);
    compactHeader_.set_visible(!wide);
    auto box = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    box->set_margin_start(wide ? 12 : 4);
    box->set_margin_end(wide ? 12 : 4);
    box->set_margin_bottom(wide ? 12 : 4);
    box->set_margin_top(
        layout_ == CalendarLayout::compactDay || layout_ == CalendarLayout::compactMonth ? 8 : 4);

    // In the compact week the pager does the work: its page change calls onWeekPage, which sets
    // the dates. The wide week has no pager, so the new week is stored and shown directly.
    const auto onWeek = [this](DateTime monday) {
        if (layout_ == CalendarLayout::compactWeek && pager_) {
            pager_->animateTo(CalendarPages(zone_).weekPageOf(monday));
        } else {
            weekStart_ = monday;
            updateViews();
        }
    };
    const auto onDay = [this](DateTime day) {
        if (pager_) {
            pager_->animateTo(CalendarPages(zone_).dayPageOf(day));
        }
    };

    WeekViewInputs weekInputs;
    weekInputs.entries = entries_;
    weekInputs.rivers = *rivers_;
    weekInputs.selectedThoughtId = selectedThoughtId_;
    weekInputs.weekStart = weekStart_;
    std::int64_t page = 0;
    std::function<void(std::int64_t)> onPage;
    switch (layout_) {
        case CalendarLayout::wideWeek: {
            weekInputs.showWeekHeader = true;
            weekInputs.showRiverDrawer = true;
            weekView_ = std::make_unique<WeekCalendarView>(
                zone_, weekInputs, weekCallbacks(*this, layout_, onWeek, onDay));
            auto* glass = Gtk::make_managed<design::GlassContainer>(8);
            glass->add(*weekView_);
            box->pack_start(*glass, Gtk::PACK_EXPAND_WIDGET);
            break;
        }
        case CalendarLayout::compactDay:
        case CalendarLayout::compactWeek: {
            const bool day = layout_ == CalendarLayout::compactDay;
            // The page is negative for dates before the first page. It keeps its sign for the test
            // after the switch, while the values given to the view are clamped to page 0.
            page = day ? pages.dayPageOf(focusDate_) : pages.weekPageOf(weekStart_);
            weekInputs.dense = !day;
            weekInputs.allowCrossDayMove = !day;
            if (day) {
                // The day is taken from the page and not from focusDate_, so the view and the
                // pager agree even when the page was clamped.
                weekInputs.singleDay = pages.dateForDayPage(std::max<std::int64_t>(page, 0));
                weekInputs.weekStart = zone_.startOfWeek(*weekInputs.singleDay);
            } else {
                weekInputs.weekStart = pages.weekStartForPage(std::max<std::int64_t>(page, 0));
            }
            weekView_ = std::make_unique<WeekCalendarView>(
                zone_, weekInputs, weekCallbacks(*this, layout_, onWeek, onDay));
            onPage = [this, day](std::int64_t n) { day ? onDayPage(n) : onWeekPage(n); };
            // The bind function is empty because the work is done through onPageChanged, which
            // ends in updateViews. The pager calls that after picturing the old page and before
            // picturing the new one, so the slide still shows both. Its constructor already calls
            // bind, at a time when pager_ is not yet set.
            pager_ = std::make_unique<CalendarPager>(*weekView_, page, [](std::int64_t) {});
            // A swipe must not turn the page while a tile is being moved.
            pager_->busy = [this] { return weekView_ && weekView_->isMoving(); };
            box->pack_start(*pager_, Gtk::PACK_EXPAND_WIDGET);
            break;
        }
        case CalendarLayout::wideMonth:
        case CalendarLayout::compactMonth: {
            page = pages.monthPageOf(focusDate_);
            // The view receives only its month here; the entries and the selection follow with
            // updateViews at the end of the build.
            monthView_ = std::make_unique<MonthCalendarView>(
                zone_, pages.monthForPage(std::max<std::int64_t>(page, 0)), *this,
                layout_ == CalendarLayout::wideMonth);
            onPage = [this](std::int64_t n) { onMonthPage(n); };
            pager_ = std::make_unique<CalendarPager>(*monthView_, page, [](std::int64_t) {});
            if (layout_ == CalendarLayout::wideMonth) {
                auto* glass = Gtk::make_managed<design::GlassContainer>(8);
                glass->add(*pager_);
                box->pack_start(*glass, Gtk::PACK_EXPAND_WIDGET);
            } else {
                box->pack_start(*pager_, Gtk::PACK_EXPAND_WIDGET);
            }
            break;
        }
        case CalendarLayout::landscapeMonth: {
            page = pages.monthPageOf(focusDate_);
            landscapeGrid_ = std::make_unique<LandscapeMonthGrid>(
                zone_, pages.monthForPage(std::max<std::int64_t>(page, 0)), *this);
            // The list is not part of the pager: it stays in place while the month grid slides
            // beside it.
            dayList_ = std::make_unique<LandscapeDayList>(zone_, *this);
            onPage = [this](std::int64_t n) { onMonthPage(n); };
            pager_ = std::make_unique<CalendarPager>(*landscapeGrid_, page, [](std::int64_t) {});
            box->set_homogeneous(false);
            box->pack_start(*pager_, Gtk::PACK_EXPAND_WIDGET);
            auto* divider = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_VERTICAL);
            box->pack_start(*divider, Gtk::PACK_SHRINK);
            box->pack_start(*dayList_, Gtk::PACK_SHRINK);
            // Six parts of the width for the grid, four for the list.
            dayList_->set_size_request(std::max(a.get_width(), 1) * 4 / 10, -1);
            break;
        }
    }
    if (pager_) {
        // Set only now, so building the pager does not change the shown dates.
        pager_->onPageChanged = onPage;
        // Dates before the first page show the first page, with the dates it stands for.
        if (page < 0) {
            // The pager has clamped its page silently, so the dates are moved by hand. With day
            // page -5 it stands at 0, and onDayPage(0) sets focusDate_, selectedDay_ and
            // weekStart_ to match.
            onPage(0);
        }
    }
    // Each build with a week view publishes its new grid, along with a function that reads the
    // tile rectangles when it is called, so moved tiles are reported where they are at that
    // moment.
    if (weekView_ && host_.publishClickableAreas) {
        host_.publishClickableAreas(weekView_->grid(),
                                    [view = weekView_.get()] { return view->tileRects(); });
    }
    content_ = std::move(box);
    body_.add(*content_, "content");
    // The box has to be visible before the stack can switch to it.
    content_->show_all();
    body_.set_visible_child("content");
    // Fills the month views and the day list for the first time and sets the compact header.
    updateViews();
}

// Takes the arrangement apart from the inside out and leaves every view member null. It also runs
// before the first build and from the destructor, so it accepts members that were never set.
void CalendarScreen::teardownArrangement() {
    if (content_) {
        body_.remove(*content_);
    }
    // Each view leaves its frame before anything is destroyed: a frame destroyed with a view
    // still inside would take the view's widget with it.
    const auto detach = [](Gtk::Widget* w) {
        if (w != nullptr && w->get_parent() != nullptr) {
            w->get_parent()->remove(*w);
        }
    };
    // The views leave the pager or glass frame first, and then the pager leaves its own frame.
    detach(weekView_.get());
    detach(monthView_.get());
    detach(landscapeGrid_.get());
    detach(dayList_.get());
    detach(pager_.get());
    // The pager goes before the views because it keeps a reference to the one it hosts; its
    // destructor also stops a slide that is still running. The box goes last and takes the managed
    // frames and the divider with it.
    pager_.reset();
    weekView_.reset();
    monthView_.reset();
    landscapeGrid_.reset();
    dayList_.reset();
    content_.reset();
}

// A day page fixes all three dates, so the selection always follows the shown day.
void CalendarScreen::onDayPage(std::int64_t n) {
    const CalendarPages pages(zone_);
    focusDate_ = pages.dateForDayPage(n);
    selectedDay_ = focusDate_;
    weekStart_ = zone_.startOfWeek(focusDate_);
    updateViews();
}

void CalendarScreen::onWeekPage(std::int64_t n) {
    const CalendarPages pages(zone_);
    weekStart_ = pages.weekStartForPage(n);
    focusDate_ = weekStart_;
    // A selected day inside the new week stays selected, so moving to the week of a chosen date
    // keeps that date; otherwise the selection goes to the start of the week.
    if (zone_.startOfWeek(selectedDay_) != weekStart_) {
        selectedDay_ = weekStart_;
    }
    updateViews();
}

// The focus goes to the date that stands for the month, and the day the user had before is not
// kept there. selectedDay_ survives if it lies in this month: with January 20 selected, a jump to
// January keeps it, while a turn to February replaces it with February's date.
void CalendarScreen::onMonthPage(std::int64_t n) {
    const CalendarPages pages(zone_);
    const DateTime month = pages.monthForPage(n);
    focusDate_ = month;
    weekStart_ = zone_.startOfWeek(month);
    if (!zone_.isSameMonth(selectedDay_, month)) {
        selectedDay_ = month;
    }
    updateViews();
}

// Moves the pager to the shown dates without a slide. If the page differs, jumpTo calls the page
// handler, which sets the dates from the page and updates the views; callers therefore set
// selectedDay_ beforehand, so that the week and month handlers can keep it.
void CalendarScreen::syncPagers() {
    if (!pager_) {
        return;
    }
    const CalendarPages pages(zone_);
    switch (layout_) {
        case CalendarLayout::compactDay:
            pager_->jumpTo(pages.dayPageOf(focusDate_));
            break;
        case CalendarLayout::compactWeek:
            pager_->jumpTo(pages.weekPageOf(weekStart_));
            break;
        case CalendarLayout::wideMonth:
        case CalendarLayout::compactMonth:
        case CalendarLayout::landscapeMonth:
            pager_->jumpTo(pages.monthPageOf(focusDate_));
            break;
        case CalendarLayout::wideWeek:
            break;
    }
}

// Copies the screen's state into whichever views exist, so it can be called in every arrangement
// and also during a build, before content_ is set. It changes none of the dates.
void CalendarScreen::updateViews() {
    updateCompactHeader();
    const CalendarPages pages(zone_);
    if (weekView_) {
        // Starting from the view's present inputs keeps what the build decided, such as dense, the
        // week header and the river drawer.
        WeekViewInputs in = weekView_->inputs();
        in.entries = entries_;
        in.rivers = rivers_ ? *rivers_ : std::vector<db::River>{};
        in.selectedThoughtId = selectedThoughtId_;
        if (layout_ == CalendarLayout::compactDay) {
            // focusDate_ can carry a time of day, for example after jumpToToday, and the view is
            // given the date only.
            in.singleDay = zone_.dateOnly(focusDate_);
            in.weekStart = zone_.startOfWeek(focusDate_);
        } else {
            in.weekStart = weekStart_;
        }
        weekView_->setInputs(std::move(in));
    }
    // The month views show the pager's page; a tapped neighbour-month day only selects it.
    const DateTime month = pages.monthForPage(
        pager_ ? pager_->page() : std::max<std::int64_t>(pages.monthPageOf(focusDate_), 0));
    if (monthView_) {
        monthView_->setMonth(month);
        monthView_->setEntries(entries_, selectedThoughtId_);
    }
    if (landscapeGrid_) {
        landscapeGrid_->setInputs(month, selectedDay_, entries_,
                                  rivers_ ? *rivers_ : std::vector<db::River>{});
    }
    if (dayList_) {
        // The list follows the selected day, not the month on the pager.
        dayList_->setDay(selectedDay_, entries_);
    }
}

// Sets the pill and the heading from focusDate_. For January 6, 2025 the compact month shows
// "2025" with the heading "January", the day shows "January" with the full date as heading, and
// the compact week shows "January 2025" without one. In wide layouts the label is empty, and the
// row that holds it is hidden.
void CalendarScreen::updateCompactHeader() {
    const DateTimeParts p = zone_.parts(focusDate_);
    std::string label;
    const char* icon = "pan-down-symbolic";
    // Hidden first, so only the layouts that use the heading need to show it.
    heading_.hide();
    switch (layout_) {
        case CalendarLayout::compactMonth:
        case CalendarLayout::landscapeMonth:
            label = std::to_string(p.year);
            icon = "go-previous-symbolic";
            if (layout_ == CalendarLayout::compactMonth) {
                heading_.set_markup("<span size='x-large' weight='bold'>" +
                                    std::string(monthName(p.month)) + "</span>");
                heading_.show();
            }
            break;
        case CalendarLayout::compactDay:
            label = std::string(monthName(p.month));
            heading_.set_markup(
                "<b>" + Glib::Markup::escape_text(formatDayHeading(zone_, focusDate_)) + "</b>");
            heading_.show();
            break;
        case CalendarLayout::compactWeek:
            label = std::string(monthName(p.month)) + " " + std::to_string(p.year);
            break;
        default:
            break;
    }
    pillLabel_.set_text(label);
    // The child is the box made in buildHeader, whose first child is the icon.
    if (auto* box = dynamic_cast<Gtk::Box*>(pill_.get_child())) {
        if (auto* image = dynamic_cast<Gtk::Image*>(box->get_children().front())) {
            image->set_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
        }
    }
}

// Only one notice is shown at a time: further calls return until the present one has been hidden,
// by a button or by the timer.
void CalendarScreen::showDatabaseCorruptionNotice() {
    if (corruptionNoticeVisible_) {
        return;
    }
    corruptionNoticeVisible_ = true;
    auto bar = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    bar->set_name("calendar-corruption-notice");
    bar->get_style_context()->add_class("app-notification");
    bar->set_halign(Gtk::ALIGN_CENTER);
    bar->set_valign(Gtk::ALIGN_END);
    bar->set_margin_bottom(16);
    bar->set_border_width(12);
    auto* line = Gtk::make_managed<Gtk::Label>();
    line->set_markup("<b>Local database looks corrupted.</b>");
    line->set_xalign(0);
    auto* sub = Gtk::make_managed<Gtk::Label>("Open Data Management or recover the database.");
    sub->set_xalign(0);
    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* manage = Gtk::make_managed<Gtk::Button>("Open Data Management");
    auto* recover = Gtk::make_managed<Gtk::Button>("Recover Database");
    buttons->pack_start(*manage, Gtk::PACK_SHRINK);
    buttons->pack_start(*recover, Gtk::PACK_SHRINK);
    bar->pack_start(*line, Gtk::PACK_SHRINK);
    bar->pack_start(*sub, Gtk::PACK_SHRINK);
    bar->pack_start(*buttons, Gtk::PACK_SHRINK);
    // Shared by both buttons and the timer. It tests notice_ because a click may be queued when
    // the timer has already removed the notice. Clearing the flag allows a later notice.
    const auto hideNotice = [this] {
        noticeTimer_.disconnect();
        if (notice_) {
            Gtk::Container::remove(*notice_);
            notice_.reset();
        }
        corruptionNoticeVisible_ = false;
    };
    manage->signal_clicked().connect([this, hideNotice] {
        // Hiding the notice destroys the button whose click is being handled, so it waits for the
        // idle loop; the token covers a screen that is gone by then.
        Glib::signal_idle().connect_once([this, hideNotice, alive = guard_.token()] {
            if (!alive) {
                return;
            }
            hideNotice();
            if (host_.openDataManagement) {
                host_.openDataManagement();
            }
        });
    });
    recover->signal_clicked().connect([this, hideNotice] {
        Glib::signal_idle().connect_once([this, hideNotice, alive = guard_.token()] {
            if (!alive) {
                return;
            }
            hideNotice();
            recoverDatabase();
        });
    });
    notice_ = std::move(bar);
    add_overlay(*notice_);
    notice_->show_all();
    // The notice goes away after ten seconds. Returning false ends the timer, and the destructor
    // disconnects it if the screen closes earlier.
    noticeTimer_ = Glib::signal_timeout().connect(
        [hideNotice] {
            hideNotice();
            return false;
        },
        10000);
}

void CalendarScreen::recoverDatabase() {
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    // A host that does not say whether sync is on counts as off, which selects the text about the
    // kept copy.
    const bool synced = host_.cloudSyncOn && host_.cloudSyncOn();
    Gtk::MessageDialog ask("Recover Database?", false, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_NONE,
                           true);
    if (window != nullptr) {
        ask.set_transient_for(*window);
    }
    // Without cloud sync a rebuild cannot bring anything back: say so, and keep the old file.
    ask.set_secondary_text(
        synced ? "Recovery will rebuild local storage. Local data may be cleared, but cloud data "
                 "will remain intact.\n\nContinue?"
               : "Recovery will rebuild local storage. Cloud sync is off, so nothing can be "
                 "downloaded again: the damaged database is kept as a copy beside the new "
                 "one.\n\nContinue?");
    ask.add_button("Cancel", Gtk::RESPONSE_CANCEL);
    ask.add_button("Recover", Gtk::RESPONSE_OK);
    // Closing the dialog without a button counts as Cancel, since only the OK response goes on. A
    // host without a recovery function ends here too.
    if (ask.run() != Gtk::RESPONSE_OK || !guard_.isAlive() || !host_.recoverDatabase) {
        return;
    }
    // The coroutine gets its data as parameters, which are copied into its frame. Captures would
    // live in the temporary lambda, which is gone once this statement ends, while the recovery may
    // still be running.
    spawn(
        [](CalendarScreen* self, LifetimeToken alive,
           std::function<Task<void>()> run) -> Task<void> {
            bool ok = true;
            try {
                co_await run();
            } catch (...) {
                ok = false;
            }
            // The screen may have been closed during the recovery, so self is touched only after
            // this test. A failure was turned into ok = false above and is reported as an error
            // toast.
            if (alive) {
                self->toast(ok ? "Recovery finished. Run sync to restore data."
                               : "Recovery didn't finish. Please try again.",
                            !ok);
            }
        }(this, guard_.token(), host_.recoverDatabase),
        "calendar recovery");
}

void CalendarScreen::showEventDetails(const CalendarCommitmentEntry& entry) {
    // The former sheet has to leave the overlay before sheet_ is replaced, so there is one entry
    // sheet at most.
    closeSheet();
    sheet_ = std::make_unique<EntrySheet>(*this, zone_, entry,
                                          rivers_ ? *rivers_ : std::vector<db::River>{});
    add_overlay(*sheet_);
    sheet_->show_all();
}

// Builds a dimmed layer over the page with the host's editor in a panel at its bottom. Nothing
// opens when the host offers no editor or returns none for this note.
void CalendarScreen::showNoteSheet(std::int64_t id) {
    if (!host_.embeddedEditor) {
        return;
    }
    // Called from the handle, from a press above the panel and by the editor itself, all of them
    // inside widgets that closing destroys, so the removal waits for the idle loop. A second call
    // finds noteSheet_ empty and does nothing.
    const auto close = [this, alive = guard_.token()] {
        Glib::signal_idle().connect_once([this, alive] {
            if (alive && noteSheet_) {
                Gtk::Container::remove(*noteSheet_);
                noteSheet_.reset();
                noteEditor_.reset();
            }
        });
    };
    noteEditor_ = host_.embeddedEditor(id, close);
    if (!noteEditor_) {
        return;
    }
    auto scrim = std::make_unique<Gtk::EventBox>();
    scrim->set_name("calendar-note-sheet");
    // Runs before the default drawing and returns false, so the dark layer is painted first and
    // the panel is then drawn on top of it.
    scrim->signal_draw().connect(
        [](const Cairo::RefPtr<Cairo::Context>& cr) {
            cr->set_source_rgba(0, 0, 0, 0.4);
            cr->paint();
            return false;
        },
        false);
    auto* panel = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    panel->get_style_context()->add_class("background");
    panel->set_valign(Gtk::ALIGN_END);
    auto* handle = Gtk::make_managed<Gtk::Button>();
    handle->set_relief(Gtk::RELIEF_NONE);
    handle->set_size_request(42, 4);
    handle->set_halign(Gtk::ALIGN_CENTER);
    handle->set_margin_top(10);
    handle->set_margin_bottom(12);
    handle->signal_clicked().connect(close);
    noteEditor_->set_margin_start(16);
    noteEditor_->set_margin_end(16);
    noteEditor_->set_margin_bottom(16);
    noteEditor_->set_halign(Gtk::ALIGN_FILL);
    panel->pack_start(*handle, Gtk::PACK_SHRINK);
    panel->pack_start(*noteEditor_, Gtk::PACK_EXPAND_WIDGET);
    scrim->add(*panel);
    scrim->signal_size_allocate().connect([panel](Gtk::Allocation& a) {
        // On a page 1000 high the panel asks for 920 and leaves 80 free above it; fractions are
        // cut off, so 555 gives 510.
        panel->set_size_request(-1, static_cast<int>(a.get_height() * 0.92));
    });
    scrim->add_events(Gdk::BUTTON_PRESS_MASK);
    scrim->signal_button_press_event().connect([panel, close](GdkEventButton* e) {
        // With the panel starting at 80, a press at 50 closes the sheet and goes no further, while
        // one at 300 is passed on.
        if (e->y < panel->get_allocation().get_y()) {
            close();
            return true;
        }
        return false;
    });
    noteSheet_ = std::move(scrim);
    add_overlay(*noteSheet_);
    noteSheet_->show_all();
}

// Takes the sheet out of the overlay before destroying it, and does nothing when none is open.
void CalendarScreen::closeSheet() {
    if (sheet_) {
        Gtk::Container::remove(*sheet_);
        sheet_.reset();
    }
}

void CalendarScreen::openThoughtForEntry(const CalendarCommitmentEntry& entry) {
    // External entries have no note to open, so their details are shown in a sheet.
    if (entry.isExternal()) {
        showEventDetails(entry);
        return;
    }
    if (!entry.thought) {
        return;
    }
    // The entry sheet is closed before the host opens the note, so it does not stay above the
    // page.
    closeSheet();
    if (host_.openThought) {
        spawn(host_.openThought(entry.thought->id), "calendar open note");
    }
}

}  // namespace kestrova::calendar

namespace kestrova::calendar {

// Moves the dates but not the pager. updateViews takes the month from the pager's page, so tapping
// February 1 on the January page selects that day and leaves the January grid in place.
void CalendarScreen::dateTapped(DateTime date) {
    selectedDay_ = date;
    focusDate_ = date;
    weekStart_ = zone_.startOfWeek(date);
    updateViews();
}

// On the first page this changes nothing, because the pager clamps -1 to 0. The dates follow
// through the pager's page handler.
void CalendarScreen::previousMonth() {
    if (pager_) {
        pager_->animateTo(pager_->page() - 1);
    }
}

// There is no upper limit; without a pager, as in the wide week, the call has no effect.
void CalendarScreen::nextMonth() {
    if (pager_) {
        pager_->animateTo(pager_->page() + 1);
    }
}

}  // namespace kestrova::calendar
