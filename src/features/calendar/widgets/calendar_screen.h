// CalendarScreen: the "/calendar" page. It watches the dated notes, the external entries and
// the folders, and shows them in one of five arrangements chosen by the window: the week grid
// or the month pager in a wide window; the day pager, the landscape week pager, the month
// pager or the landscape month grid with its day list in a compact one. It owns the shown
// day, week and month, the selection, the header with the Week/Month switch and the "Calendar
// actions" menu, and the database-corruption notice of its operations.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/overlay.h>
#include <gtkmm/stack.h>
#include <gtkmm/togglebutton.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/lifetime_guard.h"
#include "core/state/provider_container.h"
#include "design/widgets/app_state_views.h"
#include "features/calendar/models/calendar_models.h"
#include "features/calendar/services/calendar_operations.h"
#include "features/calendar/widgets/calendar_host.h"

namespace kestrova::calendar {

class CalendarPager;
class WeekCalendarView;
class MonthCalendarView;
class LandscapeMonthGrid;
class LandscapeDayList;
class EntrySheet;

struct CalendarScreenInputs {
    std::optional<DateTime> focusDate;  // local midnight
    std::optional<std::int64_t> thoughtId;
    // A new token makes the screen apply the inputs again, even for the same day and note.
    std::optional<std::string> openToken;
    friend bool operator==(const CalendarScreenInputs&, const CalendarScreenInputs&) = default;
};

enum class CalendarViewMode { week, month };
enum class CalendarMobileMode { day, week, month };
enum class CalendarLayout {
    wideWeek,
    wideMonth,
    compactDay,
    compactWeek,
    compactMonth,
    landscapeMonth
};

// The arrangement for a window size and the two stored modes.
CalendarLayout chooseCalendarLayout(int width, int height, CalendarViewMode view,
                                    CalendarMobileMode mobile);
// "Mon, January 6, 2025".
std::string formatDayHeading(const CalendarZone& zone, const DateTime& d);

class CalendarScreen : public Gtk::Overlay {
  public:
    CalendarScreen(ProviderContainer& container, CalendarHost host, CalendarScreenInputs inputs,
                   CalendarZone zone = CalendarZone::local());
    ~CalendarScreen() override;

    // New inputs for the open page: applied unless both the inputs and the token are equal.
    void setInputs(CalendarScreenInputs inputs);

    CalendarLayout layout() const { return layout_; }
    const DateTime& focusDate() const { return focusDate_; }
    const DateTime& selectedDay() const { return selectedDay_; }
    const DateTime& weekStart() const { return weekStart_; }
    std::optional<std::int64_t> selectedThoughtId() const { return selectedThoughtId_; }
    const std::vector<CalendarCommitmentEntry>& entries() const { return entries_; }
    bool loaded() const { return content_ != nullptr; }
    WeekCalendarView* weekView() { return weekView_.get(); }
    MonthCalendarView* monthView() { return monthView_.get(); }
    CalendarPager* pager() { return pager_.get(); }
    LandscapeMonthGrid* landscapeGrid() { return landscapeGrid_.get(); }
    CalendarOperations& operations() { return *operations_; }
    EntrySheet* sheet() { return sheet_.get(); }

    void jumpToToday();
    void toggleMobileMode();
    void setViewMode(CalendarViewMode mode);
    void openDayFromMonth(DateTime date);
    void showDatabaseCorruptionNotice();
    bool corruptionNoticeVisible() const { return corruptionNoticeVisible_; }
    void selectEntry(const CalendarCommitmentEntry& entry) { selectedThoughtId_ = entry.id(); }
    void dateTapped(DateTime date);
    void previousMonth();
    void nextMonth();
    void showEventDetails(const CalendarCommitmentEntry& entry);
    void openThoughtForEntry(const CalendarCommitmentEntry& entry);
    void closeSheet();
    // The note in its embedded editor, in a sheet 92 % of the page tall.
    void showNoteSheet(std::int64_t id);
    bool noteSheetOpen() const { return noteSheet_ != nullptr; }
    void toast(const std::string& message, bool isError = false);

  private:
    void buildHeader();
    void listen();
    // "Try again" on the error view: the streams that failed are read again.
    void retry();
    void refresh();
    void rebuildArrangement();
    void teardownArrangement();
    void updateViews();
    void updateCompactHeader();
    void onDayPage(std::int64_t n);
    void onWeekPage(std::int64_t n);
    void onMonthPage(std::int64_t n);
    void syncPagers();
    void showImportDialog();
    void recoverDatabase();

    ProviderContainer& container_;
    CalendarHost host_;
    CalendarZone zone_;
    LifetimeGuard guard_;
    std::unique_ptr<CalendarOperations> operations_;
    CalendarScreenInputs inputs_;

    CalendarViewMode viewMode_ = CalendarViewMode::week;
    CalendarMobileMode mobileMode_ = CalendarMobileMode::day;
    DateTime focusDate_;
    DateTime selectedDay_;
    DateTime weekStart_;
    std::optional<std::int64_t> selectedThoughtId_;
    bool corruptionNoticeVisible_ = false;
    bool syncingSwitch_ = false;
    CalendarLayout layout_ = CalendarLayout::wideWeek;
    bool haveLayout_ = false;

    std::vector<ProviderSubscription> subscriptions_;
    std::optional<std::vector<CalendarCommitmentEntry>> notes_;
    std::vector<CalendarCommitmentEntry> external_;
    std::optional<std::vector<db::River>> rivers_;
    std::vector<CalendarCommitmentEntry> entries_;

    Gtk::Box page_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box bar_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Label title_{"Calendar"};
    Gtk::Box switch_{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::ToggleButton weekSegment_{"Week"};
    Gtk::ToggleButton monthSegment_{"Month"};
    Gtk::MenuButton menu_;
    std::unique_ptr<Gtk::Widget> headerActions_;
    Gtk::Box compactHeader_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Button pill_;
    Gtk::Label pillLabel_;
    Gtk::Button today_{"Today"};
    Gtk::Label heading_;
    Gtk::Stack body_;
    design::AppLoadingState loading_;
    design::AppErrorState error_{"", std::nullopt, [this] { retry(); }};
    std::unique_ptr<Gtk::Widget> content_;
    std::unique_ptr<WeekCalendarView> weekView_;
    std::unique_ptr<MonthCalendarView> monthView_;
    std::unique_ptr<LandscapeMonthGrid> landscapeGrid_;
    std::unique_ptr<LandscapeDayList> dayList_;
    std::unique_ptr<CalendarPager> pager_;
    std::unique_ptr<EntrySheet> sheet_;
    std::unique_ptr<Gtk::Widget> notice_;
    std::unique_ptr<Gtk::Widget> noteSheet_;
    std::unique_ptr<Gtk::Widget> noteEditor_;
    sigc::connection noticeTimer_;
    sigc::connection themeChanged_;
};

}  // namespace kestrova::calendar
