/*
 * Shows one calendar entry in a panel at the bottom of a dimmed area, editable for a note and
 * read-only for an external event. The constructor copies the entry's times and folder into
 * shownStart_, shownEnd_ and folderId_, then builds one of the two layouts. Time and folder edits
 * change these values at once and spawn the matching operation of the screen, while entry_ stays
 * as it was given. The idle close and the delete task can outlive the sheet, so they carry a token
 * from guard_.
 */
#include "features/calendar/widgets/entry_sheet.h"

#include <gtkmm/image.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <variant>

#include "core/text/whitespace.h"
#include "features/calendar/logic/edit_time.h"
#include "features/calendar/widgets/calendar_screen.h"
#include "features/calendar/widgets/edit_time_dialog.h"

namespace kestrova::calendar {
namespace {

Gtk::Button* iconButton(const char* icon, const char* tooltip) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    b->set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    b->set_relief(Gtk::RELIEF_NONE);
    b->set_tooltip_text(tooltip);
    return b;
}

Gtk::Label* line(const std::string& text, bool muted = false) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    l->set_line_wrap(true);
    if (muted) {
        l->get_style_context()->add_class("dim-label");
    }
    return l;
}

}  // namespace

EntrySheet::EntrySheet(CalendarScreen& screen, CalendarZone zone, CalendarCommitmentEntry entry,
                       std::vector<db::River> rivers)
    : screen_(screen),
      zone_(std::move(zone)),
      entry_(std::move(entry)),
      rivers_(std::move(rivers)) {
    set_name("calendar-entry-sheet");
    // The scrim: a click beside the panel closes the sheet.
    add_events(Gdk::BUTTON_PRESS_MASK);
    signal_button_press_event().connect([this](GdkEventButton* e) {
        const auto a = panel_.get_allocation();
        // Only the height of the click counts. With the panel's top at 60, a click at 59 closes
        // the sheet, while one at 60 is passed on by returning false.
        if (e->y < a.get_y()) {
            // Put off to the idle loop so that closeSheet() runs after this press handler has
            // returned, not from inside it. The sheet may be gone by then, so the token is tested
            // before screen_ is touched.
            Glib::signal_idle().connect_once([this, alive = guard_.token()] {
                if (alive) {
                    screen_.closeSheet();
                }
            });
            return true;
        }
        return false;
    });
    // The last argument, false, connects this ahead of the default handler, so the dimming is
    // painted under the panel. Returning false lets the normal drawing of the children follow.
    signal_draw().connect(
        [](const Cairo::RefPtr<Cairo::Context>& cr) {
            cr->set_source_rgba(0, 0, 0, 0.4);
            cr->paint();
            return false;
        },
        false);
    panel_.set_valign(Gtk::ALIGN_END);
    panel_.set_border_width(20);
    panel_.get_style_context()->add_class("background");
    panel_.signal_size_allocate().connect([](Gtk::Allocation&) {});
    add(panel_);
    const auto t = entry_.timing(zone_);
    shownStart_ = t.first();
    shownEnd_ = t.last();
    folderId_ = entry_.riverKey();
    if (entry_.isExternal()) {
        buildExternal();
    } else {
        buildNote();
    }
    signal_size_allocate().connect([this](Gtk::Allocation& a) {
        // The panel asks for nine tenths of the sheet's height, for example 540 of 600, which
        // leaves a strip above it to click for closing. The width of -1 sets no minimum of its
        // own.
        panel_.set_size_request(-1, static_cast<int>(a.get_height() * 0.9));
    });
}

EntrySheet::~EntrySheet() {
    // From here on the tokens handed out test false, so a waiting idle close or a delete that
    // finishes later does not touch the destroyed sheet.
    guard_.dispose();
}

