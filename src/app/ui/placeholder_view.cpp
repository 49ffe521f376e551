/*
 * Paints a fixed dark surface with one line of text, measuring both the view and the text at each
 * draw so that the text stays centred after a resize.
 */
#include "app/ui/placeholder_view.h"

#include <pangomm/fontdescription.h>
#include <pangomm/layout.h>

namespace kestrova::app {

namespace {

constexpr double kBackground[] = {0x12 / 255.0, 0x12 / 255.0, 0x14 / 255.0};
constexpr double kText[] = {0xEE / 255.0, 0xEE / 255.0, 0xF0 / 255.0};
constexpr const char* kName = "Kestrova";

}  // namespace

PlaceholderView::PlaceholderView() {
    set_name("kestrova-placeholder");
    set_hexpand(true);
    set_vexpand(true);
}

bool PlaceholderView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const int width = get_allocated_width();
    const int height = get_allocated_height();
    cr->set_source_rgb(kBackground[0], kBackground[1], kBackground[2]);
    cr->paint();

    auto layout = create_pango_layout(kName);
    Pango::FontDescription font("Inter Semi-Bold 32");
    layout->set_font_description(font);
    int textWidth = 0;
    int textHeight = 0;
    layout->get_pixel_size(textWidth, textHeight);
    cr->set_source_rgb(kText[0], kText[1], kText[2]);
    // Dividing by 2.0 keeps the half pixel: a width of 801 with text 200 wide starts at 300.5.
    // Text wider than the view gets a negative start and overhangs equally on both sides.
    cr->move_to((width - textWidth) / 2.0, (height - textHeight) / 2.0);
    layout->show_in_cairo_context(cr);
    return true;
}

}  // namespace kestrova::app
