/*
 * Builds a small modal form whose two text fields start with the given times, and passes whatever
 * they hold to a callback without parsing it. Save and Enter both lead to submit(), which hides
 * the dialog once the callback answers true. Hiding does not destroy it, so its owner decides how
 * long the object lives.
 */
#include "features/calendar/widgets/edit_time_dialog.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

namespace kestrova::calendar {

EditTimeDialog::EditTimeDialog(Gtk::Window* parent, const std::string& start,
                               const std::string& end, Save save)
    : Gtk::Dialog("Edit time", true), save_(std::move(save)) {
    set_name("calendar-edit-time");
    if (parent != nullptr) {
        set_transient_for(*parent);
    }
    set_default_size(320, -1);
    auto* box = get_content_area();
    box->set_spacing(8);
    box->set_border_width(16);
    const auto field = [&](Gtk::Entry& entry, const char* label, const std::string& text) {
        auto* caption = Gtk::make_managed<Gtk::Label>(label);
        caption->set_xalign(0);
        entry.set_text(text);
        entry.set_name(label);
        box->pack_start(*caption, Gtk::PACK_SHRINK);
        box->pack_start(entry, Gtk::PACK_SHRINK);
    };
    field(start_, "Start", start);
    field(end_, "End", end);
    auto* hint = Gtk::make_managed<Gtk::Label>("Use formats like 14:00 or 9:30 AM");
    hint->set_xalign(0);
    hint->get_style_context()->add_class("dim-label");
    box->pack_start(*hint, Gtk::PACK_SHRINK);
    start_.signal_activate().connect([this] { submit(); });
    end_.signal_activate().connect([this] { submit(); });
    add_button("Cancel", Gtk::RESPONSE_CANCEL);
    add_button("Save", Gtk::RESPONSE_OK);
    // Any response other than Save, including closing the window, hides the dialog without calling
    // save_.
    signal_response().connect([this](int response) {
        if (response == Gtk::RESPONSE_OK) {
            submit();
        } else {
            hide();
        }
    });
    show_all();
}

void EditTimeDialog::submit() {
    // An empty callback counts as acceptance: the test stops before save_ is called, so the dialog
    // just hides.
    if (!save_ || save_(start_.get_text(), end_.get_text())) {
        hide();
    }
}

}  // namespace kestrova::calendar
