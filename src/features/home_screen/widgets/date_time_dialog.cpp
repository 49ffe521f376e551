/*
 * Asks for a date and time in a modal GTK dialog and hands back the chosen moment, or nothing
 * unless OK was pressed. The constructor fills the fields and shows the dialog; once a response
 * arrives, answer() reads the fields back and brings the moment into range. One entry point blocks
 * until then, the other is a coroutine that the response signal finishes.
 */
#include "features/home_screen/widgets/date_time_dialog.h"

#include <gtkmm/box.h>
#include <gtkmm/calendar.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>

#include "core/async/completer.h"

namespace kestrova::home {

namespace {

constexpr std::int64_t kDayMicros = 86'400'000'000LL;

class DateTimeDialog : public Gtk::Dialog {
  public:
    DateTimeDialog(Gtk::Window* parent, const std::string& title, std::optional<DateTime> initial)
        : Gtk::Dialog(title, true) {
        const DateTime start = (initial ? *initial : DateTime::now()).toLocal();
        if (parent != nullptr) {
            set_transient_for(*parent);
        }
        set_name("date-time-picker");
        // GtkCalendar counts months from 0, so March (3) goes in as 2; answer() adds the 1 back.
        calendar_.select_month(start.month() - 1, start.year());
        calendar_.select_day(start.day());
        hour_.set_value(start.hour());
        minute_.set_value(start.minute());
        time_.pack_start(hour_, Gtk::PACK_SHRINK);
        time_.pack_start(*Gtk::make_managed<Gtk::Label>(":"), Gtk::PACK_SHRINK);
        time_.pack_start(minute_, Gtk::PACK_SHRINK);
        get_content_area()->pack_start(calendar_, Gtk::PACK_SHRINK);
        get_content_area()->pack_start(time_, Gtk::PACK_SHRINK);
        add_button("Cancel", Gtk::RESPONSE_CANCEL);
        add_button("OK", Gtk::RESPONSE_OK);
        // askDateTime() relies on this to put the dialog on screen, as it makes no show call
        // itself.
        show_all();
    }

    std::optional<DateTime> answer(int response) {
        // Closing the window gives a response other than OK, so it counts as a cancel.
        if (response != Gtk::RESPONSE_OK) {
            return std::nullopt;
        }
        const DateTime now = DateTime::now();
        guint y = 0, m = 0, d = 0;
        calendar_.get_date(y, m, d);
        DateTime picked =
            DateTime::localFrom(static_cast<int>(y), static_cast<int>(m) + 1, static_cast<int>(d),
                                hour_.get_value_as_int(), minute_.get_value_as_int());
        // The range is measured from the moment of the answer, not of opening. A pick 400 days
        // back becomes now minus 365 days of 24 hours, so the chosen hour and minute are dropped
        // too.
        const DateTime first = DateTime::fromMicros(now.epochMicros - 365 * kDayMicros);
        const DateTime last = DateTime::fromMicros(now.epochMicros + 1095 * kDayMicros);
        if (picked.epochMicros < first.epochMicros) {
            picked = first;
        } else if (picked.epochMicros > last.epochMicros) {
            picked = last;
        }
        return picked;
    }

  private:
    Gtk::Calendar calendar_;
    Gtk::Box time_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::SpinButton hour_{Gtk::Adjustment::create(0, 0, 23, 1, 1, 0)};
    Gtk::SpinButton minute_{Gtk::Adjustment::create(0, 0, 59, 1, 5, 0)};
};

}  // namespace

std::optional<DateTime> runDateTimeDialog(Gtk::Window* parent, const std::string& title,
                                          std::optional<DateTime> initial) {
    DateTimeDialog dialog(parent, title, initial);
    return dialog.answer(dialog.run());
}

Task<std::optional<DateTime>> askDateTime(Gtk::Window* parent, std::string title,
                                          std::optional<DateTime> initial) {
    // Held here until answered; the dialog's own handler only looks at it.
    auto dialog = std::make_shared<DateTimeDialog>(parent, title, initial);
    Completer<std::optional<DateTime>> answered;
    dialog->signal_response().connect(
        [held = std::weak_ptr<DateTimeDialog>(dialog), answered](int response) mutable {
            // The dialog owns this handler, so a strong capture would be a cycle. The lock keeps
            // the dialog alive to the handler's end.
            auto shown = held.lock();
            if (!shown || !shown->get_visible()) {
                return;  // answered already
            }
            // Hidden before completing, because visibility marks the question as still open: a
            // second response stops at the check above.
            shown->hide();
            answered.complete(shown->answer(response));
        });
    co_return co_await answered.future();
}

}  // namespace kestrova::home
