#include "features/thought_editor/view/ui/popup_card.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

namespace kestrova::thought_editor::view {

void styleAsPopupCard(Gtk::Widget& card) {
    // The theme's own card colour is translucent (it sits on the window's backdrop); over text
    // it must not be. The base colour is the theme's opaque text surface in every theme.
    static const Glib::RefPtr<Gtk::CssProvider> css = [] {
        auto provider = Gtk::CssProvider::create();
        provider->load_from_data(
            ".kv-popup-card { background-color: @theme_base_color; background-image: none;"
            " opacity: 1; border-radius: 12px; border: 1px solid @borders;"
            " box-shadow: 0 4px 10px alpha(black, 0.2); }"
            ".kv-popup-card > border { border: none; }");
        return provider;
    }();
    auto style = card.get_style_context();
    style->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    style->add_class("kv-popup-card");
}

}  // namespace kestrova::thought_editor::view
