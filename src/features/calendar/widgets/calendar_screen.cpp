/*
 * Sets up the calendar screen and feeds it: the header, a stack with loading, error and content
 * pages, and the subscriptions to its three data sources. Each source stores its rows in its own
 * member, and refresh joins them into entries_ once notes and rivers are both there, then builds
 * the first arrangement or updates the views in place. Window size and the two mode members decide
 * the arrangement, so a change in either leads to rebuildArrangement. focusDate_, selectedDay_ and
 * weekStart_ are shared by the views and pagers and have to be moved together.
 */
#include "features/calendar/widgets/calendar_screen.h"

#include <gtkmm/dialog.h>
#include <gtkmm/image.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/modelbutton.h>
#include <gtkmm/popover.h>
#include <gtkmm/window.h>

#include "design/widgets/theme_runtime.h"
#include "features/calendar/logic/week_layout.h"
#include "features/calendar/providers/calendar_integration_providers.h"
#include "features/calendar/widgets/calendar_pager.h"
#include "features/calendar/widgets/entry_sheet.h"
#include "features/calendar/widgets/landscape_month_grid.h"
#include "features/calendar/widgets/month_calendar_view.h"
#include "features/calendar/widgets/view_switch_style.h"
#include "features/calendar/widgets/week_calendar_view.h"
#include "notes/providers/folder_providers.h"

