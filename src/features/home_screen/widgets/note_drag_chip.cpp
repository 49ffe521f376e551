#include "features/home_screen/widgets/note_drag_chip.h"

#include <gtkmm/cssprovider.h>

#include <algorithm>

#include "design/icons/app_icon.h"

namespace kestrova::home {
namespace {

void installChipStyle() {
    static Glib::RefPtr<Gtk::CssProvider> provider;  // one per process
    if (provider) {
        return;
    }
    provider = Gtk::CssProvider::create();
    provider->load_from_data(
        ".kv-note-drag-chip { background-color: transparent; }"
        ".kv-note-drag-chip-card { background-color: @theme_base_color; border-radius: 12px;"
        " padding: 10px 12px; margin: 8px; box-shadow: 0 3px 10px alpha(black, 0.22); }"
        ".kv-note-drag-chip-badge { font-size: 0.7em; font-weight: bold; letter-spacing: 1px;"
        " padding: 2px 6px; border-radius: 6px; background-color: alpha(currentColor, 0.1); }");
    Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), provider,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace

NoteDragChip::NoteDragChip(const NoteDragChipContent& content) : Gtk::Window(Gtk::WINDOW_POPUP) {
    installChipStyle();
    // Transparent around the card where a compositor blends it, so the rounded corners and the
    // shadow show; elsewhere the window keeps its plain background.
    const auto screen = get_screen();
    if (const auto visual = screen->get_rgba_visual(); visual && screen->is_composited()) {
        gtk_widget_set_visual(GTK_WIDGET(gobj()), visual->gobj());
        set_app_paintable(true);
    }
    get_style_context()->add_class("kv-note-drag-chip");
    card_.get_style_context()->add_class("kv-note-drag-chip-card");
    const design::AppIcon icon = content.group ? design::AppIcon::copy : design::AppIcon::note;
    icon_.set_from_icon_name(std::string(design::appIconSource(icon).themeName),
                             Gtk::ICON_SIZE_MENU);
    label_.set_text(content.label);
    label_.set_line_wrap(true);
    label_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    label_.set_lines(2);
    label_.set_ellipsize(Pango::ELLIPSIZE_END);
    label_.set_xalign(0);
    badge_.set_text(content.badge);
    badge_.get_style_context()->add_class("kv-note-drag-chip-badge");
    badge_.set_valign(Gtk::ALIGN_CENTER);
    card_.pack_start(icon_, false, false);
    card_.pack_start(label_, true, true);
    card_.pack_start(badge_, false, false);
    add(card_);
    show_all_children();
    // The card is at most 320 wide: the label gets what the icon, the badge, the gaps and the
    // padding leave, in pixels, or less when its text is shorter. A wrapping label that may
    // ellipsize asks only for room for "…": without a width of its own the popup took that and
    // cut a group's "2 notes" to "2 …".
    constexpr int kCardWidth = 320;
    constexpr int kPadding = 2 * 12;
    constexpr int kGaps = 2 * 10;
    int iconWidth = 0;
    int badgeWidth = 0;
    int unused = 0;
    icon_.get_preferred_width(unused, iconWidth);
    badge_.get_preferred_width(unused, badgeWidth);
    const int room = std::max(48, kCardWidth - kPadding - kGaps - iconWidth - badgeWidth);
    int textWidth = 0;
    int textHeight = 0;
    label_.create_pango_layout(content.label)->get_pixel_size(textWidth, textHeight);
    label_.set_max_width_chars(1);  // the width below is the label's whole ask
    label_.set_size_request(std::min(textWidth + 1, room), -1);
}

}  // namespace kestrova::home
