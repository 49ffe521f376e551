/*
 * Offers a list of picture actions in two forms: a floating bar of buttons and a context menu.
 * Both turn each action into an icon with a label, mark destructive ones with the same style class
 * and connect its callback straight to the widget. The bar keeps its buttons between calls and
 * rebuilds them in setActions, while the menu is built anew for each press.
 */
#include "features/thought_editor/media/ui/image_action_bar.h"

#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/separatormenuitem.h>
#include <gtkmm/stylecontext.h>

#include <cmath>

namespace kestrova::media {

ImageActionBar::ImageActionBar() {
    get_style_context()->add_class("kv-image-action-bar");
    row_.set_border_width(3);
    add(row_);
    row_.show();  // the bar itself stays out of show_all() until the pointer brings it up
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_START);
    set_margin_top(8);
    set_margin_start(8);
    set_margin_end(8);
    set_no_show_all(true);
    // Without a window of its own the bar has no background, so the picture shows around the
    // capsule's round ends.
    set_visible_window(false);
    // A capsule with a light shadow under the buttons, light or dark against the text colour.
    signal_draw().connect(
        [this](const Cairo::RefPtr<Cairo::Context>& cr) {
            const double w = get_allocated_width();
            const double h = get_allocated_height();
            const auto text = get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL);
            // Weighs the channels by perceived brightness. Black text gives 0 and a white capsule,
            // white text gives 1 and a dark one; a grey of 0.4 still counts as dark.
            const bool darkText =
                0.299 * text.get_red() + 0.587 * text.get_green() + 0.114 * text.get_blue() < 0.5;
            // Traces the left half circle from bottom to top, then the right one from top to
            // bottom; cairo joins them along the top and close_path along the bottom. With w 200
            // and h 30, inset 0 gives radius 15 and inset 1 gives 14, both centred at x 15 and
            // 185, so the fill leaves an even rim of shadow. `dy` shifts the shape down.
            const auto capsule = [&](double inset, double dy) {
                const double r = (h - 2 * inset) / 2;
                cr->begin_new_sub_path();
                cr->arc(inset + r, h / 2 + dy, r, M_PI / 2, 3 * M_PI / 2);
                cr->arc(w - inset - r, h / 2 + dy, r, -M_PI / 2, M_PI / 2);
                cr->close_path();
            };
            capsule(0, 1);
            cr->set_source_rgba(0, 0, 0, 0.12);
            cr->fill();
            capsule(1, 0);
            if (darkText) {
                cr->set_source_rgba(1, 1, 1, 0.95);
            } else {
                cr->set_source_rgba(0.12, 0.12, 0.14, 0.95);
            }
            cr->fill();
            // False lets drawing go on to the buttons. The handler is connected to run before the
            // default one, so they land on top of the capsule.
            return false;
        },
        false);
}

// Replaces the whole set; an empty list leaves an empty bar. In compact form the label moves from
// the button to its tooltip.
void ImageActionBar::setActions(std::vector<ImageAction> actions, bool compact) {
    compact_ = compact;
    // Managed: removing a button from the row destroys it.
    for (Gtk::Button* button : buttons_) {
        row_.remove(*button);
    }
    // The pointers dangle once the buttons are removed, so they are dropped before new ones are
    // added.
    buttons_.clear();
    for (auto& action : actions) {
        auto* button = Gtk::manage(new Gtk::Button());
        button->set_relief(Gtk::RELIEF_NONE);
        auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
        auto* icon = Gtk::manage(new Gtk::Image());
        icon->set_from_icon_name(action.icon, Gtk::ICON_SIZE_BUTTON);
        icon->set_pixel_size(17);
        content->pack_start(*icon, false, false);
        if (compact) {
            button->set_tooltip_text(action.label);
        } else {
            content->pack_start(*Gtk::manage(new Gtk::Label(action.label)), false, false);
        }
        button->add(*content);
        if (action.destructive) {
            button->get_style_context()->add_class("destructive-action");
        }
        button->set_name(action.label);
        // The callback is moved out last, and the vector is this function's own copy, so the
        // caller's actions stay intact.
        button->signal_clicked().connect(std::move(action.run));
        row_.pack_start(*button, false, false);
        // The bar is left out of show_all, so a call on a parent never reaches new buttons; each
        // must be shown here.
        button->show_all();
        buttons_.push_back(button);
    }
}

void showImageActionMenu(Gtk::Widget& widget, const GdkEventButton* event,
                         std::vector<ImageAction> actions) {
    auto* menu = Gtk::manage(new Gtk::Menu());
    for (std::size_t i = 0; i < actions.size(); ++i) {
        // The check gets the whole list and the index, so callbacks are copied below, not moved,
        // and the list stays complete for later turns.
        if (dividerBefore(actions, i)) {
            menu->append(*Gtk::manage(new Gtk::SeparatorMenuItem()));
        }
        auto* item = Gtk::manage(new Gtk::MenuItem());
        auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
        auto* icon = Gtk::manage(new Gtk::Image());
        icon->set_from_icon_name(actions[i].icon, Gtk::ICON_SIZE_MENU);
        icon->set_pixel_size(18);
        content->pack_start(*icon, false, false);
        content->pack_start(*Gtk::manage(new Gtk::Label(actions[i].label)), false, false);
        item->add(*content);
        item->set_size_request(-1, 36);
        if (actions[i].destructive) {
            item->get_style_context()->add_class("destructive-action");
        }
        item->signal_activate().connect(actions[i].run);
        menu->append(*item);
    }
    menu->attach_to_widget(widget);
    menu->show_all();
    // GdkEvent is a union with the button event as a member, so the cast is valid. A null event
    // makes GTK use the current one.
    menu->popup_at_pointer(reinterpret_cast<const GdkEvent*>(event));
}

}  // namespace kestrova::media
