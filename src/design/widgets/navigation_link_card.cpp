/*
 * Draws a translucent rounded card that runs a stored action on a left click or on Enter, keypad
 * Enter or Space, and wraps a widget in a window of its own. The card's constructor builds the row
 * of icon, texts and chevron once; colours and text looks come from a restyle closure, run at
 * construction and again when the theme changes. Hover events flip one flag and queue a redraw,
 * which on_draw turns into a wash between the card's face and its children.
 */
#include "design/widgets/navigation_link_card.h"

#include "design/widgets/cairo_effects.h"
#include "design/widgets/theme_runtime.h"
#include "design/widgets/view_styling.h"

namespace kestrova::design {
namespace {

using design::Argb;
namespace dc = design::cairo;

const design::AppThemeData& drawnTheme() {
    return design::ThemeRuntime::instance().drawn();
}

// The pressed and hovered wash of a pressable area (the ripple's resting states).
void paintWash(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, double radius,
               bool hovered, bool pressed) {
    if (!hovered && !pressed) {
        return;
    }
    // Pressed wins when both flags are set: 0.12 of onSurface rather than 0.05.
    dc::roundedRect(cr, 0, 0, w, h, radius);
    dc::setColor(cr, design::withOpacity(drawnTheme().scheme.onSurface, pressed ? 0.12 : 0.05));
    cr->fill();
}

}  // namespace

NavigationLinkCard::NavigationLinkCard(std::string iconName, std::string title,
                                       std::string subtitle, std::function<void()> onPressed)
    : onPressed_(std::move(onPressed)) {
    add_events(Gdk::BUTTON_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK |
               Gdk::KEY_PRESS_MASK);
    // Without a visible window the card paints on its parent's surface, so what lies behind shows
    // through the translucent face and around the rounded corners.
    set_visible_window(false);
    set_can_focus(true);
    row_.set_margin_start(14);
    row_.set_margin_end(14);
    row_.set_margin_top(14);
    row_.set_margin_bottom(14);
    title_.set_text(title);
    title_.set_xalign(0);
    subtitle_.set_text(subtitle);
    subtitle_.set_xalign(0);
    subtitle_.set_line_wrap(true);
    column_.pack_start(title_, Gtk::PACK_SHRINK);
    column_.pack_start(subtitle_, Gtk::PACK_SHRINK);
    icon_.set_valign(Gtk::ALIGN_CENTER);
    chevron_.set_valign(Gtk::ALIGN_CENTER);
    row_.pack_start(icon_, Gtk::PACK_SHRINK);
    row_.pack_start(column_, Gtk::PACK_EXPAND_WIDGET);
    row_.pack_start(chevron_, Gtk::PACK_SHRINK);
    add(row_);
    show_all_children();
    get_accessible()->set_name(title);
    // iconName is captured by value because the closure outlives the constructor's arguments.
    auto restyle = [this, iconName] {
        const auto& scheme = drawnTheme().scheme;
        design::setTintedIcon(icon_, iconName, 24, scheme.primary);
        design::setTintedIcon(chevron_, "go-next-symbolic", 18,
                              design::withOpacity(scheme.onSurface, 0.6));
        design::applyLook(title_, {design::appTypeScaleRole(design::TextRole::titleSmall).size, 700,
                                   scheme.onSurface});
        design::applyLook(subtitle_, design::lookOf(design::TextRole::bodySmall,
                                                    design::withOpacity(scheme.onSurface, 0.72)));
        queue_draw();
    };
    restyle();
    themeConnection_ = design::ThemeRuntime::instance().signalChanged().connect(restyle);
}

NavigationLinkCard::~NavigationLinkCard() {
    // The closure holds a plain this, so a theme change after destruction would otherwise restyle
    // a dead card.
    themeConnection_.disconnect();
}

void NavigationLinkCard::activate() {
    // Calling an empty std::function throws, so a card given no action does nothing here.
    if (onPressed_) {
        onPressed_();
    }
}

bool NavigationLinkCard::on_button_release_event(GdkEventButton* event) {
    if (event->button == 1) {
        activate();
        return true;
    }
    return false;
}

bool NavigationLinkCard::on_key_press_event(GdkEventKey* event) {
    if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter ||
        event->keyval == GDK_KEY_space) {
        activate();
        return true;
    }
    return Gtk::EventBox::on_key_press_event(event);
}

bool NavigationLinkCard::on_enter_notify_event(GdkEventCrossing*) {
    hovered_ = true;
    queue_draw();
    return false;
}

bool NavigationLinkCard::on_leave_notify_event(GdkEventCrossing*) {
    hovered_ = false;
    queue_draw();
    return false;
}

bool NavigationLinkCard::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    dc::roundedRect(cr, 0, 0, w, h, 14);
    dc::setColor(cr, design::withOpacity(drawnTheme().scheme.surface, 0.56));
    cr->fill();
    paintWash(cr, w, h, 14, hovered_, false);
    // The base class draws the row last; painting the face after it would cover the icons and
    // text.
    return Gtk::EventBox::on_draw(cr);
}

RepaintScope::RepaintScope(Gtk::Widget& child) {
    // A window of its own: GTK confines the child's invalidations to it.
    set_visible_window(true);
    // With app-paintable set, the event box does not fill its window with the theme background.
    set_app_paintable(true);
    add(child);
    child.show();
}

}  // namespace kestrova::design
