/*
 * Builds the two containers of the settings route and holds the back rules they share. Each wraps
 * its header and a SettingsBody in one column and hands that column to a SettingsNavigator as the
 * root page, so an opened page covers header and list together. Both classes forward stepBack and
 * asksBeforeClosing to the free functions here, which look at the top page alone. The drawer also
 * paints its own surface and redraws when the theme changes.
 */
#include "features/settings_screen/ui/shell/settings_screens.h"

#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "design/widgets/cairo_effects.h"
#include "design/widgets/theme_runtime.h"
#include "features/settings_screen/ui/shell/settings_body.h"
#include "features/settings_screen/ui/shell/settings_navigator.h"

namespace kestrova::settings {

namespace {

constexpr double kDrawerRadius = 28;

// The text goes into the markup unescaped, so a caller must pass text without "&" or "<", as the
// literal titles here do.
Gtk::Label* boldTitle(const char* text) {
    auto* title = Gtk::make_managed<Gtk::Label>();
    std::string markup = "<span weight=\"bold\" size=\"large\">";
    markup += text;
    markup += "</span>";
    title->set_markup(markup);
    title->set_xalign(0);
    return title;
}

}  // namespace

// Tries three ways in order, and the first that applies ends the step: the page's inner step, its
// own way out, then a plain pop. True means the step was used up here; false means the list is on
// top and the caller may leave the route.
bool settingsStepBack(SettingsNavigator& navigator) {
    if (!navigator.canPop()) {
        return false;
    }
    Gtk::Widget& top = navigator.top();
    // A page may implement both interfaces. Its inner steps come first, and stepBack() returning
    // false (nothing left inside) lets the checks below go on.
    if (auto* inner = dynamic_cast<design::StepsBackWithin*>(&top);
        inner != nullptr && inner->stepBack()) {
        return true;
    }
    // Such a page decides for itself when to go, so nothing is popped here; true is returned even
    // if the page is still on top afterwards.
    if (auto* own = dynamic_cast<design::LeavesOnItsOwn*>(&top)) {
        own->leavePage();
        return true;
    }
    navigator.pop();
    return true;
}

// Unlike settingsStepBack this never pops. False tells the caller that the top page holds nothing
// back; true means leavePage() has been called and the route should stay open for now. Pages lower
// in the stack are not asked.
bool settingsAsksBeforeClosing(SettingsNavigator& navigator) {
    if (!navigator.canPop()) {
        return false;
    }
    auto* own = dynamic_cast<design::LeavesOnItsOwn*>(&navigator.top());
    if (own == nullptr || !own->holdsWork()) {
        return false;
    }
    own->leavePage();
    return true;
}

SettingsPage::SettingsPage(std::shared_ptr<SettingsHost> host)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name(kName);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    bar->set_size_request(-1, 48);
    bar->set_margin_start(16);
    bar->set_margin_end(8);
    bar->pack_start(*boldTitle("Settings"), Gtk::PACK_EXPAND_WIDGET);
    // Two checks are needed: the host may not supply the function, and the function may return no
    // widget. In either case the bar holds just its title.
    if (host->appHeaderActions) {
        if (auto actions = host->appHeaderActions()) {
            bar->pack_end(*Gtk::manage(actions.release()), Gtk::PACK_SHRINK);
        }
    }
    column->pack_start(*bar, Gtk::PACK_SHRINK);
    body_ = Gtk::make_managed<SettingsBody>(host);
    column->pack_start(*body_, Gtk::PACK_EXPAND_WIDGET);
    // The column becomes the navigator's root here, and the navigator shows its root as it is
    // built, so the column is filled first.
    navigator_ = Gtk::make_managed<SettingsNavigator>(*column);
    pack_start(*navigator_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

DesktopSettingsOverlayScreen::DesktopSettingsOverlayScreen(std::shared_ptr<SettingsHost> host)
    : host_(std::move(host)) {
    set_name(kName);
    // A window of its own: the router fades the page in, and GTK applies a page's opacity to
    // its children's own windows (the navigator's) only when the page has one too.
    set_visible_window(true);
    // The theme then draws no background of its own behind the rounded surface that on_draw
    // paints.
    set_app_paintable(true);
    set_halign(Gtk::ALIGN_START);
    set_valign(Gtk::ALIGN_FILL);
    set_margin_start(kEdgeMargin);
    set_margin_top(kEdgeMargin);
    set_margin_bottom(kEdgeMargin);
    set_size_request(kDrawerWidth, -1);
    add_events(Gdk::BUTTON_PRESS_MASK);

    auto* chrome = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    chrome->set_name("settings-drawer-chrome");
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    header->set_margin_start(20);
    header->set_margin_end(10);
    header->set_margin_top(12);
    header->set_margin_bottom(4);
    header->pack_start(*boldTitle("Settings"), Gtk::PACK_EXPAND_WIDGET);
    auto* close = Gtk::make_managed<Gtk::Button>();
    close->set_name("settings-drawer-close");
    close->set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_BUTTON);
    close->set_relief(Gtk::RELIEF_NONE);
    close->set_tooltip_text("Close");
    // The lambda holds its own share of the host rather than `this`, so the host outlives the call
    // even if popRoute destroys the drawer during the click.
    close->signal_clicked().connect([host = host_] {
        if (host->popRoute) {
            host->popRoute();
        }
    });
    header->pack_end(*close, Gtk::PACK_SHRINK);
    // A recap card waiting is told here too, as on the other main screens' headers.
    if (host_->recapBadges) {
        if (auto badges = host_->recapBadges()) {
            badges->set_valign(Gtk::ALIGN_CENTER);
            header->pack_end(*Gtk::manage(badges.release()), Gtk::PACK_SHRINK);
        }
    }
    chrome->pack_start(*header, Gtk::PACK_SHRINK);
    body_ = Gtk::make_managed<SettingsBody>(host_);
    chrome->pack_start(*body_, Gtk::PACK_EXPAND_WIDGET);
    navigator_ = Gtk::make_managed<SettingsNavigator>(*chrome);
    navigator_->set_margin_top(6);
    navigator_->set_margin_bottom(6);
    add(*navigator_);
    // The signal belongs to a shared instance and the lambda holds `this`, so the destructor has
    // to disconnect it. A redraw is enough, since on_draw reads the scheme afresh each time.
    themeConnection_ =
        design::ThemeRuntime::instance().signalChanged().connect([this] { queue_draw(); });
    show_all();
}

DesktopSettingsOverlayScreen::~DesktopSettingsOverlayScreen() {
    themeConnection_.disconnect();
}

bool DesktopSettingsOverlayScreen::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const auto& scheme = design::ThemeRuntime::instance().drawn().scheme;
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    // A soft shadow that falls to the left, then the near-opaque surface and a faint outline.
    for (int i = 4; i >= 1; --i) {
        design::cairo::roundedRect(cr, -2.0 * i, i, w, h, kDrawerRadius + i * 2);
        cr->set_source_rgba(0, 0, 0, 0.035);
        cr->fill();
    }
    // The half-pixel inset centres the 1 px outline on whole pixels: the left edge at 0.5 covers 0
    // to 1. fill_preserve keeps the path, so the stroke below follows the same shape.
    design::cairo::roundedRect(cr, 0.5, 0.5, w - 1, h - 1, kDrawerRadius);
    design::cairo::setColor(cr, design::withOpacity(scheme.surface, 0.98));
    cr->fill_preserve();
    design::cairo::setColor(cr, design::withOpacity(scheme.onSurface, 0.08));
    cr->set_line_width(1);
    cr->stroke();
    // The pages are clipped to the rounded drawer.
    design::cairo::roundedRect(cr, 0, 0, w, h, kDrawerRadius);
    // The clip has to be set before the base class draws the children; set later, it would leave
    // square page corners over the rounded ones.
    cr->clip();
    return Gtk::EventBox::on_draw(cr);
}

// Reached by presses that no child has handled; returning true stops them from travelling on to
// the parent widgets.
bool DesktopSettingsOverlayScreen::on_button_press_event(GdkEventButton*) {
    return true;
}

}  // namespace kestrova::settings
