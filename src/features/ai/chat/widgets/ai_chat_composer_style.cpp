/*
 * Turns the theme now being drawn into the forms that Cairo, Pango and GTK labels take. The colour
 * getters read the runtime on each call and cache nothing, so a widget has to ask again after a
 * theme change to get the new colours. The label makers return managed widgets, which belong to
 * the container they are added to.
 */
#include "features/ai/chat/widgets/ai_chat_composer_style.h"

#include <glibmm/markup.h>

#include <cstdio>

#include "design/widgets/theme_runtime.h"

namespace kestrova::ai::composer_style {

const design::ColorScheme& scheme() {
    return design::ThemeRuntime::instance().drawn().scheme;
}

bool dark() {
    return scheme().brightness == design::Brightness::dark;
}

design::Argb muted() {
    return scheme().onSurfaceVariantOrOnSurface();
}

// The compact tier leaves the switch and takes the last return, so a value outside the named tiers
// would get the compact colour too.
design::Argb tierColour(std::optional<AiHarnessTier> tier) {
    if (!tier)
        return muted();
    const bool d = dark();
    switch (*tier) {
        case AiHarnessTier::full:
            return d ? 0xFFC7A4FF : 0xFF7B3FC4;
        case AiHarnessTier::standard:
            return d ? 0xFF8DB4FF : 0xFF2457C5;
        case AiHarnessTier::compact:
            break;
    }
    return d ? 0xFF5ED1BE : 0xFF0B7A6B;
}

// Drops the alpha, so 0xFF7B3FC4 becomes "#7B3FC4".
std::string hex(design::Argb colour) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", design::redOf(colour),
                  design::greenOf(colour), design::blueOf(colour));
    return buffer;
}

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, design::Argb colour) {
    const auto c = design::toRgba(colour);
    cr->set_source_rgba(c.r, c.g, c.b, c.a);
}

Gtk::Label* label(const std::string& text, bool wrap, const char* cssClass) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    l->set_line_wrap(wrap);
    if (cssClass)
        l->get_style_context()->add_class(cssClass);
    return l;
}

Gtk::Label* markupLabel(const std::string& markup, bool wrap) {
    auto* l = Gtk::make_managed<Gtk::Label>();
    l->set_markup(markup);
    l->set_xalign(0);
    l->set_line_wrap(wrap);
    return l;
}

// Plain text needs this before it is put into a string for markupLabel, or a "<" or "&" in it
// would be parsed as markup.
std::string escape(const std::string& text) {
    return Glib::Markup::escape_text(text);
}

}  // namespace kestrova::ai::composer_style
