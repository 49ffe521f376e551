/*
 * Runs the popover card over the week grid, which either edits one existing entry or collects a
 * new event. The two open methods store what is shown in entry_, createMode_, start_, end_ and
 * riverId_, and fill() then copies that state into the widgets, so it has to run after the state
 * is set. Edits leave through the view's callbacks as spawned tasks, and edits to external entries
 * are refused before anything is sent. Closing clears the state, whether it comes from close() or
 * from the popover itself.
 */
#include "features/calendar/widgets/week_event_card.h"

#include <gdkmm/general.h>
#include <gtkmm/cellrendererpixbuf.h>
#include <gtkmm/image.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <variant>

#include "core/text/whitespace.h"
#include "design/color.h"
#include "features/calendar/logic/calendar_colors.h"
#include "features/calendar/logic/edit_time.h"
#include "features/calendar/widgets/edit_time_dialog.h"
#include "features/calendar/widgets/week_calendar_view.h"
#include "notes/logic/river_colors.h"

namespace kestrova::calendar {

namespace {

// A 10 px dot of `color`, for the folder picker's rows.
Glib::RefPtr<Gdk::Pixbuf> folderDot(design::Argb color) {
    constexpr int kSize = 10;
    // A new ARGB32 surface starts out cleared, so the corners outside the circle stay transparent
    // in the picker.
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kSize, kSize);
    auto cr = Cairo::Context::create(surface);
    const design::Rgba c = design::toRgba(color);
    cr->set_source_rgba(c.r, c.g, c.b, c.a);
    cr->arc(kSize / 2.0, kSize / 2.0, kSize / 2.0, 0, 2 * M_PI);
    cr->fill();
    return Gdk::Pixbuf::create(surface, 0, 0, kSize, kSize);
}

}  // namespace

namespace {

void iconOnly(Gtk::Button& b, const char* icon, const char* tooltip) {
    b.set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    b.set_relief(Gtk::RELIEF_NONE);
    b.set_tooltip_text(tooltip);
}

// Returns a string of its own, so the result outlives the temporary text that callers such as
// saveTitle() pass in.
std::string trimmed(const std::string& s) {
    return std::string(text::trim(s));
}

}  // namespace