void EntrySheet::buildNote() {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    title_.set_name("sheet-title");
    // A note without a title shows the hint, so confirming it never stores the hint as text.
    title_.set_placeholder_text(std::string(kUntitled));
    title_.set_text(entry_.thought && entry_.thought->title ? *entry_.thought->title : "");
    title_.set_has_frame(false);
    title_.signal_activate().connect([this] {
        applyTitle();
        panel_.grab_focus();
    });
    auto* open = iconButton("document-open-symbolic", "Open note");
    open->signal_clicked().connect([this] {
        // The local copy keeps the argument valid even if the call closes this sheet and destroys
        // entry_ with it.
        const CalendarCommitmentEntry entry = entry_;
        screen_.openThoughtForEntry(entry);
    });
    delete_.set_image_from_icon_name("user-trash-symbolic", Gtk::ICON_SIZE_BUTTON);
    delete_.set_relief(Gtk::RELIEF_NONE);
    delete_.set_tooltip_text("Delete");
    delete_.signal_clicked().connect([this] { deleteEntry(); });
    auto* close = iconButton("window-close-symbolic", "Close");
    close->signal_clicked().connect([this] { screen_.closeSheet(); });
    row->pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
    row->pack_start(*open, Gtk::PACK_SHRINK);
    row->pack_start(delete_, Gtk::PACK_SHRINK);
    row->pack_start(*close, Gtk::PACK_SHRINK);
    panel_.pack_start(*row, Gtk::PACK_SHRINK);

    auto* timeBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* clock = Gtk::make_managed<Gtk::Image>();
    clock->set_from_icon_name("alarm-symbolic", Gtk::ICON_SIZE_BUTTON);
    time_.set_xalign(0);
    duration_.set_name("sheet-duration");
    duration_.signal_clicked().connect([this] { editTime(); });
    timeBox->pack_start(*clock, Gtk::PACK_SHRINK);
    timeBox->pack_start(time_, Gtk::PACK_EXPAND_WIDGET);
    timeBox->pack_start(duration_, Gtk::PACK_SHRINK);
    panel_.pack_start(*timeBox, Gtk::PACK_SHRINK);
    refreshTime();

    // Row i of the menu stands for folderValues_[i], so both lists must grow together. Home is row
    // 0 and holds no id. With rivers 7 and 9 the values are none, 7 and 9, and picking row 2 files
    // the note under 9.
    folder_.append("Home");
    folderValues_.push_back(std::nullopt);
    for (const db::River& r : rivers_) {
        folder_.append(r.name);
        folderValues_.push_back(r.id);
    }
    filling_ = true;
    // Selects the row of the current folder. If the list has no such id, no row is made active.
    for (std::size_t i = 0; i < folderValues_.size(); ++i) {
        if (folderValues_[i] == folderId_) {
            folder_.set_active(static_cast<int>(i));
        }
    }
    filling_ = false;
    // Connected after the first selection, so that selection is not taken for a pick by the user.
    // The row number is -1 when nothing is active, hence the sign test before the cast to an
    // unsigned index.
    folder_.signal_changed().connect([this] {
        const int i = folder_.get_active_row_number();
        if (!filling_ && i >= 0 && static_cast<std::size_t>(i) < folderValues_.size()) {
            pickFolder(folderValues_[static_cast<std::size_t>(i)]);
        }
    });
    panel_.pack_start(folder_, Gtk::PACK_SHRINK);
}

// Reads the shown times rather than entry_, so a time just edited appears at once. The duration
// needs both ends: 9:00 to 10:30 passes a difference of 90 minutes to durationLabel(), while a
// missing end hides the button.
void EntrySheet::refreshTime() {
    time_.set_text(sheetTimeText(zone_, shownStart_, shownEnd_));
    duration_.set_visible(shownStart_ && shownEnd_);
    if (shownStart_ && shownEnd_) {
        duration_.set_label(durationLabel(*shownEnd_ - *shownStart_));
    }
    // Whether the time can be edited follows the timing of the original entry, the same condition
    // that editTime() tests.
    duration_.set_sensitive(entry_.timing(zone_).hasRange);
}

// Reads entry_.external without a test, so it may be called only for an external entry; the
// constructor checks isExternal() first.
void EntrySheet::buildExternal() {
    const ExternalCalendarEventView& e = *entry_.external;
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* title = Gtk::make_managed<Gtk::Label>();
    // The title is escaped because the label parses it as markup, where a bare ampersand or angle
    // bracket would be a syntax error.
    title->set_markup("<b>" + Glib::Markup::escape_text(e.title) + "</b>");
    title->set_xalign(0);
    auto* chip = Gtk::make_managed<Gtk::Label>(entry_.sourceLabel() + " read-only");
    chip->set_name("sheet-source-chip");
    auto* close = iconButton("window-close-symbolic", "Close");
    close->signal_clicked().connect([this] { screen_.closeSheet(); });
    row->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    row->pack_start(*chip, Gtk::PACK_SHRINK);
    row->pack_start(*close, Gtk::PACK_SHRINK);
    panel_.pack_start(*row, Gtk::PACK_SHRINK);
    const auto t = entry_.timing(zone_);
    // One of the three flags is enough to replace the clock times, so an entry that only has a due
    // date also reads as all-day.
    const std::string timeText = t.isAllDay || t.isDueOnly || e.isAllDay
                                     ? "All-day"
                                     : sheetTimeText(zone_, t.first(), t.last());
    time_.set_markup("<b>" + Glib::Markup::escape_text(timeText) + "</b>");
    time_.set_xalign(0);
    panel_.pack_start(time_, Gtk::PACK_SHRINK);
    // A location of nothing but blanks is treated as missing, so it adds no empty row. The
    // description below follows the same rule.
    if (e.location && !text::trim(*e.location).empty()) {
        panel_.pack_start(*line(std::string(text::trim(*e.location))), Gtk::PACK_SHRINK);
    }
    panel_.pack_start(*line(e.calendarName + " · " + e.accountEmail, true), Gtk::PACK_SHRINK);
    if (e.description && !text::trim(*e.description).empty()) {
        panel_.pack_start(*line(std::string(text::trim(*e.description))), Gtk::PACK_SHRINK);
    }
    auto* heading = Gtk::make_managed<Gtk::Label>();
    heading->set_markup("<b>Attendees</b>");
    heading->set_xalign(0);
    panel_.pack_start(*heading, Gtk::PACK_SHRINK);
    if (e.attendees.empty()) {
        panel_.pack_start(*line("No attendee details available", true), Gtk::PACK_SHRINK);
    }
    for (const ExternalAttendee& a : e.attendees) {
        panel_.pack_start(*line(attendeeTitle(a)), Gtk::PACK_SHRINK);
        if (a.responseStatus) {
            panel_.pack_start(*line(*a.responseStatus, true), Gtk::PACK_SHRINK);
        }
    }
}

