/*
 * Paints the two theme-coloured washes of the phone list. Both widgets read the drawn theme afresh
 * in on_draw, so a theme change needs no more than a queued redraw. The top fade paints first and
 * lets its box draw the children over it; the backdrop has no children and ends the draw itself.
 */
#include "features/home_screen/widgets/phone_list_fades.h"

#include <algorithm>

#include "design/widgets/cairo_effects.h"
#include "design/widgets/theme_runtime.h"

namespace kestrova::home {

namespace {

const design::AppThemeData& drawnTheme() {
    return design::ThemeRuntime::instance().drawn();
}

}  // namespace

PhoneTopFade::PhoneTopFade() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    theme_ = design::ThemeRuntime::instance().signalChanged().connect([this] {
        // While the fade is off nothing here uses the theme, so no redraw is queued; switching it
        // on later queues its own.
        if (faded_) {
            queue_draw();
        }
    });
}

PhoneTopFade::~PhoneTopFade() {
    // The handler captures this and the theme runtime's signal can outlive the widget, so the
    // connection must end here.
    theme_.disconnect();
}

void PhoneTopFade::setFaded(bool faded) {
    if (faded != faded_) {
        faded_ = faded;
        queue_draw();
    }
}

bool PhoneTopFade::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (!faded_) {
        return Gtk::Box::on_draw(cr);
    }
    const double h = get_allocated_height();
    const design::Argb surface = drawnTheme().scheme.surface;
    const auto at = [surface](double offset, double opacity) {
        return design::GradientStop{offset, design::withOpacity(surface, opacity)};
    };
    // Rows stay fully covered over the top 55% of the height, then show through gradually: at
    // height 100, opacity is 1 down to y = 55, 0.35 at y = 85 and 0 at the bottom.
    cr->set_source(design::cairo::linearGradient(
        0, 0, 0, h, {at(0, 1), at(0.55, 1), at(0.70, 0.8), at(0.85, 0.35), at(1, 0)}));
    cr->paint();
    return Gtk::Box::on_draw(cr);
}

HomeComposerBackdrop::HomeComposerBackdrop() {
    set_name("home-composer-backdrop");
    theme_ = design::ThemeRuntime::instance().signalChanged().connect([this] { queue_draw(); });
}

HomeComposerBackdrop::~HomeComposerBackdrop() {
    theme_.disconnect();
}

bool HomeComposerBackdrop::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    const design::AppThemeData& theme = drawnTheme();
    const bool dark = theme.isDark();
    const design::Argb surface = theme.scheme.surface;
    // Clear at the top, the surface colour a little over halfway, a shade at the bottom edge.
    cr->set_source(design::cairo::linearGradient(
        0, 0, 0, h,
        {{0, design::withOpacity(surface, 0)},
         {0.56, design::withOpacity(surface, dark ? 0.44 : 0.08)},
         {1, design::withOpacity(design::kBlack, dark ? 0.72 : 0.18)}}));
    cr->paint();
    // A soft pool of shade rising from just below the bottom middle; its radius is a share of
    // the strip's shorter side.
    const double radius = 1.18 * std::min(w, h);
    const double cx = w / 2;
    // This works out to 1.06 h: for a strip 400 by 100 the centre is at y = 106 and the radius
    // 118, so the shade ends 106.2 px out (0.9 of the radius), just at the strip's top edge.
    const double cy = h / 2 + 1.12 * h / 2;
    cr->set_source(design::cairo::radialGradient(
        cx, cy, radius,
        {{0.18, design::withOpacity(design::kBlack, dark ? 0.26 : 0.06)},
         {0.9, design::withOpacity(design::kBlack, 0)}}));
    cr->paint();
    return true;
}

}  // namespace kestrova::home