// Builds the widget tree once and wires its signals. Opening the card later only refills these
// widgets, and the popover keeps the same content for the card's whole life.
WeekEventCard::WeekEventCard(WeekCalendarView& view)
    : view_(view), popover_(Gtk::make_managed<Gtk::Popover>(view.grid())) {
    popover_->set_name("calendar-event-card");
    popover_->set_position(Gtk::POS_RIGHT);
    popover_->set_modal(true);
    content_.set_border_width(16);
    content_.set_size_request(360, -1);
    title_.set_placeholder_text("Event title");
    title_.set_has_frame(false);
    title_.set_name("card-title");
    // Enter is what commits a rename: a changed title that is left by closing the card is not
    // sent. Moving the focus to the popover afterwards takes the cursor out of the field.
    title_.signal_activate().connect([this] {
        if (createMode_) {
            createEvent();
        } else {
            saveTitle();
            popover_->grab_focus();
        }
    });
    readOnly_.get_style_context()->add_class("dim-label");
    iconOnly(openNote_, "document-open-symbolic", "Open note");
    iconOnly(delete_, "user-trash-symbolic", "Delete event");
    iconOnly(close_, "window-close-symbolic", "Close");
    openNote_.signal_clicked().connect([this] {
        if (!entry_) {
            return;
        }
        // The id is copied first because close() resets entry_, and the callback below still needs
        // it. Zero and negative ids are treated as having no local note.
        const auto id = entry_->id();
        if (id <= 0) {
            toast("External events do not have local notes");
            return;
        }
        close();
        if (view_.callbacks().openNoteSheet) {
            view_.callbacks().openNoteSheet(id);
        }
    });
    delete_.signal_clicked().connect([this] { deleteEntry(); });
    close_.signal_clicked().connect([this] { close(); });
    headerRow_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
    headerRow_.pack_start(readOnly_, Gtk::PACK_SHRINK);
    headerRow_.pack_start(openNote_, Gtk::PACK_SHRINK);
    headerRow_.pack_start(delete_, Gtk::PACK_SHRINK);
    headerRow_.pack_start(close_, Gtk::PACK_SHRINK);
    content_.pack_start(headerRow_, Gtk::PACK_SHRINK);

    auto* placeholders = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    placeholders->set_margin_top(8);
    for (const auto& [icon, name] : {std::pair{"mark-location-symbolic", "Location"},
                                     std::pair{"alarm-symbolic", "Reminder"}}) {
        auto* b = Gtk::make_managed<Gtk::Button>();
        b->set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
        b->set_relief(Gtk::RELIEF_NONE);
        b->set_opacity(0.4);
        const std::string message = std::string(name) + " coming soon";
        // The message is captured by value, as the loop's string is gone by the time of a click.
        b->signal_clicked().connect([this, message] { toast(message); });
        placeholders->pack_start(*b, Gtk::PACK_SHRINK);
    }
    content_.pack_start(*placeholders, Gtk::PACK_SHRINK);

    timeRow_.set_margin_top(12);
    auto* clock = Gtk::make_managed<Gtk::Image>();
    clock->set_from_icon_name("alarm-symbolic", Gtk::ICON_SIZE_BUTTON);
    timeRow_.pack_start(*clock, Gtk::PACK_SHRINK);
    timeLabel_.set_xalign(0);
    timeRow_.pack_start(timeLabel_, Gtk::PACK_EXPAND_WIDGET);
    duration_.set_name("card-duration");
    duration_.signal_clicked().connect([this] { showDurationEditor(); });
    timeRow_.pack_start(duration_, Gtk::PACK_SHRINK);
    content_.pack_start(timeRow_, Gtk::PACK_SHRINK);

    folder_.set_margin_top(12);
    // Before each name: a home icon for Home, the folder's dot for a folder.
    auto* mark = Gtk::make_managed<Gtk::CellRendererPixbuf>();
    folder_.pack_start(*mark, false);
    folder_.reorder(*mark, 0);
    // The row number is the index into folderValues_ and folderDots_. fill() appends a row before
    // it stores the row's value, so a row without a value yet is drawn like Home instead of
    // reading past the end.
    folder_.set_cell_data_func(*mark, [this, mark](const Gtk::TreeModel::const_iterator& row) {
        const auto path = folder_.get_model()->get_path(row);
        const std::size_t i = path.empty() ? 0 : static_cast<std::size_t>(path[0]);
        const std::optional<std::int64_t> value =
            i < folderValues_.size() ? folderValues_[i] : std::nullopt;
        if (!value) {
            // One renderer draws every row, so each branch clears the property the other one sets;
            // otherwise a folder's dot could carry over to the Home row.
            mark->property_pixbuf() = Glib::RefPtr<Gdk::Pixbuf>();
            mark->property_icon_name() = "go-home-symbolic";
            return;
        }
        mark->property_icon_name() = "";
        mark->property_pixbuf() = folderDot(i < folderDots_.size() ? folderDots_[i] : 0);
    });
    folder_.signal_changed().connect([this] {
        // Rebuilding the rows in fill() emits this signal too, and the flag keeps that from being
        // taken for the user's choice.
        if (filling_) {
            return;
        }
        // The row number is -1 when nothing is selected, which the range check below ignores.
        const int i = folder_.get_active_row_number();
        if (i >= 0 && static_cast<std::size_t>(i) < folderValues_.size()) {
            changeRiver(folderValues_[static_cast<std::size_t>(i)]);
        }
    });
    content_.pack_start(folder_, Gtk::PACK_SHRINK);
    attendees_.set_margin_top(12);
    content_.pack_start(attendees_, Gtk::PACK_SHRINK);

    actions_.set_margin_top(16);
    actions_.set_homogeneous(true);
    cancel_.signal_clicked().connect([this] { close(); });
    create_.set_image_from_icon_name("list-add-symbolic", Gtk::ICON_SIZE_BUTTON);
    create_.set_always_show_image(true);
    create_.get_style_context()->add_class("suggested-action");
    create_.signal_clicked().connect([this] { createEvent(); });
    actions_.pack_start(cancel_, Gtk::PACK_EXPAND_WIDGET);
    actions_.pack_start(create_, Gtk::PACK_EXPAND_WIDGET);
    content_.pack_start(actions_, Gtk::PACK_SHRINK);
    content_.show_all();
    popover_->add(content_);
    // A modal popover can also close by itself, on Escape or a click outside, without going
    // through close(). This handler clears the same state, so no old entry or time range stays
    // behind.
    closed_ = popover_->signal_closed().connect([this] {
        createInFlight_ = false;
        entry_.reset();
        createMode_ = false;
        start_.reset();
        end_.reset();
        riverId_.reset();
    });
}

