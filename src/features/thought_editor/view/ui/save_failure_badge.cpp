/*
 * Builds a fading badge whose button opens a popover with the details of a failed write. The
 * constructor wires the widgets once and leaves the badge hidden; after that show() drives it,
 * given the current failure or none, setting the reveal state and filling the labels. The retry
 * callback runs from the popover's button.
 */
#include "features/thought_editor/view/ui/save_failure_badge.h"

#include <gtkmm/image.h>

namespace kestrova::thought_editor::view {

SaveFailureBadge::SaveFailureBadge(std::function<void()> retry) : retry_(std::move(retry)) {
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("dialog-warning-symbolic", Gtk::ICON_SIZE_BUTTON);
    face_.pack_start(*icon, false, false);
    face_.pack_start(faceLabel_, false, false);
    button_.add(face_);
    button_.set_relief(Gtk::RELIEF_NONE);
    button_.set_focus_on_click(false);
    button_.get_accessible()->set_name("Not saved");
    button_.get_style_context()->add_class("kv-save-failure");
    faceLabel_.get_style_context()->add_class("error");

    heading_.set_xalign(0);
    heading_.get_style_context()->add_class("heading");
    for (Gtk::Label* label : {&message_, &copy_}) {
        label->set_xalign(0);
        label->set_line_wrap(true);
        label->set_max_width_chars(42);
    }
    copy_.set_selectable(true);  // the path can be copied
    again_.set_halign(Gtk::ALIGN_END);
    // The popover closes before the retry runs, so a retry that reports straight back through
    // show() finds it already closing. With an empty callback the button only closes the popover.
    again_.signal_clicked().connect([this] {
        popover_.popdown();
        if (retry_) {
            retry_();
        }
    });
    body_.set_border_width(12);
    body_.pack_start(heading_, false, false);
    body_.pack_start(message_, false, false);
    body_.pack_start(copy_, false, false);
    body_.pack_start(again_, false, false);
    body_.show_all();
    popover_.add(body_);
    popover_.set_relative_to(button_);
    button_.set_popover(popover_);

    add(button_);
    set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_CROSSFADE);
    set_transition_duration(200);
    set_reveal_child(false);
}

void SaveFailureBadge::show(const std::optional<EditorWriteFailure>& failure) {
    set_reveal_child(failure.has_value());
    // The labels keep their last text here, so it does not change while the badge fades out.
    if (!failure) {
        popover_.popdown();
        return;
    }
    message_.set_text(failure->message);
    copy_.set_text(failure->copy ? "A copy of the text is kept in " + failure->copy->string() + "."
                                 : "Your text stays here in the editor.");
    button_.set_tooltip_text(failure->message);
}

}  // namespace kestrova::thought_editor::view
