/*
 * Builds the header and the scrolling column once, in the constructor; pages then add their
 * widgets to the body. The back button decides at click time, through settingsPageBack, whether a
 * navigator above can close the page or the fallback runs, so one frame works both inside a
 * navigator and as a route of its own.
 */
#include "features/settings_screen/ui/shell/settings_page_frame.h"

#include <glibmm/markup.h>

#include "features/settings_screen/ui/shell/settings_navigator.h"

namespace kestrova::settings {

SettingsPageFrame::SettingsPageFrame(const std::string& title, std::function<void()> goToSettings,
                                     int maxWidth)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), titleText_(title), body_(maxWidth, 12) {
    set_name("settings-page");
    back_.set_image_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
    back_.set_relief(Gtk::RELIEF_NONE);
    back_.set_tooltip_text("Back");
    back_.set_name("settings-back");
    back_.signal_clicked().connect(
        [this, goToSettings = std::move(goToSettings)] { settingsPageBack(*this, goToSettings); });
    // The title goes into markup, so it is escaped first: a title such as "Fonts & colours" would
    // otherwise be invalid markup.
    title_.set_markup("<span weight=\"bold\" size=\"large\">" + Glib::Markup::escape_text(title) +
                      "</span>");
    title_.set_xalign(0);
    header_.set_margin_start(8);
    header_.set_margin_end(8);
    header_.set_margin_top(8);
    header_.set_margin_bottom(4);
    header_.pack_start(back_, Gtk::PACK_SHRINK);
    header_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(header_, Gtk::PACK_SHRINK);
    body_.set_margin_start(16);
    body_.set_margin_end(16);
    body_.set_margin_top(16);
    body_.set_margin_bottom(16);
    body_.set_valign(Gtk::ALIGN_START);
    body_.set_halign(Gtk::ALIGN_CENTER);
    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_.add(body_);
    pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

void SettingsPageFrame::scrollOwnView(Gtk::Widget& view) {
    if (auto* viewport = scroller_.get_child(); viewport != nullptr) {
        // The body column sits in the viewport the scroller made for it; it stays a member.
        if (auto* bin = dynamic_cast<Gtk::Bin*>(viewport)) {
            // The column must leave its viewport before the viewport leaves the scroller. Content
            // put in body() after this call is not on screen, as the column has no parent any
            // more.
            bin->remove();
        }
        scroller_.remove();
    }
    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // A view with native scrolling is attached directly; for any other, GTK makes a new viewport.
    scroller_.add(*Gtk::manage(&view));
    view.show();
}

}  // namespace kestrova::settings