WeekEventCard::~WeekEventCard() {
    // Ends the tokens held by running create and delete tasks first, so a task that resumes later
    // returns without touching the card.
    guard_.dispose();
    // The popover stays with the grid (which destroys it); the card's content leaves it first.
    closed_.disconnect();
    // By now the closed handler is disconnected, so hiding does not run it on a card that is being
    // destroyed.
    popover_->hide();
    popover_->remove();
}

void WeekEventCard::toast(const std::string& message, bool isError) {
    if (view_.callbacks().toast) {
        view_.callbacks().toast(message, isError);
    }
}

// Shows an existing entry, external ones included; fill() then decides which controls may be used.
void WeekEventCard::openForEntry(const CalendarCommitmentEntry& entry) {
    const auto rect = view_.tileRect(entry.id());
    if (!rect) {
        return;  // the tile has not been drawn: nothing to attach to
    }
    const auto t = entry.timing(view_.zone());
    // The card keeps a copy, so it does not depend on the view's entries, which new inputs
    // replace.
    entry_ = entry;
    createMode_ = false;
    start_ = t.start;
    end_ = t.end;
    riverId_ = entry.riverKey();
    // The shown title counts as already sent, so Enter on an unchanged title does nothing in
    // saveTitle().
    sentTitle_ = entry.displayTitle();
    title_.set_text(sentTitle_);
    fill();
    popover_->set_pointing_to(*rect);
    popover_->popup();
}

// Starts a blank card for the given range. Without an entry there is no tile to point at, so the
// caller supplies the anchor rectangle.
void WeekEventCard::openForNewEvent(DateTime start, DateTime end, Gdk::Rectangle anchor) {
    entry_.reset();
    createMode_ = true;
    start_ = start;
    end_ = end;
    // Preselects the folder last picked or last used to create an event, which the view remembers
    // between cards.
    riverId_ = view_.lastRiverId();
    title_.set_text("");
    fill();
    popover_->set_pointing_to(anchor);
    popover_->popup();
    title_.grab_focus();
}

// Can be called when the popover is already hidden; the state is cleared either way. Callers that
// need something from entry_ must copy it before the call.
void WeekEventCard::close() {
    createInFlight_ = false;
    if (popover_->get_visible()) {
        // popdown() may play a transition, while hide() takes the popover away at once, so
        // isOpen() is false on return.
        popover_->popdown();
        popover_->hide();
    }
    entry_.reset();
    createMode_ = false;
    start_.reset();
    end_.reset();
    riverId_.reset();
}

