/*
 * Builds CSS from the theme's colours and attaches it to the switch's frame and both its buttons.
 * Each widget carries its own provider, which the next call replaces, so styling again after a
 * theme change leaves one provider per widget.
 */
#include "features/calendar/widgets/view_switch_style.h"

#include <fmt/format.h>
#include <gtkmm/cssprovider.h>

#include "design/widgets/theme_runtime.h"

namespace kestrova::calendar {
namespace {

std::string rgba(design::Argb color, double opacity = 1) {
    // The colour's own opacity is multiplied by the extra one, so a translucent theme colour stays
    // translucent.
    return fmt::format("rgba({},{},{},{:.3f})", design::redOf(color), design::greenOf(color),
                       design::blueOf(color), design::opacityOf(color) * opacity);
}

// One provider per widget, replaced on every call so a theme change does not stack them.
void restyle(Gtk::Widget& widget, const std::string& css) {
    static const Glib::Quark key("calendar-switch-css");
    auto context = widget.get_style_context();
    // The old provider is taken off the context first, since set_data() below releases the
    // widget's reference to it.
    if (auto* old = static_cast<GtkCssProvider*>(widget.get_data(key))) {
        gtk_style_context_remove_provider(context->gobj(), GTK_STYLE_PROVIDER(old));
    }
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(css);
    context->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The widget data holds a reference of its own, released when the data is replaced or the
    // widget is destroyed.
    widget.set_data(key, g_object_ref(provider->gobj()),
                    [](void* p) { g_object_unref(static_cast<GObject*>(p)); });
}

}  // namespace

void styleViewSwitch(Gtk::Box& frame, Gtk::ToggleButton& first, Gtk::ToggleButton& second) {
    const auto& theme = design::ThemeRuntime::instance().target();
    const auto& s = theme.scheme;
    // A container colour of 0 counts as unset and falls back to the surface.
    const design::Argb fill = s.surfaceContainerHighest ? s.surfaceContainerHighest : s.surface;
    restyle(frame, fmt::format("box {{ border: 1px solid {}; border-radius: 10px; padding: 2px; "
                               "background-color: {}; }}",
                               rgba(theme.divider, 0.6), rgba(s.surface, 0.4)));
    const std::string segment = fmt::format(
        "button {{ background-image: none; background-color: transparent; border: none; "
        "box-shadow: none; border-radius: 8px; padding: 4px 14px; color: {}; "
        "transition: background-color 160ms ease-out, color 160ms ease-out; }}\n"
        "button:checked {{ background-color: {}; color: {}; font-weight: 700; }}",
        rgba(s.onSurface, 0.7), rgba(fill), rgba(s.onSurface));
    restyle(first, segment);
    restyle(second, segment);
}

}  // namespace kestrova::calendar