// Sends the trimmed text, so " Plan " is stored as "Plan". A blank field sends nothing and
// therefore cannot erase the title. The text is not compared with the old title, so each call with
// some text starts an update.
void EntrySheet::applyTitle() {
    if (!entry_.thought) {
        return;
    }
    const std::string typed = title_.get_text();
    const std::string title(text::trim(typed));
    if (!title.empty()) {
        spawn(screen_.operations().updateTitle(entry_.thought->id, title), "calendar rename");
    }
}

void EntrySheet::pickFolder(std::optional<std::int64_t> value) {
    if (value == folderId_ || !entry_.thought) {
        return;
    }
    // Set before the task starts, so the next pick is compared with this choice and not with the
    // folder in entry_. Going from 7 to 9 and picking 9 again sends one update.
    folderId_ = value;
    spawn(screen_.operations().updateRiver(entry_.thought->id, value), "calendar refile");
}

void EntrySheet::deleteEntry() {
    if (!entry_.thought) {
        return;
    }
    // The same question as the card's: a note with text is not deleted at one click.
    if (!std::string(text::trim(entry_.thought->body)).empty()) {
        auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
        Gtk::MessageDialog ask("Delete this event?", false, Gtk::MESSAGE_QUESTION,
                               Gtk::BUTTONS_NONE, true);
        if (window != nullptr) {
            ask.set_transient_for(*window);
        }
        ask.set_secondary_text("This event has notes. Delete permanently?");
        ask.add_button("Cancel", Gtk::RESPONSE_CANCEL);
        ask.add_button("Delete", Gtk::RESPONSE_OK);
        // run() waits in a nested main loop. Closing the question without a button gives a
        // response other than OK, so it counts as Cancel.
        if (ask.run() != Gtk::RESPONSE_OK) {
            return;
        }
    }
    // The lambda captures nothing and takes its state as parameters. A coroutine keeps its
    // parameters in its own frame, while captures would live in this temporary closure and be gone
    // once the task resumes after a suspension.
    spawn(
        [](EntrySheet* self, LifetimeToken alive, CalendarScreen* screen,
           std::int64_t id) -> Task<void> {
            co_await screen->operations().deleteEvent(id);
            // The sheet may have been closed during the wait, so self is used only while the token
            // still holds. The screen is passed separately and has to outlive the task.
            if (alive) {
                self->screen_.closeSheet();
            }
        }(this, guard_.token(), &screen_, entry_.thought->id),
        "calendar delete");
}

void EntrySheet::editTime() {
    // The button is insensitive without a range, but this method is public and dereferences both
    // times below, so it checks for itself.
    if (!shownStart_ || !shownEnd_ || !entry_.timing(zone_).hasRange) {
        return;
    }
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    // Replaces any earlier dialog, which stays hidden in dialog_ after use. The callback must not
    // reset dialog_, because it runs inside that dialog's own submit().
    dialog_ = std::make_unique<EditTimeDialog>(
        window, formatHourMinute(zone_, *shownStart_), formatHourMinute(zone_, *shownEnd_),
        [this](const std::string& a, const std::string& b) {
            // The start passed in is the one now shown, so a second edit builds on the first. On
            // an error nothing has changed yet, and returning false keeps the dialog open for a
            // correction.
            const auto read = readEditedTimes(zone_, *shownStart_, a, b);
            if (const auto* error = std::get_if<EditTimeError>(&read)) {
                screen_.toast(error->message, true);
                return false;
            }
            const auto times = std::get<EditedTimes>(read);
            // The sheet shows the new times before the operation has run. entry_ still carries the
            // old timing when it is handed over together with the new ends.
            shownStart_ = times.start;
            shownEnd_ = times.end;
            refreshTime();
            spawn(screen_.operations().resizeEvent(entry_, times.start, times.end),
                  "calendar retime");
            return true;
        });
    dialog_->present();
}

}  // namespace kestrova::calendar