// Rewrites the widgets from the current state and can run any number of times. The filling_ flag
// spans the whole body, so a new early return would have to reset it or the folder picker would
// stop reacting.
void WeekEventCard::fill() {
    filling_ = true;
    const bool external = entry_ && entry_->isExternal();
    title_.set_editable(!external);
    readOnly_.set_visible(external);
    if (external) {
        readOnly_.set_text(std::string(providerLabel(entry_->external->provider)) + " read-only");
    }
    openNote_.set_sensitive(entry_ && !external);
    delete_.set_sensitive(entry_ && !external);
    openNote_.set_opacity(openNote_.get_sensitive() ? 0.8 : 0.3);
    delete_.set_opacity(delete_.get_sensitive() ? 0.8 : 0.3);
    close_.set_opacity(0.7);
    timeLabel_.set_text(cardTimeLabel(view_.zone(), start_, end_));
    // The chip needs both ends of the range, as its label is their difference.
    duration_.set_visible(start_ && end_);
    if (start_ && end_) {
        duration_.set_label(durationLabel(*end_ - *start_));
    }
    duration_.set_sensitive(!external);

    folder_.set_visible(!external);
    // The picker's rows and the two vectors share one index, so they are emptied together, and
    // each row added below must put exactly one item in each vector.
    folder_.remove_all();
    folderValues_.clear();
    folderDots_.clear();
    folder_.append("Home");
    folderValues_.push_back(std::nullopt);
    folderDots_.push_back(0);
    const auto& rivers = view_.inputs().rivers;
    // No river counts as known, since the Home row stands for it. A river id that is not in the
    // view's list gets a row of its own, so the picker still shows a selection and keeps the id.
    const bool known = !riverId_ || std::any_of(rivers.begin(), rivers.end(),
                                                [&](const auto& r) { return r.id == *riverId_; });
    if (!known) {
        // The hue below is the id wrapped into 0 to 359. An id of 725 gives 5, and -30 gives 330,
        // because adding 360 lifts the negative remainder that C++ yields.
        folder_.append("Unknown river");
        folderValues_.push_back(riverId_);
        // A hue of its own from the id, as no folder gives it one.
        folderDots_.push_back(
            design::fromHsl({.hue = static_cast<double>(((*riverId_ % 360) + 360) % 360),
                             .saturation = 0.6,
                             .lightness = 0.72}));
    }
    for (const db::River& r : rivers) {
        folder_.append(r.name);
        folderValues_.push_back(r.id);
        folderDots_.push_back(home::riverDisplayColor(r.id, r.colorValue));
    }
    for (std::size_t i = 0; i < folderValues_.size(); ++i) {
        // Two empty optionals compare equal, so an event without a river selects row 0, Home.
        if (folderValues_[i] == riverId_) {
            folder_.set_active(static_cast<int>(i));
        }
    }

    // The loop walks the separate vector that get_children() returned, so taking rows out of the
    // box does not disturb it.
    for (Gtk::Widget* child : attendees_.get_children()) {
        attendees_.remove(*child);
        delete child;
    }
    attendees_.set_visible(external);
    if (external) {
        auto* heading = Gtk::make_managed<Gtk::Label>();
        heading->set_markup("<b>Attendees</b>");
        heading->set_xalign(0);
        attendees_.pack_start(*heading, Gtk::PACK_SHRINK);
        for (const ExternalAttendee& a : entry_->external->attendees) {
            auto* row = Gtk::make_managed<Gtk::Label>(
                attendeeTitle(a) + (a.responseStatus ? "\n" + *a.responseStatus : ""));
            row->set_xalign(0);
            attendees_.pack_start(*row, Gtk::PACK_SHRINK);
        }
        attendees_.show_all();
    }
    actions_.set_visible(createMode_);
    filling_ = false;
}

void WeekEventCard::changeRiver(std::optional<std::int64_t> value) {
    // Picking the current folder again sends nothing.
    if (value == riverId_) {
        return;
    }
    if (entry_ && entry_->isExternal()) {
        toast(std::string(kReadOnlyMessage));
        return;
    }
    // For a new event the choice only waits here until createEvent() passes it on; an existing
    // entry is refiled right away.
    riverId_ = value;
    view_.lastRiverId() = value;
    if (entry_ && view_.callbacks().onEventRiverChanged) {
        spawn(view_.callbacks().onEventRiverChanged(entry_->id(), value), "calendar refile");
    }
}

void WeekEventCard::saveTitle() {
    if (!entry_) {
        return;
    }
    if (entry_->isExternal()) {
        toast(std::string(kReadOnlyMessage));
        return;
    }
    const std::string title = trimmed(title_.get_text());
    // An empty title is ignored and the entry keeps its name. The comparison uses the trimmed
    // text, so adding spaces around "Lunch" is no change.
    if (title.empty() || title == sentTitle_) {
        return;
    }
    // Stored before the task starts, so a second Enter during the rename does not send the same
    // title again.
    sentTitle_ = title;
    if (view_.callbacks().onEventTitleChanged) {
        spawn(view_.callbacks().onEventTitleChanged(entry_->id(), title), "calendar rename");
    }
}

