/*
 * Puts the star map button on the desktop rail and launches the map from it, with the host and the
 * visibility of both launchers, rail and sidebar, following the provider's latest value.
 */
#include "features/home_screen/widgets/home_screen.h"

namespace kestrova::home {

void HomeScreen::buildStarMapLaunchers() {
    // The managed icon belongs to the button, so the click handler can keep a plain pointer to it.
    Gtk::Widget* icon = Gtk::manage(makeStarMapIcon(container_, 20).release());
    icon->set_halign(Gtk::ALIGN_CENTER);
    railStarMapButton_.add(*icon);
    railStarMapButton_.set_relief(Gtk::RELIEF_NONE);
    railStarMapButton_.get_style_context()->add_class("flat");
    railStarMapButton_.set_tooltip_text("Star map");
    railStarMapButton_.set_name("desktop-rail-star-map");
    railStarMapButton_.show_all();
    // Set after show_all, so a later show_all on a parent cannot reveal a button the listener has
    // hidden.
    railStarMapButton_.set_no_show_all(true);
    railStarMapButton_.signal_clicked().connect([this, icon] { launchStarMap(*icon); });
    rail_.pack_start(railStarMapButton_, Gtk::PACK_SHRINK);
    subscriptions_.push_back(container_.listen(
        startPaneHostsProvider,
        [this](const StartPaneHosts& hosts) {
            starMapHost_ = hosts.starMap;
            const bool on = starMapHost_ && starMapHost_->starMapSwitchedOn();
            railStarMapButton_.set_visible(on);
            sidebar_.setStarMap(on);
        },
        true));
}

void HomeScreen::launchStarMap(Gtk::Widget& launcher) {
    // The map grows out of the launcher's icon.
    starMapLaunch_.launch(launcher, starMapHost_);
}

}  // namespace kestrova::home
