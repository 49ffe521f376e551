#include "features/home_screen/widgets/pull_to_search_indicator.h"

#include <cmath>

#include "design/motion/easing.h"
#include "design/widgets/cairo_effects.h"
#include "features/home_screen/logic/pull_to_search.h"

namespace kestrova::home {

namespace {

constexpr double kTopOffset = 8;

}  // namespace

PullToSearchIndicator::PullToSearchIndicator() {
    set_name(kName);
    set_halign(Gtk::ALIGN_FILL);
    set_valign(Gtk::ALIGN_START);
    set_size_request(-1, static_cast<int>(kPullArmDistance + kPullIndicatorSize));
    set_no_show_all(true);
}

void PullToSearchIndicator::setPull(double pull) {
    pull_ = pull;
    set_visible(pull > 0);
    queue_draw();
}

bool PullToSearchIndicator::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const PullIndicator ind = pullIndicator(pull_);
    if (!ind.shown) {
        return true;
    }
    const Gdk::RGBA fg = get_style_context()->get_color(get_state_flags());
    const double size = kPullIndicatorSize;
    cr->save();
    cr->translate(get_allocated_width() / 2.0, kTopOffset + ind.offsetY + size / 2);
    cr->scale(ind.scale, ind.scale);
    // The whole ring fades with `opacity`: it goes into every colour's alpha, so nothing is
    // drawn through an intermediate group.
    const double a = ind.opacity;
    // The track and the arc from the top, clockwise, inset by 1.
    const double r = size / 2 - 1;
    cr->set_line_width(2);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->arc(0, 0, r, 0, 2 * M_PI);
    cr->set_source_rgba(fg.get_red(), fg.get_green(), fg.get_blue(), 0.12 * a);
    cr->stroke();
    if (ind.progress > 0) {
        cr->arc(0, 0, r, -M_PI / 2, -M_PI / 2 + ind.progress * 2 * M_PI);
        cr->set_source_rgba(fg.get_red(), fg.get_green(), fg.get_blue(), 0.55 * a);
        cr->stroke();
    }
    // The search icon (20), stroked through the spectrum from its top-left to its bottom-right,
    // fading in with the pull.
    const double icon = 20;
    const double iconAlpha = design::curves::easeIn(ind.progress) * a;
    auto gradient = Cairo::LinearGradient::create(-icon / 2, -icon / 2, icon / 2, icon / 2);
    const design::Argb colors[] = {0xFFFF9F8A, 0xFFFFD46B, 0xFF8ED8FF, 0xFFC6A7FF};
    for (int i = 0; i < 4; ++i) {
        const design::Argb c = colors[i];
        gradient->add_color_stop_rgba(i / 3.0, design::redOf(c) / 255.0, design::greenOf(c) / 255.0,
                                      design::blueOf(c) / 255.0, iconAlpha);
    }
    cr->set_source(gradient);
    cr->set_line_width(2.2);
    cr->arc(-1.5, -1.5, 5.5, 0, 2 * M_PI);
    cr->move_to(2.6, 2.6);
    cr->line_to(7, 7);
    cr->stroke();
    cr->restore();
    return true;
}

}  // namespace kestrova::home