void WeekEventCard::createEvent() {
    // The flag stops a second Enter or click on Create from making a second event while the first
    // request runs.
    if (createInFlight_ || !start_ || !end_) {
        return;
    }
    const std::string title = trimmed(title_.get_text());
    if (title.empty()) {
        toast("Please enter an event name");
        title_.grab_focus();
        return;
    }
    view_.lastRiverId() = riverId_;
    createInFlight_ = true;
    auto create = view_.callbacks().onCreateEvent;
    if (!create) {
        close();
        return;
    }
    // The lambda captures nothing and takes all it needs as parameters, because a coroutine keeps
    // its parameters in its frame. Captures would live in the lambda object, which is gone once
    // this statement ends, while the task may still be waiting.
    spawn(
        [](WeekEventCard* self, LifetimeToken alive, decltype(create) fn, DateTime s, DateTime e,
           std::optional<std::int64_t> river, std::string t) -> Task<void> {
            const auto id = co_await fn(s, e, river, std::move(t));
            // The card may have been destroyed during the wait, so self must not be touched before
            // this check.
            if (!alive) {
                co_return;
            }
            self->createInFlight_ = false;
            // Without an id the card stays open with the typed title, and Create can be pressed
            // again.
            if (id) {
                self->close();
            }
        }(this, guard_.token(), create, *start_, *end_, riverId_, title),
        "calendar create");
}

void WeekEventCard::deleteEntry() {
    if (!entry_) {
        return;
    }
    if (entry_->isExternal()) {
        toast(std::string(kReadOnlyMessage));
        return;
    }
    // An entry without a thought counts as having no notes. Only a body with text in it leads to
    // the question below; other events are deleted without asking.
    const std::string body = trimmed(entry_->thought ? entry_->thought->body : "");
    if (!body.empty()) {
        // The cast gives null when the view is not inside a window, and the dialog then opens
        // without a parent.
        auto* window = dynamic_cast<Gtk::Window*>(view_.get_toplevel());
        Gtk::MessageDialog ask("Delete this event?", false, Gtk::MESSAGE_QUESTION,
                               Gtk::BUTTONS_NONE, true);
        if (window != nullptr) {
            ask.set_transient_for(*window);
        }
        ask.set_secondary_text("This event has notes. Delete permanently?");
        ask.add_button("Cancel", Gtk::RESPONSE_CANCEL);
        ask.add_button("Delete", Gtk::RESPONSE_OK)
            ->get_style_context()
            ->add_class("destructive-action");
        // Closing the dialog also gives a response other than OK, so the event is kept.
        if (ask.run() != Gtk::RESPONSE_OK) {
            return;
        }
    }
    auto remove = view_.callbacks().onEventDeleted;
    if (!remove) {
        return;
    }
    spawn(
        [](WeekEventCard* self, LifetimeToken alive, decltype(remove) fn,
           std::int64_t id) -> Task<void> {
            const bool deleted = co_await fn(id);
            // The token is tested before self is used. If the callback reports false, the card
            // stays open on the entry.
            if (alive && deleted) {
                self->close();
            }
        }(this, guard_.token(), remove, entry_->id()),
        "calendar delete");
}

void WeekEventCard::showDurationEditor() {
    if (!start_ || !end_ || (entry_ && entry_->isExternal())) {
        return;
    }
    auto* window = dynamic_cast<Gtk::Window*>(view_.get_toplevel());
    const CalendarZone zone = view_.zone();
    // The card owns the dialog, so the callback's this pointer lasts as long as the dialog does.
    // Opening the editor again replaces the earlier dialog.
    dialog_ = std::make_unique<EditTimeDialog>(
        window, formatHourMinute(zone, *start_), formatHourMinute(zone, *end_),
        [this, zone](const std::string& a, const std::string& b) {
            // The card can be closed while the dialog is still up, which empties start_; there is
            // then nothing left to change.
            if (!start_) {
                return true;
            }
            const auto read = readEditedTimes(zone, *start_, a, b);
            // The result holds either an error or the new times. On an error the card keeps its
            // old range and the callback answers false.
            if (const auto* error = std::get_if<EditTimeError>(&read)) {
                toast(error->message, true);
                return false;
            }
            const auto times = std::get<EditedTimes>(read);
            start_ = times.start;
            end_ = times.end;
            timeLabel_.set_text(cardTimeLabel(zone, start_, end_));
            duration_.set_label(durationLabel(*end_ - *start_));
            // For a new event the range only changes on the card, and createEvent() sends it
            // later. An existing entry's new times go out at once.
            if (!createMode_ && entry_ && view_.callbacks().onEventTimeChanged) {
                spawn(view_.callbacks().onEventTimeChanged(*entry_, times.start, times.end),
                      "calendar retime");
            }
            return true;
        });
    dialog_->present();
}

}  // namespace kestrova::calendar