namespace kestrova::calendar {

// The shorter side decides between compact and wide, so turning a window does not change its
// class: 1000 x 560 and 560 x 1000 are both compact, while 800 x 600 is wide. A wide window looks
// only at view, a compact one only at mobile. A square window counts as portrait.
CalendarLayout chooseCalendarLayout(int width, int height, CalendarViewMode view,
                                    CalendarMobileMode mobile) {
    const bool compact = std::min(width, height) < 600;
    const bool landscape = width > height;
    if (!compact) {
        return view == CalendarViewMode::week ? CalendarLayout::wideWeek
                                              : CalendarLayout::wideMonth;
    }
    if (mobile == CalendarMobileMode::month) {
        return landscape ? CalendarLayout::landscapeMonth : CalendarLayout::compactMonth;
    }
    // Day and week modes give the same result here; the orientation alone picks the day or the
    // week pager.
    return landscape ? CalendarLayout::compactWeek : CalendarLayout::compactDay;
}

std::string formatDayHeading(const CalendarZone& zone, const DateTime& d) {
    const DateTimeParts p = zone.parts(d);
    return std::string(weekdayAbbreviation(p.weekday)) + ", " + std::string(monthName(p.month)) +
           " " + std::to_string(p.day) + ", " + std::to_string(p.year);
}

// The initializers depend on the order of the members: zone_ and focusDate_ are declared before
// weekStart_, which is computed from both. They read zone_ and not the zone parameter, which has
// been moved from by then. Without a focus date in the inputs the screen starts at the present
// moment.
CalendarScreen::CalendarScreen(ProviderContainer& container, CalendarHost host,
                               CalendarScreenInputs inputs, CalendarZone zone)
    : container_(container),
      host_(std::move(host)),
      zone_(std::move(zone)),
      inputs_(inputs),
      focusDate_(DateTime::now()),
      selectedDay_(focusDate_),
      weekStart_(zone_.startOfWeek(focusDate_)),
      selectedThoughtId_(inputs.thoughtId) {
    set_name("calendar-screen");
    get_style_context()->add_class("app-gradient-background");
    CalendarOperationsPorts ports;
    ports.toast = [this](const std::string& m, bool isError) { toast(m, isError); };
    ports.showCorruptionNotice = [this] { showDatabaseCorruptionNotice(); };
    // The operations get a lifetime token along with ports that point back at this screen, and
    // they have to exist before a week view is built, since its callbacks refer to them.
    operations_ = std::make_unique<CalendarOperations>(container_, zone_, ports, guard_.token());
    if (inputs.focusDate) {
        focusDate_ = zone_.dateOnly(*inputs.focusDate);
        selectedDay_ = focusDate_;
        weekStart_ = zone_.startOfWeek(focusDate_);
    }
    buildHeader();
    body_.add(loading_, "loading");
    body_.add(error_, "error");
    page_.pack_start(bar_, Gtk::PACK_SHRINK);
    page_.pack_start(compactHeader_, Gtk::PACK_SHRINK);
    page_.pack_start(heading_, Gtk::PACK_SHRINK);
    page_.pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
    add(page_);
    show_all();
    // show_all has just shown these two, but they belong to compact arrangements and none has been
    // chosen yet; rebuildArrangement and updateCompactHeader decide about them later.
    compactHeader_.hide();
    heading_.hide();
    // A stack switches only to a child that is itself visible, so this has to follow show_all.
    body_.set_visible_child("loading");
    signal_size_allocate().connect([this](Gtk::Allocation& a) {
        const auto next =
            chooseCalendarLayout(a.get_width(), a.get_height(), viewMode_, mobileMode_);
        int requested = 0, unused = 0;
        if (dayList_) {
            dayList_->get_size_request(requested, unused);
        }
        // The comparison ends the cycle that set_size_request starts by causing another
        // allocation: at width 900 the list asks for 360, and the next pass finds 360 and queues
        // nothing.
        if (dayList_ && requested != a.get_width() * 4 / 10) {
            // The widget tree is not changed in the middle of an allocation, so the work waits for
            // the idle loop. By then the screen may be gone or the list torn down, hence both
            // tests.
            Glib::signal_idle().connect_once([this, width = a.get_width(), alive = guard_.token()] {
                if (alive && dayList_) {
                    dayList_->set_size_request(width * 4 / 10, -1);
                }
            });
        }
        // No content_ means that the data has not arrived and refresh will do the first build.
        // haveLayout_ is false after a build made without a real size, which forces another one
        // even if the layout comes out the same.
        if (content_ && (!haveLayout_ || next != layout_)) {
            Glib::signal_idle().connect_once([this, alive = guard_.token()] {
                if (alive) {
                    rebuildArrangement();
                }
            });
        }
    });
    listen();
}

// Stops whatever could call back before taking the views apart: the timer, the theme signal, the
// queued idle work that tests the guard's token, and the data subscriptions. The teardown comes
// last and while all members still exist, because the views have to leave their frames before they
// are destroyed.
CalendarScreen::~CalendarScreen() {
    noticeTimer_.disconnect();
    themeChanged_.disconnect();
    guard_.dispose();
    subscriptions_.clear();
    teardownArrangement();
}

// Inputs without a focus date leave the shown dates alone, but the selected note is always
// replaced, so inputs without a note clear the selection.
void CalendarScreen::setInputs(CalendarScreenInputs inputs) {
    if (inputs == inputs_) {
        return;
    }
    inputs_ = inputs;
    if (inputs.focusDate) {
        focusDate_ = zone_.dateOnly(*inputs.focusDate);
        selectedDay_ = focusDate_;
        weekStart_ = zone_.startOfWeek(focusDate_);
    }
    selectedThoughtId_ = inputs.thoughtId;
    // The pager moves first because updateViews takes the month to show from the pager's page.
    // updateViews is still needed afterwards: jumpTo reports nothing when the page stays the same,
    // and the wide week has no pager.
    syncPagers();
    updateViews();
}

// Without a host callback the message is dropped.
void CalendarScreen::toast(const std::string& message, bool isError) {
    if (host_.showToast) {
        host_.showToast(*this, message, isError);
    }
}

void CalendarScreen::buildHeader() {
    title_.set_xalign(0);
    title_.set_margin_start(16);
    title_.get_style_context()->add_class("calendar-page-title");
    bar_.set_margin_top(8);
    bar_.set_margin_bottom(8);
    bar_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
    styleViewSwitch(switch_, weekSegment_, monthSegment_);
    // The styling is applied again on each theme change; the destructor ends this connection
    // because the theme object is shared and does not belong to the screen.
    themeChanged_ = design::ThemeRuntime::instance().signalChanged().connect(
        [this] { styleViewSwitch(switch_, weekSegment_, monthSegment_); });
    switch_.pack_start(weekSegment_, Gtk::PACK_SHRINK);
    switch_.pack_start(monthSegment_, Gtk::PACK_SHRINK);
    // Set before the click handlers are connected, so it does not run setViewMode. It matches the
    // initial value of viewMode_.
    weekSegment_.set_active(true);
    weekSegment_.signal_clicked().connect([this] { setViewMode(CalendarViewMode::week); });
    monthSegment_.signal_clicked().connect([this] { setViewMode(CalendarViewMode::month); });
    bar_.pack_start(switch_, Gtk::PACK_SHRINK);

    menu_.set_tooltip_text("Calendar actions");
    menu_.set_image_from_icon_name("view-more-symbolic", Gtk::ICON_SIZE_BUTTON);
    menu_.set_relief(Gtk::RELIEF_NONE);
    auto* popover = Gtk::make_managed<Gtk::Popover>(menu_);
    auto* items = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    items->set_border_width(6);
    auto* import = Gtk::make_managed<Gtk::ModelButton>();
    import->property_text() = "Import Calendar";
    import->signal_clicked().connect([this] { showImportDialog();
});
auto* exportItem = Gtk::make_managed<Gtk::ModelButton>();
exportItem->property_text() = "Export Calendar (Coming Soon)";
exportItem->set_sensitive(false);
items->pack_start(*import, Gtk::PACK_SHRINK);
items->pack_start(*exportItem, Gtk::PACK_SHRINK);
items->show_all();
popover->add(*items);
menu_.set_popover(*popover);
bar_.pack_start(menu_, Gtk::PACK_SHRINK);
if (host_.headerActions) {
    headerActions_ = host_.headerActions();
}
if (headerActions_) {
    headerActions_->set_valign(Gtk::ALIGN_CENTER);
    headerActions_->set_margin_end(12);
    bar_.pack_end(*headerActions_, Gtk::PACK_SHRINK);
}

auto* pillBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
auto* pillIcon = Gtk::make_managed<Gtk::Image>();
pillIcon->set_name("calendar-pill-icon");
// The icon has to stay the first child of this box: updateCompactHeader finds it by that position.
pillBox->pack_start(*pillIcon, Gtk::PACK_SHRINK);
pillBox->pack_start(pillLabel_, Gtk::PACK_SHRINK);
pill_.add(*pillBox);
pill_.set_name("calendar-pill");
pill_.signal_clicked().connect([this] { toggleMobileMode(); });
today_.signal_clicked().connect([this] { jumpToToday(); });
compactHeader_.set_margin_start(12);
compactHeader_.set_margin_end(12);
compactHeader_.pack_start(pill_, Gtk::PACK_SHRINK);
compactHeader_.pack_end(today_, Gtk::PACK_SHRINK);
heading_.set_xalign(0);
heading_.set_margin_start(16);
heading_.set_margin_top(8);
heading_.set_name("calendar-day-heading");
}  // namespace kestrova::calendar

// Clicking the segment that is already active switches it off, so both buttons are set again
// before the test for an unchanged mode. A click on Week in week mode thus leaves Week pressed and
// rebuilds nothing.
void CalendarScreen::setViewMode(CalendarViewMode mode) {
    if (syncingSwitch_) {
        return;
    }
    // The segments' own signals would call back in here while they are set.
    syncingSwitch_ = true;
    weekSegment_.set_active(mode == CalendarViewMode::week);
    monthSegment_.set_active(mode == CalendarViewMode::month);
    syncingSwitch_ = false;
    if (mode == viewMode_) {
        return;
    }
    viewMode_ = mode;
    rebuildArrangement();
}

// Notes and rivers are required and stay empty until they arrive; external entries are optional
// and never hold the page back. A value that is still loading is skipped for the two required
// sources, so rows kept from an earlier read are not taken for new ones.
void CalendarScreen::listen() {
    const auto failed = [this](const char* message) {
        error_.setMessage(message);
        body_.set_visible_child("error");
    };
    subscriptions_.push_back(container_.listen(
        commitmentsWithDatesProvider,
        [this, failed](const AsyncValue<Entries>& value) {
            if (value.hasError()) {
                // Emptying notes_ makes refresh wait and tells retry which stream to read again.
                notes_.reset();
                failed("Couldn't load your calendar");
            } else if (const auto* rows = value.valueOrNull(); rows && !value.isLoading()) {
                notes_ = *rows;
                refresh();
            }
        },
        true));
    subscriptions_.push_back(container_.listen(
        externalCalendarCommitmentsProvider,
        [this](const AsyncValue<Entries>& value) {
            // While loading or after a failure they count as none.
            const auto* rows = value.hasError() ? nullptr : value.valueOrNull();
            // An empty list replaces the former rows, so external entries disappear from the views
            // when their source fails.
            external_ = rows ? *rows : Entries{};
            refresh();
        },
        true));
    subscriptions_.push_back(container_.listen(
        notes::riversStreamProvider,
        [this, failed](const AsyncValue<std::vector<db::River>>& value) {
            if (value.hasError()) {
                rivers_.reset();
                if (notes_) {
                    failed("Couldn't load your rivers");
                }
            } else if (const auto* rows = value.valueOrNull(); rows && !value.isLoading()) {
                rivers_ = *rows;
                refresh();
            }
        },
        true));
}

void CalendarScreen::refresh() {
    if (!notes_ || !rivers_) {
        return;
    }
    // The list is built anew each time, so repeated refreshes add no duplicates: 3 notes and 2
    // external entries give 5, notes first.
    entries_ = *notes_;
    entries_.insert(entries_.end(), external_.begin(), external_.end());
    if (!content_) {
        rebuildArrangement();
    } else {
        // Later data goes into the existing views, which keeps the pager and its page.
        updateViews();
    }
}

void CalendarScreen::jumpToToday() {
    const DateTime t = DateTime::now();
    focusDate_ = t;
    selectedDay_ = t;
    weekStart_ = zone_.startOfWeek(t);
    syncPagers();
    updateViews();
}

// Switches between the month and the closer view that fits the orientation, day in portrait and
// week in landscape. A window set to month in portrait and then turned goes to week on the next
// toggle. If the mode is not month, the result is month in both cases.
void CalendarScreen::toggleMobileMode() {
    const auto a = get_allocation();
    const bool landscape = a.get_width() > a.get_height();
    if (landscape) {
        mobileMode_ = mobileMode_ == CalendarMobileMode::month ? CalendarMobileMode::week
                                                               : CalendarMobileMode::month;
    } else {
        mobileMode_ = mobileMode_ == CalendarMobileMode::month ? CalendarMobileMode::day
                                                               : CalendarMobileMode::month;
    }
    rebuildArrangement();
}

// All three dates are set because the layout decides which one is used: portrait opens the day
// page from focusDate_, compact landscape opens the week page from weekStart_. A wide window
// ignores the mobile mode and keeps its arrangement.
void CalendarScreen::openDayFromMonth(DateTime date) {
    focusDate_ = date;
    selectedDay_ = date;
    weekStart_ = zone_.startOfWeek(date);
    mobileMode_ = CalendarMobileMode::day;
    rebuildArrangement();
}

void CalendarScreen::showImportDialog() {
    // The top of the widget tree is not a window while the screen is not placed in one; the cast
    // then gives null and the dialog opens without a parent.
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    Gtk::Dialog dialog("Import Calendar", true);
    if (window != nullptr) {
        dialog.set_transient_for(*window);
    }
    // A window 1000 wide gives 900, one 600 wide gives 552, and without a window the width is 420.
    // The height of -1 leaves it to the content.
    dialog.set_default_size(std::min(900, window ? window->get_width() - 48 : 420), -1);
    auto* box = dialog.get_content_area();
    box->set_spacing(10);
    box->set_border_width(16);
    auto* intro = Gtk::make_managed<Gtk::Label>("Select a calendar source to import from:");
    intro->set_xalign(0);
    box->pack_start(*intro, Gtk::PACK_SHRINK);
    const std::tuple<const char*, const char*, const char*> rows[] = {
        {"x-office-calendar-symbolic", "Google Calendar", "Disabled by feature flag"},
        {"x-office-calendar-symbolic", "Apple Calendar", "Coming soon"},
        {"document-open-symbolic", "Import .ics file", "Coming soon"}};
    for (const auto& [icon, name, subtitle] : rows) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        auto* image = Gtk::make_managed<Gtk::Image>();
        image->set_from_icon_name(icon, Gtk::ICON_SIZE_DND);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        auto* title = Gtk::make_managed<Gtk::Label>(name);
        title->set_xalign(0);
        auto* sub = Gtk::make_managed<Gtk::Label>(subtitle);
        sub->set_xalign(0);
        sub->get_style_context()->add_class("dim-label");
        texts->pack_start(*title, Gtk::PACK_SHRINK);
        texts->pack_start(*sub, Gtk::PACK_SHRINK);
        row->pack_start(*image, Gtk::PACK_SHRINK);
        row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
        box->pack_start(*row, Gtk::PACK_SHRINK);
    }
    dialog.add_button("Close", Gtk::RESPONSE_CLOSE);
    dialog.show_all();
    // Blocks in a nested main loop until the dialog is closed; the rows are plain labels with
    // nothing to activate.
    dialog.run();
}

// Reads one stream again per call, notes before rivers. It relies on the listeners having emptied
// the member whose stream failed.
void CalendarScreen::retry() {
    if (!notes_) {
        container_.invalidate(commitmentsWithDatesProvider);
    } else {
        container_.invalidate(notes::riversStreamProvider);
    }
}

}  // namespace kestrova::calendar
